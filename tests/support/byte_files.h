#pragma once
// Whole files as bytes, for tests that compare files before and after, or make one by hand.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kao::testing {

// The file's bytes (as a vector of bytes or as a std::string); empty when it cannot be read.
template <typename Bytes = std::vector<uint8_t>>
Bytes ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file whole, replacing it; false when it cannot be written.
bool WriteBytes(const std::filesystem::path& file, std::string_view bytes);
bool WriteBytes(const QString& file, const QByteArray& bytes);

// A BMP file made byte by byte, to say what a writer would not: the 14-byte file header, an
// info header of infoSize bytes (40 unless told), `paletteColours` grey colours of 4 bytes, then
// the pixel bytes as given. The pixel data offset points just past the palette.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 24;
    int paletteColours = 0;
    uint32_t coloursUsed = 0;
    uint32_t infoSize = 40;
    QByteArray pixels = {};
};
QByteArray BmpBytes(const BmpLayout& layout);

}  // namespace kao::testing
