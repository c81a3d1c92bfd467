#include "size_limited_run.h"

namespace kao::testing {

// Windows has no per-process file-size limit; the full disk is shown there by
// scripts/windows-scenarios.sh with a small drive.
std::optional<int> RunWithFileSizeLimit(long long, const std::function<bool()>&) { return std::nullopt; }

}  // namespace kao::testing
