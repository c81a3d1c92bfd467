#pragma once
// A program run to its end in a process of its own, as a user runs it, with what it cost: the
// wall time from start to end, the CPU time it and its threads took (user and system), and its
// peak memory. For benchmarks of whole programs (start-up, kaotool on a slow disk).

#include <string>
#include <vector>

namespace kao::bench {

struct ChildCost {
    int status = -1;      // exit status; -1 when it did not end by itself
    double wallNs = 0;
    double cpuNs = 0;     // user + system, of the process and all its threads
    long peakKb = 0;      // largest resident set
};

// Runs program with args; env entries (NAME=VALUE) are added to this process's environment and
// win over it. Its output goes to /dev/null.
ChildCost RunChild(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env = {});

}  // namespace kao::bench
