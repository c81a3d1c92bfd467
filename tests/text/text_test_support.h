#pragma once
// Shared helpers of the text tests: the shipped data folder.

#include <filesystem>

#include "byte_files.h"
#include "temp_dir.h"

namespace kao::text::testing {

using kao::testing::ReadBytes;
using kao::testing::TempDir;
using kao::testing::WriteBytes;

// The folder with the shipped GB.DAT, BIG5.DAT and names.txt (KAO_DATA_DIR, else the source tree's).
std::filesystem::path DataDir();

}  // namespace kao::text::testing
