// user.reg text: the keys and values the programs read, with expansion of str(2) values.
#include "platform/registry.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(kao::platform::kMaxHiveBytes)) return 0;
    const QByteArrayView hive(data, qsizetype(size));
    (void)kao::platform::RegStringFromHive(hive, u"Software\\Zemtra\\Velmora13\\Install"_s, u"InstallInfo"_s);
    (void)kao::platform::RegStringFromHive(
        hive, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"_s, u"Personal"_s);
    (void)kao::platform::RegStringFromHive(hive, u"K"_s, QString());  // a short key and the default value
    return 0;
}
