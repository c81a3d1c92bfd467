#include "platform/prefix_search.h"

namespace kao::platform {

// On Windows the registry is the system's own: there is no prefix to choose.
std::optional<QString> ChooseWinePrefix(const QString&, const QString&)
{
    return std::nullopt;
}

}  // namespace kao::platform
