#pragma once
// Shared helpers of the text tests: the shipped data folder and scratch folders.

#include <filesystem>
#include <string>
#include <string_view>

namespace kao::text::testing {

// The folder with the shipped GB.DAT, BIG5.DAT and names.txt (KAO_DATA_DIR, else the source tree's).
std::filesystem::path DataDir();

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// An empty folder removed again when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kao::text::testing
