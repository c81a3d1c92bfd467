/*
 * mkdtemp replaces the six X's in place with a unique name and creates the folder; the destructor
 * removes it and ignores errors.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace kao::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kao-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder: " + pattern);
    root_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace kao::testing
