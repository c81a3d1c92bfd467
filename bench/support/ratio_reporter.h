#pragma once
// A console reporter that also prints, after the run, each benchmark's time as a ratio against a
// baseline measured in the same run: ratios travel between machines, absolute times do not.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kao::bench {

struct Ratio {
    std::string subject;   // benchmark name
    std::string baseline;  // benchmark name
    std::string label;     // what the ratio means
    // Also the ratio of the CPU times, for single-threaded work on a machine shared with others,
    // where the wall clock counts their time too.
    bool alsoCpu = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> nsPerIteration_;
    std::map<std::string, double> cpuNsPerIteration_;
};

// Runs every registered benchmark with the reporter; use from main(). Repetitions of different
// benchmarks run interleaved in random order unless the command line says otherwise, so that a
// busy spell of the machine does not fall on one side of a ratio.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

}  // namespace kao::bench
