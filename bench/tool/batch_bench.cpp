// export-set and import-set of the demo's main set, as portraits per second beside the rate of
// decoding the same portraits alone, in the same run; export-set also beside its earlier way of
// flushing and renaming every file on its own, and with its choices varied: how the batch is
// flushed, zlib's level, the number of threads.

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
        tool::ExportOptions options;
        options.overwrite = true;
        if (!tool::ExportSet(paths, folder, options)) std::abort();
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

// The options of kaotool export-set with one choice changed.
tool::ExportOptions Options(void (*change)(tool::ExportOptions&))
{
    tool::ExportOptions options;
    options.overwrite = true;
    if (change) change(options);
    return options;
}

void BM_ExportSet(benchmark::State& state, const tool::ExportOptions& options)
{
    for (auto _ : state)
        if (!tool::ExportSet(TheDemo().paths, TheDemo().folder, options)) state.SkipWithError("export");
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
// Medians of rounds interleaved with the other variants' (see RunWithRatios): a busy spell of a
// shared machine then slows every variant alike. The CPU time is the whole process's.
#define EXPORT(b, name, options)                                                                         \
    BENCHMARK_CAPTURE(b, name, options)                                                                  \
        ->Unit(benchmark::kMillisecond)                                                                  \
        ->Iterations(1)                                                                                  \
        ->Repetitions(5)                                                                                 \
        ->ReportAggregatesOnly(true)                                                                     \
        ->UseRealTime()                                                                                  \
        ->MeasureProcessCPUTime()
EXPORT(BM_ExportSet, kaotool, Options(nullptr));
EXPORT(BM_ExportSet, per_file, Options([](tool::ExportOptions& o) { o.flush = tool::ExportFlush::PerFile; }));
EXPORT(BM_ExportSet, fsync_pass, Options([](tool::ExportOptions& o) { o.batchFlush = library::FileBatch::Flush::EachFile; }));
EXPORT(BM_ExportSet, fast, Options([](tool::ExportOptions& o) { o.compression = picture::PngCompression::Fast; }));
EXPORT(BM_ExportSet, workers_4, Options([](tool::ExportOptions& o) { o.workers = 4; }));
BENCHMARK(BM_ImportSet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ExportSet/per_file", "BM_ExportSet/kaotool", "export-set flushing each file on its own vs in one batch"},
                                 {"BM_ExportSet/per_file", "BM_ExportSet/fast", "the earlier export-set vs export-set --fast", bench::Bar::AtLeast(2)},
                                 {"BM_ExportSet/fsync_pass", "BM_ExportSet/kaotool", "the batch flushed by an fsync per file vs one syncfs"},
                                 {"BM_ExportSet/fast", "BM_ExportSet/kaotool", "zlib level 1 (--fast) vs the standard level"},
                                 {"BM_ExportSet/workers_4", "BM_ExportSet/kaotool", "four threads vs one per core"},
                                 {"BM_ExportSet/kaotool", "BM_DecodeSet", "export-set of the main set vs decoding its portraits"},
                                 {"BM_ExportSet/per_file", "BM_DecodeSet", "the earlier export-set vs decoding its portraits"},
                                 {"BM_ImportSet", "BM_DecodeSet", "import-set (all checks, nothing to write) vs decoding"}});
}
