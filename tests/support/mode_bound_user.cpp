/*
 * Finds out in a forked child whether a test can run as a user bound by file modes, and switches
 * to that user. WhyNoModeBoundUser makes a read-only probe file, then lets the child switch
 * through BecomeModeBoundUser and try the folder and the file. The child's exit code is mapped to
 * a reason, or to an empty string when all went well.
 */
#include "mode_bound_user.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kao::testing {
namespace {

// The answers of the probe child.
constexpr int kReaches = 0;
constexpr int kCannotSwitch = 2;
constexpr int kCannotReach = 3;
constexpr int kWritesThroughModes = 4;

}  // namespace

bool BecomeModeBoundUser()
{
    if (::geteuid() != 0) return true;
    // Groups are dropped first and setuid comes last, because after setuid the process could no
    // longer change its groups or gid.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 && ::setuid(kUnprivilegedId) == 0;
}

std::string WhyNoModeBoundUser(const std::string& folder)
{
    // A file of the test, read-only: the user sought cannot open it for writing.
    const std::string probe = folder + "/.mode-probe";
    const int made = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0444);
    if (made >= 0) ::close(made);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeModeBoundUser()) ::_exit(kCannotSwitch);
        if (::access(folder.c_str(), X_OK) != 0) ::_exit(kCannotReach);
        const int fd = ::open(probe.c_str(), O_WRONLY);
        ::_exit(fd >= 0 ? kWritesThroughModes : kReaches);
    }
    int status = 0;
    // A failed fork gives a child of -1 and counts as not waited; the probe is removed whatever
    // the outcome.
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    ::unlink(probe.c_str());
    if (!waited || !WIFEXITED(status)) return "cannot start a child process to try";
    switch (WEXITSTATUS(status)) {
    case kReaches:
        return {};
    case kCannotSwitch:
        return "running as root, but cannot become user 65534 here";
    case kCannotReach:
        return "user 65534 cannot reach " + folder + ": it or a folder above it is private";
    case kWritesThroughModes:
        return "this user writes through read-only modes and is not root, so cannot become another user";
    default:
        return "the probe child failed";
    }
}

}  // namespace kao::testing
