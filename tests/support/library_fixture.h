#pragma once
// Small library files built in code for the tests: pictures with a known pattern, and a set of
// three files (L, M, S) in a temporary folder.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_files.h"
#include "library/library_builder.h"
#include "library/library_writer.h"
#include "temp_dir.h"

namespace kao::library::testing {

using kao::testing::ReadBytes;
using kao::testing::TempDir;

// A picture whose pixel (x, y) is (blue x + seed, green y, red seed) mod 256, fourth byte 255.
std::vector<uint8_t> Pattern(int width, int height, int seed);
Picture PatternPicture(int width, int height, int seed);
std::array<Picture, 3> PatternPortrait(int seed);

// Three files L, M, S holding `count` portraits each at the game's sizes; entry kinds per CG.
SetPaths MakeSet(const TempDir& dir, const std::vector<uint16_t>& kinds);

}  // namespace kao::library::testing
