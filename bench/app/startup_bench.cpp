// The editor's start, from its launch to its first page drawn and grabbed (--screenshot, offscreen,
// on the demo installation), beside a bare Qt window's start (one empty window shown, grabbed and
// saved), in the same run. Both save their grab uncompressed (BMP): a PNG's compression is the
// measurement's cost, not the start's, and a page of portraits costs it twice an empty window's: the CPU time and the peak memory of each program, run in a process of
// its own as a user starts it.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "child_process.h"
#include "ratio_reporter.h"

namespace {

struct Demo {
    QTemporaryDir dir;
    std::string home;
    std::string shot;
    Demo() : home(dir.path().toStdString() + "/demo"), shot(dir.path().toStdString() + "/shot.bmp")
    {
        if (kao::bench::RunChild(KAOTOOL_EXE, {"demo", home}).status != 0) std::abort();
    }
};

const Demo& TheDemo()
{
    static const Demo demo;
    return demo;
}

void Round(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    for (auto _ : state) {
        const kao::bench::ChildCost cost = kao::bench::RunChild(program, args, {"QT_QPA_PLATFORM=offscreen"});
        if (cost.status != 0) state.SkipWithError("the program failed");
        state.SetIterationTime(cost.cpuNs / 1e9);
        state.counters["peak_MB"] = static_cast<double>(cost.peakKb) / 1024;
        state.counters["wall_ms"] = cost.wallNs / 1e6;
    }
}

void BM_StartEditor(benchmark::State& state)
{
    Round(state, KAOEDITPK_EXE, {"--home", TheDemo().home, "--screenshot", TheDemo().shot});
}

void BM_StartBareWindow(benchmark::State& state) { Round(state, BARE_WINDOW_EXE, {TheDemo().shot}); }

#define ROUNDS(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseManualTime()
ROUNDS(BM_StartEditor);
ROUNDS(BM_StartBareWindow);

}  // namespace

int main(int argc, char** argv)
{
    TheDemo();
    return kao::bench::RunWithRatios(argc, argv,
                                     {{"BM_StartEditor", "BM_StartBareWindow",
                                       "the editor to its first page drawn vs a bare Qt window shown, in the programs' CPU time",
                                       kao::bench::Bar::AtMost(1.5), kao::bench::Clock::Reported, "the program's CPU"}});
}
