// Applying a pack of 100 portraits into raw entries of the demo's main set (reading and checking
// the pack file, the plan, the record of the replaced bytes, the journaled write), beside
// import-set of the same 100 pictures from a folder, in the same run. Judged in CPU time of the
// whole process; each apply is taken back (untimed) before the next. The process's heap is set
// up as kaotool's is (platform/heap_setup.h); --plain-heap measures with the allocator's defaults.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>
#include <string_view>

#include "config/save_journal.h"
#include "library/library_writer.h"
#include "pack/pack_apply.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
#include "platform/heap_setup.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/demo_portraits.h"
#include "tool/set_batch.h"
#include "tool/set_export.h"
#include "tool/tool.h"

namespace {

using namespace kao;

constexpr int kFirstCg = 1300;  // raw entries of the demo's main set
constexpr int kPortraits = 100;

struct Demo {
    QTemporaryDir dir;
    config::PathSet paths;
    library::SetPaths set;
    QString folder;
    QString pack;
    Demo()
    {
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", dir.path().toStdString()}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        paths = config::ResolvePathSet(Edition::Expansion);
        set = config::LibrarySetPaths(paths, LibrarySet::Main);
        // The pictures of other portraits, as a modder's folder.
        folder = dir.path() + QStringLiteral("/pictures");
        QDir().mkpath(folder);
        for (int cg = kFirstCg; cg < kFirstCg + kPortraits; ++cg)
            for (int s = 0; s < 3; ++s) {
                const auto size = static_cast<PortraitSize>(s);
                if (!tool::DrawDemoPortrait(LibrarySet::Added, cg - kFirstCg, size).save(folder + u'/' + tool::SetPictureName(cg, size)))
                    std::abort();
            }
        // The pack: made from those changes, which then go back, so that it applies as new.
        importFolder();
        pack::MakeRequest request;
        request.name = "bench";
        auto made = pack::MakePack(set, request, {});
        if (!made || made->manifest.cgs().size() != kPortraits) std::abort();
        pack = dir.path() + QStringLiteral("/bench.kaopack");
        if (!picture::WriteWholeFile(pack, made->bytes)) std::abort();
        restore();
    }
    void importFolder() const
    {
        auto plan = tool::PlanImport(set, folder);
        if (!plan || plan->writes.size() != kPortraits || !library::WritePortraitBatch(set, plan->writes, {})) std::abort();
    }
    void restore() const
    {
        if (!library::RestoreOriginals(set, {}, {})) std::abort();
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

void BM_ApplyPack(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        auto opened = pack::OpenPack(d.pack);
        if (!opened) state.SkipWithError("open");
        pack::ApplyOptions options;
        auto report = pack::ApplyPack(d.paths, *opened, options);
        if (!report || report->written != kPortraits) state.SkipWithError("apply");
        state.PauseTiming();
        if (!pack::RemovePack(d.set, "bench", false, {})) state.SkipWithError("remove");
        state.ResumeTiming();
    }
}

void BM_ImportSet100(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        d.importFolder();
        state.PauseTiming();
        d.restore();
        state.ResumeTiming();
    }
}

#define ROUNDS(b)                                                                                        \
    BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5) \
        ->UseRealTime()->MeasureProcessCPUTime()
ROUNDS(BM_ApplyPack);
ROUNDS(BM_ImportSet100);

}  // namespace

int main(int argc, char** argv)
{
    const bool plainHeap = std::find(argv + 1, argv + argc, std::string_view("--plain-heap")) != argv + argc;
    if (!plainHeap) platform::PrepareHeapForBatches();
    argc = static_cast<int>(std::remove(argv + 1, argv + argc, std::string_view("--plain-heap")) - argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    return bench::RunWithRatios(argc, argv, {{"BM_ApplyPack", "BM_ImportSet100",
                                              "pack apply of 100 raw portraits vs import-set of the same pictures",
                                              bench::Bar::CpuAtMostMs(1000)}});
}
