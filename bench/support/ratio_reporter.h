#pragma once
// A console reporter that also prints, after the run, each benchmark's time as a ratio against a
// baseline measured in the same run: ratios travel between machines, absolute times do not.
//
// Ratios and verdicts are judged in CPU time, the wall time printed beside: on a machine shared
// with other work the wall clock counts their time too. The CPU clock is the one each benchmark
// measured: the calling thread's by default, the whole process's for a benchmark registered with
// MeasureProcessCPUTime() (work spread over threads). Each figure is the median of repetitions
// that run in turns with the other benchmarks' (see RunWithRatios).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kao::bench {

// A pass/fail bar on a ratio (subject's time over baseline's) or on the subject's own CPU time.
class Bar {
public:
    Bar() = default;  // no verdict, only the figure
    static Bar AtMost(double ratio) { return {Kind::AtMost, ratio}; }    // at most ratio x the baseline
    static Bar AtLeast(double ratio) { return {Kind::AtLeast, ratio}; }  // at least ratio x the baseline
    static Bar FasterBy(double factor) { return {Kind::AtMost, 1 / factor}; }  // baseline / subject >= factor
    static Bar CpuAtMostMs(double ms) { return {Kind::CpuMs, ms}; }     // the subject alone, per iteration

    bool set() const { return kind_ != Kind::None; }
    bool onSubjectTime() const { return kind_ == Kind::CpuMs; }
    // The verdict on a subject and baseline time taken on the same clock.
    bool passes(double subjectNs, double baselineNs) const;
    std::string text() const;  // "at most 8x", "at least 4x faster", "at most 0.3 ms"

private:
    enum class Kind { None, AtMost, AtLeast, CpuMs };
    Bar(Kind kind, double value) : kind_(kind), value_(value) {}
    Kind kind_ = Kind::None;
    double value_ = 0;
};

struct Ratio {
    std::string subject;   // benchmark name
    std::string baseline;  // benchmark name
    std::string label;     // what the ratio means
    Bar bar = {};
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // After Finalize: whether a bar was missed.
    bool failed() const { return failed_; }

private:
    struct Times {
        double wallNs = 0, cpuNs = 0;
        bool processCpu = false;  // CPU time of the whole process, not of the benchmark's thread
        int turns = 1;            // repetitions the median is taken of
    };
    std::vector<Ratio> ratios_;
    std::map<std::string, Times> times_;
    bool failed_ = false;
};

// Runs every registered benchmark with the reporter; use from main(). Unless the command line or
// the benchmark says otherwise, each benchmark runs in several repetitions taken in random turns
// with the others', so that a busy spell of the machine falls on both sides of a ratio alike;
// the figures are the medians. Returns 1 when a bar was missed.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

}  // namespace kao::bench
