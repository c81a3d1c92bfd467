// Set.ini text as a user or another program may leave it: decoding, every key, the mode number.
#include "config/settings_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(kao::config::kMaxSettingsFileBytes)) return 0;
    const QString text = kao::config::DecodeSettingsText(QByteArrayView(data, qsizetype(size)));
    for (const kao::config::SettingInfo& info : kao::config::kSettings) {
        const auto value = kao::config::FindSettingLine(text, info.name);
        if (value) (void)kao::config::PathModeOf(kao::config::SettingNumber(*value));
    }
    return 0;
}
