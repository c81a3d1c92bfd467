/*
 * Runs the work in a forked child with RLIMIT_FSIZE set to the limit and SIGXFSZ ignored, so
 * oversized writes fail instead of killing the child. A failed fork or an abnormal exit gives -1.
 */
#include "size_limited_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kao::testing {

std::optional<int> RunWithFileSizeLimit(long long limitBytes, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == -1) return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kao::testing
