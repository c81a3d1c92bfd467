#include "ratio_reporter.h"

#include <cstdio>

namespace kao::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
            nsPerIteration_[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3
                                             : run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nratios (same run):\n");
    for (const Ratio& r : ratios_) {
        const auto s = nsPerIteration_.find(r.subject), b = nsPerIteration_.find(r.baseline);
        if (s == nsPerIteration_.end() || b == nsPerIteration_.end()) continue;
        const double ratio = s->second / b->second;
        if (ratio >= 1)
            std::printf("  %-40s %8.2fx the time of %s  (%s)\n", r.subject.c_str(), ratio, r.baseline.c_str(), r.label.c_str());
        else
            std::printf("  %-40s %8.2fx faster than %s  (%s)\n", r.subject.c_str(), 1 / ratio, r.baseline.c_str(), r.label.c_str());
    }
}

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kao::bench
