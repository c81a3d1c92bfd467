#include "platform/registry.h"

#include <algorithm>

namespace kao::platform {

// The registry of the Wine prefix in use: its user.reg. A key path of nothing but separators
// names no key, and no file is read for it.
QString ReadRegString(Hive hive, const QString& keyPath, const QString& valueName)
{
    if (std::all_of(keyPath.begin(), keyPath.end(), [](QChar c) { return c == u'\\'; })) return {};
    const auto text = ReadHiveFile(HiveFilePath(hive));
    return text ? RegStringFromHive(*text, keyPath, valueName) : QString();
}

}  // namespace kao::platform
