#include "platform/paths.h"

#include <QDir>

namespace kao::platform {

// Windows takes its own paths as they are, drive letters and any letter case; "/" is what Qt's
// paths use, and the system reads both separators.
QString LocalPath(const QString& path)
{
    return QDir::fromNativeSeparators(path);
}

}  // namespace kao::platform
