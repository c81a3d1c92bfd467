// export-set and import-set of the demo's main set, as portraits per second beside the rate of
// decoding the same portraits alone, in the same run.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <sstream>

#include "config/save_journal.h"
#include "library/library_reader.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/set_batch.h"
#include "tool/tool.h"

namespace {

using namespace kao;

constexpr int kPortraits = 1598;  // the demo's main set

struct Demo {
    QTemporaryDir dir;
    library::SetPaths paths;
    QString folder;
    Demo()
    {
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", dir.path().toStdString()}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        paths = config::LibrarySetPaths(config::ResolvePathSet(Edition::Expansion), LibrarySet::Main);
        folder = dir.path() + QStringLiteral("/export");
        if (!tool::ExportSet(paths, folder, true)) std::abort();
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

void Portraits(benchmark::State& state)
{
    state.counters["portraits/s"] = benchmark::Counter(kPortraits * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_DecodeSet(benchmark::State& state)
{
    std::array<library::Library, 3> files;
    library::PixelGrid grid;
    for (int s = 0; s < 3; ++s)
        if (!files[s].open(TheDemo().paths[s])) state.SkipWithError("open");
    for (auto _ : state)
        for (int cg = 0; cg < kPortraits; ++cg)
            for (auto& f : files) {
                (void)f.read(cg, grid);
                benchmark::DoNotOptimize(grid.pixels.data());
            }
    Portraits(state);
}

void BM_ExportSet(benchmark::State& state)
{
    for (auto _ : state)
        if (!tool::ExportSet(TheDemo().paths, TheDemo().folder, true)) state.SkipWithError("export");
    Portraits(state);
}

void BM_ImportSet(benchmark::State& state)
{
    for (auto _ : state) {
        auto plan = tool::PlanImport(TheDemo().paths, TheDemo().folder);
        if (!plan || plan->unchanged.size() != kPortraits) state.SkipWithError("import");
    }
    Portraits(state);
}

BENCHMARK(BM_DecodeSet)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();
BENCHMARK(BM_ExportSet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportSet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ExportSet", "BM_DecodeSet", "export-set of the main set vs decoding its portraits"},
                                 {"BM_ImportSet", "BM_DecodeSet", "import-set (all checks, nothing to write) vs decoding"}});
}
