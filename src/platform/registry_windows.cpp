#include "platform/registry.h"

#include "os/windows_services.h"

namespace kao::platform {

// The system's own registry; the current user's hive is the only one the programs read.
QString ReadRegString(Hive hive, const QString& keyPath, const QString& valueName)
{
    QStringView key(keyPath);
    while (key.startsWith(u'\\')) key = key.sliced(1);
    while (key.endsWith(u'\\')) key.chop(1);
    if (hive != Hive::CurrentUser || key.isEmpty()) return {};
    const auto value = os::ReadUserRegistryString(key.toString().toStdString(), valueName.toStdString());
    return value ? QString::fromStdString(*value) : QString();
}

}  // namespace kao::platform
