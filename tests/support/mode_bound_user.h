#pragma once
// A user for whom file modes count, for tests of what a read-only file or folder stops: root
// writes through them. Run as root, such a test becomes user and group 65534 in a child process;
// run by anyone else, the test's own user serves. Where neither works the test is skipped with
// the reason, never failed.

#include <string>

namespace kao::testing {

inline constexpr unsigned kUnprivilegedId = 65534;

// Empty when a child of this process can become a user bound by file modes who can search
// `folder` (as root: it and every folder above it must be open to user 65534); else why not,
// for GTEST_SKIP.
std::string WhyNoModeBoundUser(const std::string& folder);

// In a child between fork and exec (async-signal-safe calls only): as root, becomes user and
// group 65534 without supplementary groups; as anyone else, stays. False when that fails.
bool BecomeModeBoundUser();

}  // namespace kao::testing
