#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace kao::bench {
namespace {

// Repetitions per benchmark and the least time of each, where neither the benchmark nor the
// command line chooses: enough turns for a median that a passing load does not move.
constexpr const char* kDefaultFlags[] = {
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_repetitions=7",
    "--benchmark_min_time=0.2",
    "--benchmark_display_aggregates_only=true",
};

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "2.31x the time" or "8.30x faster"
std::string Relative(double ratio)
{
    return ratio >= 1 ? Format("%.2fx the time", ratio) : Format("%.2fx faster", 1 / ratio);
}

std::string Ms(double ns) { return Format("%.3f ms", ns / 1e6); }

}  // namespace

bool Bar::passes(double subjectNs, double baselineNs) const
{
    switch (kind_) {
    case Kind::None: return true;
    case Kind::AtMost: return subjectNs <= value_ * baselineNs;
    case Kind::AtLeast: return subjectNs >= value_ * baselineNs;
    case Kind::CpuMs: return subjectNs <= value_ * 1e6;
    }
    return true;
}

std::string Bar::text() const
{
    switch (kind_) {
    case Kind::None: return {};
    case Kind::AtMost: return value_ >= 1 ? Format("at most %gx the time", value_) : Format("at least %gx faster", 1 / value_);
    case Kind::AtLeast: return Format("at least %gx the time", value_);
    case Kind::CpuMs: return Format("at most %g ms", value_);
    }
    return {};
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Times& t = times_[name];
        t.wallNs = run.GetAdjustedRealTime() * toNs;
        t.cpuNs = run.GetAdjustedCPUTime() * toNs;
        t.processCpu = run.run_name.time_type.find("process_time") != std::string::npos;
        t.turns = median ? static_cast<int>(run.repetitions) : 1;
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    const auto clock = [](const Times& a, const Times& b) -> std::string {
        const auto name = [](const Times& t) { return t.processCpu ? "process CPU" : "thread CPU"; };
        if (a.processCpu == b.processCpu) return name(a);
        return std::string(name(a)) + " (subject), " + name(b) + " (baseline)";
    };
    std::printf("\nratios (same run; judged in CPU time, wall time beside; medians of repetitions taken in turns):\n");
    int passed = 0, missed = 0;
    for (const Ratio& r : ratios_) {
        const auto s = times_.find(r.subject), b = times_.find(r.baseline);
        if (s == times_.end() || b == times_.end()) {
            std::printf("  %s vs %s: not measured  (%s)\n", r.subject.c_str(), r.baseline.c_str(), r.label.c_str());
            continue;
        }
        const Times& st = s->second;
        const Times& bt = b->second;
        const std::string on = clock(st, bt);
        const double cpu = st.cpuNs / bt.cpuNs;
        std::printf("  %-40s %s %s %s in %s time (wall: %s), %d turns  (%s)\n", r.subject.c_str(), Relative(cpu).c_str(),
                    cpu >= 1 ? "of" : "than", r.baseline.c_str(), on.c_str(), Relative(st.wallNs / bt.wallNs).c_str(),
                    std::min(st.turns, bt.turns), r.label.c_str());
        if (!r.bar.set()) continue;
        const bool pass = r.bar.passes(st.cpuNs, bt.cpuNs);
        (pass ? passed : missed)++;
        const std::string figure = r.bar.onSubjectTime()
                                       ? Ms(st.cpuNs) + " (wall " + Ms(st.wallNs) + ")"
                                       : Relative(st.cpuNs / bt.cpuNs) + " (wall " + Relative(st.wallNs / bt.wallNs) + ")";
        std::printf("    verdict: %s, %s against the bar %s, judged in %s time\n", pass ? "PASS" : "FAIL", figure.c_str(),
                    r.bar.text().c_str(), on.c_str());
    }
    if (passed + missed > 0) std::printf("\nverdicts (CPU time): %d passed, %d failed\n", passed, missed);
    failed_ = missed > 0;
}

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    std::vector<std::string> defaults(std::begin(kDefaultFlags), std::end(kDefaultFlags));
    std::vector<char*> args(argv, argv + argc);
    for (std::size_t i = 0; i < defaults.size(); ++i)
        args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), defaults[i].data());  // a later flag of the command line wins
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

}  // namespace kao::bench
