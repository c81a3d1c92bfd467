// Set.ini text as a user or another program may leave it: decoding, every key, the mode number.
#include "app/settings_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(kao::app::kMaxSettingsFileBytes)) return 0;
    const QString text = kao::app::DecodeSettingsText(QByteArrayView(data, qsizetype(size)));
    for (const kao::app::SettingInfo& info : kao::app::kSettings) {
        const auto value = kao::app::FindSettingLine(text, info.name);
        if (value) (void)kao::app::PathModeOf(kao::app::SettingNumber(*value));
    }
    return 0;
}
