/*
 * Writes whole files from bytes and builds BMP images field by field. The QString overload
 * converts the name with QFile::encodeName and passes it to the std::filesystem overload, so both
 * write the same way.
 */
#include "byte_files.h"

#include <QFile>

#include <algorithm>

namespace kao::testing {

bool WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // trunc replaces any old contents; the stream's state after flush reports a failed open or
    // write as false.
    return static_cast<bool>(out.flush());
}

bool WriteBytes(const QString& file, const QByteArray& bytes)
{
    return WriteBytes(std::filesystem::path(QFile::encodeName(file).toStdString()),
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray BmpBytes(const BmpLayout& layout)
{
    // Fields are stored little-endian, low byte first, as BMP requires.
    const auto u16 = [](QByteArray& b, uint16_t v) { b.append(static_cast<char>(v)).append(static_cast<char>(v >> 8)); };
    const auto u32 = [&](QByteArray& b, uint32_t v) {
        u16(b, static_cast<uint16_t>(v));
        u16(b, static_cast<uint16_t>(v >> 16));
    };
    // For example, infoSize 40 with 256 palette colours gives an offset of 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + layout.infoSize + static_cast<uint32_t>(layout.paletteColours) * 4;
    QByteArray b("BM");
    u32(b, offset + static_cast<uint32_t>(layout.pixels.size()));
    u32(b, 0);
    u32(b, offset);
    u32(b, layout.infoSize);
    u32(b, static_cast<uint32_t>(layout.width));
    u32(b, static_cast<uint32_t>(layout.height));
    u16(b, 1);  // planes
    u16(b, layout.bits);
    u32(b, 0);  // uncompressed
    u32(b, static_cast<uint32_t>(layout.pixels.size()));
    u32(b, 0);
    u32(b, 0);
    u32(b, layout.coloursUsed);
    u32(b, 0);
    // The fields written so far fill exactly 54 bytes, so infoSize 40 changes nothing, a larger
    // size pads with zeros and a smaller one cuts the header short.
    b.resize(14 + static_cast<qsizetype>(layout.infoSize), '\0');
    for (int i = 0; i < layout.paletteColours; ++i) {
        // Greys spread evenly from 0 to 255, so 2 colours give 0 and 255; max(1, …) keeps a single
        // colour from dividing by zero.
        const char grey = static_cast<char>(i * 255 / std::max(1, layout.paletteColours - 1));
        b.append(grey).append(grey).append(grey).append('\0');
    }
    return b + layout.pixels;
}

}  // namespace kao::testing
