/*
 * Parses Wine's hex attribute text and clears read-only only for files that exist, leaving reading
 * and setting attributes to each platform's own file.
 */
#include "platform/file_attributes.h"

#include "platform/file_system.h"

namespace kao::platform {

unsigned ParseDosAttrib(QByteArrayView value)
{
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0) value = value.first(nul);
    value = value.trimmed();
    if (value.startsWith("0x") || value.startsWith("0X")) value = value.sliced(2);
    // More than eight hex digits could exceed a 32-bit unsigned, so they give 0; "0x22" followed
    // by a NUL and binary data gives 0x22.
    if (value.isEmpty() || value.size() > 8) return 0;
    unsigned bits = 0;
    for (const char c : value) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return 0;
        bits = bits * 16 + static_cast<unsigned>(digit);
    }
    return bits;
}

Status ClearReadOnly(const QString& path)
{
    if (!IsFilePresent(path)) return Ok();
    return SetAttributesNormal(path);
}

}  // namespace kao::platform
