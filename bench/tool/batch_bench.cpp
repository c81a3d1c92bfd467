// export-set and import-set of the demo's main set, as portraits per second beside the rate of
// decoding the same portraits alone, in the same run; export-set also beside its earlier ways
// (Qt's PNG writer, every file flushed and renamed on its own), and with its choices varied: how
// the batch is flushed, the compression level, the number of threads. And the PNG writers
// alone, ours and Qt's, on the same pictures.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sstream>

#include "config/save_journal.h"
#include "library/library_reader.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/set_batch.h"
#include "tool/set_export.h"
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

// Each run into a folder of its own, as a user exports: files written over those of the run
// before, or beside ones just deleted, would have the file system look for inodes to reuse, a
// cost of its own that both sides of a ratio would share. The folders go with the demo at exit.
void BM_ExportSet(benchmark::State& state, const tool::ExportOptions& options)
{
    static int runs = 0;
    for (auto _ : state)
        if (!tool::ExportSet(TheDemo().paths, TheDemo().dir.path() + QStringLiteral("/run-") + QString::number(++runs), options))
            state.SkipWithError("export");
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

// Every tenth picture of the export, as export-set hands them to the writer.
const std::vector<QImage>& SomePictures()
{
    static const std::vector<QImage> pictures = [] {
        std::vector<QImage> p;
        const QStringList names = QDir(TheDemo().folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        for (qsizetype i = 0; i < names.size(); i += 10)
            p.push_back(QImage(QDir(TheDemo().folder).filePath(names[i])).convertToFormat(QImage::Format_RGB32));
        return p;
    }();
    return pictures;
}

void BM_EncodePng(benchmark::State& state, picture::PngWriter writer, picture::PngCompression compression)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QImage& image : SomePictures()) {
            auto png = picture::EncodePicture(image, QStringLiteral("x.png"), compression, writer);
            if (!png) state.SkipWithError("encode");
            else bytes += png->size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_DecodeSet)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();
// Rounds interleaved with the other variants' (see RunWithRatios), each judged by its least: a
// busy spell of a shared machine then slows every variant alike. The CPU time is the whole process's.
#define EXPORT(b, name, options)                                                                         \
    BENCHMARK_CAPTURE(b, name, options)                                                                  \
        ->Unit(benchmark::kMillisecond)                                                                  \
        ->Iterations(1)                                                                                  \
        ->Repetitions(5)                                                                                 \
        ->UseRealTime()                                                                                  \
        ->MeasureProcessCPUTime()
EXPORT(BM_ExportSet, kaotool, Options(nullptr));
EXPORT(BM_ExportSet, qt_writer, Options([](tool::ExportOptions& o) { o.pngWriter = picture::PngWriter::Qt; }));
EXPORT(BM_ExportSet, qt_writer_fast, Options([](tool::ExportOptions& o) {
    o.pngWriter = picture::PngWriter::Qt;
    o.compression = picture::PngCompression::Fast;
}));
EXPORT(BM_ExportSet, per_file, Options([](tool::ExportOptions& o) { o.flush = tool::ExportFlush::PerFile; }));
EXPORT(BM_ExportSet, fsync_pass, Options([](tool::ExportOptions& o) { o.batchFlush = library::FileBatch::Flush::EachFile; }));
EXPORT(BM_ExportSet, fast, Options([](tool::ExportOptions& o) { o.compression = picture::PngCompression::Fast; }));
EXPORT(BM_ExportSet, one_worker, Options([](tool::ExportOptions& o) { o.workers = 1; }));
BENCHMARK(BM_ImportSet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
#define ENCODE(name, writer, compression)                                                                 \
    BENCHMARK_CAPTURE(BM_EncodePng, name, picture::PngWriter::writer, picture::PngCompression::compression) \
        ->Unit(benchmark::kMillisecond)                                                                   \
        ->Iterations(2)                                                                                   \
        ->Repetitions(3)
ENCODE(ours, Ours, Standard);
ENCODE(qt, Qt, Standard);
ENCODE(ours_fast, Ours, Fast);
ENCODE(qt_fast, Qt, Fast);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_ExportSet/qt_writer", "BM_ExportSet/kaotool", "export-set with Qt's PNG writer (the earlier one) vs ours", bench::Bar::AtLeast(2.5)},
         {"BM_ExportSet/qt_writer_fast", "BM_ExportSet/fast", "export-set --fast with Qt's PNG writer vs ours"},
         {"BM_ExportSet/fast", "BM_ExportSet/kaotool", "--fast vs the standard level"},
         {"BM_ExportSet/one_worker", "BM_ExportSet/kaotool", "one thread vs one per core (the wall time beside: it scales with cores)"},
         {"BM_ExportSet/per_file", "BM_ExportSet/kaotool", "export-set flushing each file on its own vs in one batch"},
         {"BM_ExportSet/fsync_pass", "BM_ExportSet/kaotool", "the batch flushed by an fsync per file vs one syncfs"},
         {"BM_ExportSet/kaotool", "BM_DecodeSet", "export-set of the main set vs decoding its portraits"},
         {"BM_EncodePng/qt", "BM_EncodePng/ours", "Qt's PNG writer vs ours, the same pictures"},
         {"BM_EncodePng/qt_fast", "BM_EncodePng/ours_fast", "Qt's PNG writer at zlib level 1 vs ours at its fast level"},
         {"BM_ImportSet", "BM_DecodeSet", "import-set (all checks, nothing to write) vs decoding"}});
}
