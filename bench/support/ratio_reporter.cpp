/*
 * Runs Google Benchmark with default flags placed ahead of the command line's, records every
 * individual round's wall and CPU time by benchmark name, and after the run prints each Ratio as
 * the subject's least round over the baseline's, with the spread and a pass or fail against its
 * bar. RunWithRatios is the entry point; ReportRuns collects the rounds during the run and
 * Finalize judges them afterwards. The exit status is 1 when any bar is missed.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace kao::bench {
namespace {

// Rounds per benchmark and the least time of each, where neither the benchmark nor the command
// line chooses: many short rounds rather than a few long ones. A round's figure is the mean of
// its iterations, and a short round lies wholly in a quiet spell more often, so the least of
// many comes nearest the time with no neighbour at all. Every round reaches the reporter; the
// console shows the aggregates of each benchmark.
constexpr const char* kDefaultFlags[] = {
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_repetitions=30",
    "--benchmark_min_time=0.05",
    "--benchmark_display_aggregates_only=false",
};

std::string Format(const char* format, double value)
{
    // Any output longer than 63 characters is truncated by snprintf.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "2.31x the time" or "8.30x faster"
std::string Relative(double ratio)
{
    // For example, 2.31 gives "2.31x the time" and 0.12 gives "8.33x faster"; exactly 1 reads as
    // the time.
    return ratio >= 1 ? Format("%.2fx the time", ratio) : Format("%.2fx faster", 1 / ratio);
}

std::string Ms(double ns) { return Format("%.3f ms", ns / 1e6); }

}  // namespace

// AtMost with value 8 passes a 40 ms subject against a 6 ms baseline (40 ≤ 48), while CpuMs
// ignores the baseline: with value 1000 the subject must stay within 1e9 ns.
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
    // A cap below 1 reads as a speed-up: 0.25 is shown as "at least 4x faster".
    case Kind::AtMost: return value_ >= 1 ? Format("at most %gx the time", value_) : Format("at least %gx faster", 1 / value_);
    case Kind::AtLeast: return Format("at least %gx the time", value_);
    case Kind::CpuMs: return Format("at most %g ms", value_);
    }
    return {};
}

// An empty set of rounds yields 0 here and in most() and median().
double RatioReporter::Rounds::least() const { return ns.empty() ? 0 : *std::min_element(ns.begin(), ns.end()); }

double RatioReporter::Rounds::most() const { return ns.empty() ? 0 : *std::max_element(ns.begin(), ns.end()); }

double RatioReporter::Rounds::median() const
{
    if (ns.empty()) return 0;
    std::vector<double> sorted = ns;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // With 30 rounds this is the mean of sorted[14] and sorted[15].
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

std::string RatioReporter::Rounds::spread() const
{
    // Each figure is given as a percentage above the least round: a least of 10 ms and a median of
    // 11 ms show "+10%"; a least of 0 shows +0%.
    const auto above = [&](double v) { return Format("+%.0f%%", least() > 0 ? (v / least() - 1) * 100 : 0); };
    return "median " + above(median()) + ", slowest " + above(most()) + " over " + std::to_string(ns.size()) +
           (ns.size() == 1 ? " round" : " rounds");
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // Aggregates are only displayed, so ratios are computed from single rounds alone.
        if (run.run_type == Run::RT_Aggregate) {
            shown.push_back(run);
            continue;
        }
        // One round; the console shows a benchmark's rounds only where it has no aggregates.
        if (run.repetitions <= 1) shown.push_back(run);
        // Rounds that hit SkipWithError are still displayed but add no time to the ratios.
        if (run.error_occurred) continue;
        // The key takes the "BM_DecodeBlocks/size:0" form that Ratio subjects and baselines use.
        const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        // Times arrive per iteration in the run's unit: for kMillisecond the multiplier is 1e3, so
        // toNs is 1e6.
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Times& t = times_[name];
        t.wall.ns.push_back(run.GetAdjustedRealTime() * toNs);
        t.cpu.ns.push_back(run.GetAdjustedCPUTime() * toNs);
        t.processCpu = run.run_name.time_type.find("process_time") != std::string::npos;
        t.manualTime = run.run_name.time_type.find("manual_time") != std::string::npos;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

void RatioReporter::Finalize()
{
    // The console's own output is finished first so the ratio table follows it.
    ConsoleReporter::Finalize();
    const auto clockName = [](const Ratio& r, const Times& t) -> std::string {
        // On the reported clock the real-time slot holds the benchmark's manual time when it has
        // one, so that clock is named by the Ratio's own reported text.
        if (r.clock == Clock::Reported) return t.manualTime ? r.reported : "wall";
        return t.processCpu ? "process CPU" : "thread CPU";
    };
    const auto clockOf = [&](const Ratio& r, const Times& a, const Times& b) -> std::string {
        if (clockName(r, a) == clockName(r, b)) return clockName(r, a);
        return clockName(r, a) + " (subject), " + clockName(r, b) + " (baseline)";
    };
    std::printf("\nratios (same run; each side the least of its rounds, taken in turns with the others'):\n");
    int passed = 0, missed = 0;
    for (const Ratio& r : ratios_) {
        const auto s = times_.find(r.subject), b = times_.find(r.baseline);
        // A side may be missing because of a filter or because every round errored; it gets no
        // verdict and is not counted.
        if (s == times_.end() || b == times_.end()) {
            std::printf("  %s vs %s: not measured  (%s)\n", r.subject.c_str(), r.baseline.c_str(), r.label.c_str());
            continue;
        }
        const Times& st = s->second;
        const Times& bt = b->second;
        const bool reported = r.clock == Clock::Reported;
        const Rounds& sj = reported ? st.wall : st.cpu;
        const Rounds& bj = reported ? bt.wall : bt.cpu;
        const std::string on = clockOf(r, st, bt);
        const double ratio = sj.least() / bj.least();
        // Beside CPU time, the wall time; a reported time has nothing of this process's beside it.
        const std::string beside = reported ? "" : ", wall " + Relative(st.wall.least() / bt.wall.least());
        std::printf("  %-40s %s %s %s in %s time (%s vs %s%s)  (%s)\n", r.subject.c_str(), Relative(ratio).c_str(),
                    ratio >= 1 ? "of" : "than", r.baseline.c_str(), on.c_str(), Ms(sj.least()).c_str(), Ms(bj.least()).c_str(),
                    beside.c_str(), r.label.c_str());
        std::printf("    spread: subject %s; baseline %s\n", sj.spread().c_str(), bj.spread().c_str());
        // Ratios without a bar are only printed.
        if (!r.bar.set()) continue;
        const bool pass = r.bar.passes(sj.least(), bj.least());
        (pass ? passed : missed)++;
        const std::string figure = r.bar.onSubjectTime() ? Ms(sj.least()) + (reported ? "" : " (wall " + Ms(st.wall.least()) + ")")
                                                         : Relative(ratio) + (reported ? "" : " (wall " + Relative(st.wall.least() / bt.wall.least()) + ")");
        std::printf("    verdict: %s, %s against the bar %s, judged in %s time\n", pass ? "PASS" : "FAIL", figure.c_str(),
                    r.bar.text().c_str(), on.c_str());
    }
    if (passed + missed > 0) std::printf("\nverdicts: %d passed, %d failed\n", passed, missed);
    // Read back through failed() by RunWithRatios to choose the exit status.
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
