#pragma once
// kaotool as a user runs it, in a process of its own: a second writer, a full disk (a file-size
// limit), a user for whom file modes count, a stop in the middle of a save. The program under test is the one built
// with the tests, or $KAOTOOL_UNDER_TEST (to see a test fail on an older build).

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kao::tool::testing {

// How long a test waits for what should take moments before it calls it a hang: minutes, for a
// machine loaded with other work and programs built with sanitizers.
inline constexpr std::chrono::milliseconds kHang = std::chrono::minutes(5);

struct ProcessOptions {
    std::vector<std::string> env;  // NAME=VALUE added to the environment
    long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes: a full disk
    long long addressSpaceLimit = -1;  // RLIMIT_AS in bytes: ulimit -v
    // SIGXFSZ as the program finds it: at its default (which ends a process that writes past the
    // limit) unless it comes ignored, as some shells and services hand it on.
    bool fileSizeSignalIgnored = false;
    bool oneProcessor = false;     // bound to one processor: as long a run on a machine of any size
    bool modeBound = false;        // as a user for whom file modes count: see RunModeBound
    std::string program;           // a copy of kaotool to run instead of the one under test
};

struct ProcessResult {
    int status = -1;  // exit status, or -1 when killed
    bool timedOut = false;
    std::string out;
    std::string err;
};

class ToolProcess {
public:
    ToolProcess(std::vector<std::string> args, const ProcessOptions& options = {});
    ~ToolProcess();
    pid_t pid() const { return pid_; }
    // Waits at most timeout; a process still running then is killed.
    ProcessResult wait(std::chrono::milliseconds timeout = kHang);

private:
    pid_t pid_ = -1;
    int out_ = -1;  // pipes, not files: a file-size limit must not cut what the program says
    int err_ = -1;
    bool done_ = false;
};

// Sets options to run kaotool as a user for whom file modes count (mode_bound_user.h): as root,
// user 65534, from a copy of kaotool in `folder`, which that user must be able to search (the
// build tree may lie in a private folder). Returns why that cannot be done, for GTEST_SKIP, or
// empty.
std::string RunModeBound(const std::string& folder, ProcessOptions& options);

// Runs and waits.
ProcessResult RunToolProcess(std::vector<std::string> args, const ProcessOptions& options = {},
                             std::chrono::milliseconds timeout = kHang);

}  // namespace kao::tool::testing
