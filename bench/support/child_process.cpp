/*
 * Runs a program to its end in a forked child, with its standard streams on /dev/null and the
 * given environment entries overriding inherited ones, then returns the wall time measured around
 * fork and wait and the CPU time and peak resident set that wait4 reports for the child.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace kao::bench {

ChildCost RunChild(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // execve takes argv[0] as the path with no PATH search, so program must name the file itself.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The length includes the '=', so a given "AB=1" replaces an inherited AB but not ABC; an
        // entry without '=' is compared whole.
        const std::size_t nameLength = eq ? static_cast<std::size_t>(eq - *e) + 1 : std::strlen(*e);
        bool given = false;
        for (const std::string& g : env) given = given || g.compare(0, nameLength, *e, nameLength) == 0;
        if (!given) envStrings.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildCost cost;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A failed fork returns the default cost: status -1, all times zero.
    if (pid < 0) return cost;
    int status = 0;
    rusage usage{};
    // Retried when a signal interrupts the wait.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    cost.wallNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const auto ns = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_usec) * 1e3; };
    cost.cpuNs = ns(usage.ru_utime) + ns(usage.ru_stime);
    cost.peakKb = usage.ru_maxrss;
    // A child killed by a signal reports -1, and a failed execve ends the child with 127.
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

}  // namespace kao::bench
