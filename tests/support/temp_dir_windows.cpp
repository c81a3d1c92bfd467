/*
 * Tries random names under the temp folder, at most 100 times, until create_directory makes a new
 * folder; create_directory returns false when the name already exists. The destructor removes the
 * folder and ignores errors.
 */
#include "temp_dir.h"

#include <random>
#include <stdexcept>

namespace kao::testing {

TempDir::TempDir()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        root_ = base / ("kao-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(root_)) return;
    }
    throw std::runtime_error("no temporary folder under " + base.string());
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace kao::testing
