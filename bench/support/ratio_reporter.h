#pragma once
// A console reporter that also prints, after the run, each benchmark's time as a ratio against a
// baseline measured in the same run: ratios travel between machines, absolute times do not.
//
// Verdicts that hold on a busy machine: each benchmark runs in rounds (repetitions) taken in
// random turns with the other benchmarks' rounds, so that a busy spell falls on both sides of a
// ratio alike, and each side's figure is the least time of its rounds. A neighbour's load only
// ever adds time (it takes the processor, the caches, the memory bus), so the least of enough
// rounds is the round it disturbed least, at load 1 as at load 8; a median moves with the load.
// Each ratio says its spread: how far each side's median and slowest round lie above its least.
//
// Ratios and verdicts are judged in CPU time, the wall time printed beside: on a machine shared
// with other work the wall clock counts their time too. The CPU clock is the one each benchmark
// measured: the calling thread's by default, the whole process's for a benchmark registered with
// MeasureProcessCPUTime() (work spread over threads). What a benchmark cannot measure on its own
// clocks it reports itself (UseManualTime), and its ratio is judged on that: the CPU time of a
// program run in a process of its own, or time waited (a slow disk's flushes), which takes none.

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

// Which clock a ratio is judged on.
enum class Clock {
    Cpu,       // the benchmark's own CPU time
    Reported,  // the time each round reported itself (UseManualTime): another process's CPU time,
               // or time waited, which takes no CPU
};

struct Ratio {
    std::string subject;   // benchmark name
    std::string baseline;  // benchmark name
    std::string label;     // what the ratio means
    Bar bar = {};
    Clock clock = Clock::Cpu;
    std::string reported = {};  // for Clock::Reported: what the rounds reported ("the program's CPU")
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // After Finalize: whether a bar was missed.
    bool failed() const { return failed_; }

    // The rounds of one benchmark on one clock: the least, the median and the slowest.
    struct Rounds {
        std::vector<double> ns;
        double least() const;
        double median() const;
        double most() const;
        std::string spread() const;  // "median +3%, slowest +14% over 15 rounds"
    };

private:
    struct Times {
        Rounds wall, cpu;
        bool processCpu = false;  // CPU time of the whole process, not of the benchmark's thread
        bool manualTime = false;  // the wall figure is what the rounds reported themselves
    };
    std::vector<Ratio> ratios_;
    std::map<std::string, Times> times_;
    bool failed_ = false;
};

// Runs every registered benchmark with the reporter; use from main(). Unless the command line or
// the benchmark says otherwise, each benchmark runs in rounds taken in random turns with the
// others' (see above). Returns 1 when a bar was missed.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

}  // namespace kao::bench
