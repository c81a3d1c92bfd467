#include "ratio_reporter.h"

#include <cstdio>
#include <string>

namespace kao::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
            const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const double toNs = run.time_unit == benchmark::kMicrosecond ? 1e3 : run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0;
            nsPerIteration_[name] = run.GetAdjustedRealTime() * toNs;
            cpuNsPerIteration_[name] = run.GetAdjustedCPUTime() * toNs;
        }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nratios (same run):\n");
    for (const Ratio& r : ratios_) {
        const auto s = nsPerIteration_.find(r.subject), b = nsPerIteration_.find(r.baseline);
        if (s == nsPerIteration_.end() || b == nsPerIteration_.end()) continue;
        const auto print = [&](double ratio, const char* what) {
            if (ratio >= 1)
                std::printf("  %-40s %8.2fx the %s of %s  (%s)\n", r.subject.c_str(), ratio, what, r.baseline.c_str(), r.label.c_str());
            else
                std::printf("  %-40s %8.2fx faster than %s%s  (%s)\n", r.subject.c_str(), 1 / ratio, r.baseline.c_str(),
                            std::string(what) == "time" ? "" : " in CPU time", r.label.c_str());
        };
        print(s->second / b->second, "time");
        if (r.alsoCpu) print(cpuNsPerIteration_[r.subject] / cpuNsPerIteration_[r.baseline], "CPU time");
    }
}

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());  // a later flag of the command line wins
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kao::bench
