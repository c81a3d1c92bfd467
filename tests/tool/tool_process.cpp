/*
 * Starts kaotool as a separate process, captures its stdout and stderr through pipes, and collects
 * what it printed along with its exit status. The constructor builds argv and the environment in
 * the parent, then forks. In the child it redirects output, takes stdin from /dev/null and applies
 * the SIGXFSZ disposition, resource limits, one-processor affinity and the mode-bound user from
 * ProcessOptions before execve. wait polls both pipes and the child until the child exits or a
 * deadline passes, killing it at the deadline; the destructor kills and reaps a child that wait
 * never saw finish. RunModeBound prepares options for a mode-bound run, and RunToolProcess
 * constructs and waits in one call.
 */
#include "tool_process.h"

#include "mode_bound_user.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kao::tool::testing {
namespace {

// Picks the binary to run: a non-empty KAOTOOL_UNDER_TEST wins, and an unset or empty variable
// falls back to KAOTOOL_EXE.
std::string Program()
{
    const char* other = std::getenv("KAOTOOL_UNDER_TEST");
    return other && *other ? other : KAOTOOL_EXE;
}

}  // namespace

ToolProcess::ToolProcess(std::vector<std::string> args, const ProcessOptions& options)
{
    int out[2], err[2];
    // Both pipes are close-on-exec, so the child keeps them only through the dup2 copies onto
    // stdout and stderr; if a pipe cannot be made, pid_, out_ and err_ all stay at -1.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    // argv[0] must be the program path itself, because execve is given argv[0] as the file to run.
    args.insert(args.begin(), options.program.empty() ? Program() : options.program);
    // Everything the child needs is made before the fork: it may not allocate.
    std::vector<char*> argv;
    // These pointers refer into args, which lives in this frame and so outlasts the execve below.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The inherited environment is appended after these, so a name given in options appears twice
    // in envp, with the option's value first.
    std::vector<std::string> env = options.env;  // first, so that they win over inherited ones
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // fork returns 0 in the child, the child's pid in the parent and -1 on failure; the parent
    // branch below takes -1 as well.
    pid_ = ::fork();
    // The parent closes the write ends so that reads can reach end of file once the child's copies
    // close. It makes the read ends nonblocking so that drain in wait returns on an empty pipe
    // instead of blocking.
    if (pid_ != 0) {
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
        ::fcntl(err_, F_SETFL, O_NONBLOCK);
        return;
    }
    // The child: only async-signal-safe work from here to exec.
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // With stdin on /dev/null, a program that reads input sees end of file at once instead of
    // sharing the test's stdin.
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    // Not what the test process has: the program must cope with either.
    ::signal(SIGXFSZ, options.fileSizeSignalIgnored ? SIG_IGN : SIG_DFL);
    // A negative limit leaves the inherited one in place; soft and hard limits are set equal, so
    // the program cannot raise its soft limit back up.
    if (options.addressSpaceLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Keeps the lowest-numbered processor of the current affinity mask and drops the rest; if the
    // mask cannot be read, the child runs unbound.
    if (options.oneProcessor) {
        cpu_set_t allowed;
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_ZERO(&allowed);
                    CPU_SET(cpu, &allowed);
                    ::sched_setaffinity(0, sizeof allowed, &allowed);
                    break;
                }
    }
    // Exit status 125 tells a failure to become the mode-bound user apart from 127, which follows
    // an execve that returned.
    if (options.modeBound && !kao::testing::BecomeModeBoundUser()) ::_exit(125);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Kills and reaps only a child that wait has not reaped, so no stray or zombie process outlives
// the object; pid_ > 0 skips the kill when no child was forked.
ToolProcess::~ToolProcess()
{
    if (!done_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

ProcessResult ToolProcess::wait(std::chrono::milliseconds timeout)
{
    ProcessResult r;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reads until read returns 0 at end of file or -1 (EAGAIN on the nonblocking pipe, or any
    // error), so each call takes everything buffered without blocking.
    auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<std::size_t>(n));
    };
    int status = 0;
    // Draining before each waitpid keeps the child from blocking on a full pipe, which would
    // otherwise stall it until the deadline.
    for (;;) {
        drain(out_, r.out);
        drain(err_, r.err);
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) break;
        // At the deadline the child is killed and reaped with a blocking waitpid, so status
        // records the kill and the final drain reads what it wrote before it died.
        if (std::chrono::steady_clock::now() >= deadline) {
            r.timedOut = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        // The short sleep keeps the poll from spinning; a finished child waits at most about 2 ms
        // more to be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Output written between the last drain and the exit is read here.
    drain(out_, r.out);
    drain(err_, r.err);
    done_ = true;
    // A process ended by a signal (SIGKILL at the timeout, or SIGXFSZ past a file-size limit) has
    // WIFEXITED false and reports -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string RunModeBound(const std::string& folder, ProcessOptions& options)
{
    // As root, the tool runs from a copy in folder with mode 0755, so the user root switches to
    // can execute it even when the build tree is private. Other users run the program unchanged.
    // An empty string from WhyNoModeBoundUser means the run can go ahead.
    options.modeBound = true;
    if (::geteuid() == 0) {
        options.program = folder + "/kaotool";
        std::error_code error;
        std::filesystem::copy_file(Program(), options.program, std::filesystem::copy_options::overwrite_existing, error);
        // A failed copy is returned as the reason to skip, before permissions are set.
        if (error) return "cannot copy kaotool to " + folder + ": " + error.message();
        std::filesystem::permissions(options.program, std::filesystem::perms(0755), error);
    }
    return kao::testing::WhyNoModeBoundUser(folder);
}

// p is destroyed on return and closes the pipes; wait has already reaped the child, so the
// destructor kills nothing.
ProcessResult RunToolProcess(std::vector<std::string> args, const ProcessOptions& options, std::chrono::milliseconds timeout)
{
    ToolProcess p(std::move(args), options);
    return p.wait(timeout);
}

}  // namespace kao::tool::testing
