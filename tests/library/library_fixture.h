#pragma once
// Small library files built in code for the tests: a temporary folder, pictures with a known
// pattern, and a set of three files (L, M, S).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "library/library_builder.h"
#include "library/library_writer.h"

namespace kao::library::testing {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// A picture whose pixel (x, y) is (blue x + seed, green y, red seed) mod 256, fourth byte 255.
std::vector<uint8_t> Pattern(int width, int height, int seed);
Picture PatternPicture(int width, int height, int seed);
std::array<Picture, 3> PatternPortrait(int seed);

std::vector<uint8_t> ReadBytes(const std::string& path);

// Three files L, M, S holding `count` portraits each at the game's sizes; entry kinds per CG.
SetPaths MakeSet(const TempDir& dir, const std::vector<uint16_t>& kinds);

}  // namespace kao::library::testing
