/*
 * A path that MapWindowsPath maps resolves in mapped form; any other, after NativeSeparators.
 */
#include "platform/paths.h"

#include "platform/wine_prefix.h"

namespace kao::platform {

QString LocalPath(const QString& path)
{
    if (const auto mapped = MapWindowsPath(path)) return ResolveCaseInsensitive(*mapped);
    return ResolveCaseInsensitive(NativeSeparators(path));
}

}  // namespace kao::platform
