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

}  // namespace kao::testing
