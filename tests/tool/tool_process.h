#pragma once
// kaotool as a user runs it, in a process of its own: a second writer, a full disk (a file-size
// limit), another user, a stop in the middle of a save. The program under test is the one built
// with the tests, or $KAOTOOL_UNDER_TEST (to see a test fail on an older build).

#include <sys/types.h>

#include <string>
#include <vector>

namespace kao::tool::testing {

struct ProcessOptions {
    std::vector<std::string> env;  // NAME=VALUE added to the environment
    long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes: a full disk
    bool asNobody = false;         // run as user and group 65534, where root ignores file modes
    // SIGXFSZ as the program finds it: at its default (which ends a process that writes past the
    // limit) unless it comes ignored, as some shells and services hand it on.
    bool fileSizeSignalIgnored = false;
    bool oneProcessor = false;     // bound to one processor: as long a run on a machine of any size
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
    // Waits at most timeoutMs; a process still running then is killed.
    ProcessResult wait(int timeoutMs = 60000);

private:
    pid_t pid_ = -1;
    int out_ = -1;  // pipes, not files: a file-size limit must not cut what the program says
    int err_ = -1;
    bool done_ = false;
};

// Runs and waits.
ProcessResult RunToolProcess(std::vector<std::string> args, const ProcessOptions& options = {}, int timeoutMs = 60000);

}  // namespace kao::tool::testing
