#include "platform/prefix_search.h"

#include "platform/registry.h"
#include "platform/wine_prefix.h"

#include <QDir>

namespace kao::platform {

std::optional<QString> ChooseWinePrefix(const QString& keyPath, const QString& valueName)
{
    const QString forced = qEnvironmentVariable("WINEPREFIX");
    if (!forced.isEmpty()) {
        // As before the search existed: the prefix named is read as it is, links and all.
        UseWinePrefix(QString());
        if (ReadRegString(Hive::CurrentUser, keyPath, valueName).isEmpty()) return std::nullopt;
        return forced;
    }
    const auto found = FirstPrefixHolding(WinePrefixCandidates(QDir::homePath()), keyPath, valueName);
    UseWinePrefix(found.value_or(QString()));
    return found;
}

}  // namespace kao::platform
