#pragma once
// A piece of work run in a child process whose files may not grow past a limit, as on a disk
// that fills: writes beyond it fail with "file too large" instead of ending the child.

#include <functional>
#include <optional>

namespace kao::testing {

// The work's exit status (0 or 1 as it returns true or false), or nothing where this system
// cannot limit a child's file sizes (Windows): the caller skips.
std::optional<int> RunWithFileSizeLimit(long long limitBytes, const std::function<bool()>& work);

}  // namespace kao::testing
