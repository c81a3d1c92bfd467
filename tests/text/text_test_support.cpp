/*
 * Finds the test data folder: KAO_DATA_DIR when it is set and non-empty, otherwise the source
 * tree's data folder.
 */
#include "text_test_support.h"

#include <cstdlib>

namespace kao::text::testing {

std::filesystem::path DataDir()
{
    if (const char* dir = std::getenv("KAO_DATA_DIR"); dir && *dir) return dir;
    return std::filesystem::path(KAO_TEST_SOURCE_DIR) / "data";
}

}  // namespace kao::text::testing
