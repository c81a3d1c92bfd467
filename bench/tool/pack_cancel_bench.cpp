// How soon a cancel stops the apply of a large pack: 1,500 portraits of the demo's main set
// (most of them block-compressed, so the apply encodes), cancelled at a fifth, half and seven
// tenths of the time a whole apply takes. Each figure is what the apply costs from the cancel to
// its return, against a whole apply of the same pack in the same run: the share of the work a
// cancel still waits for. The process's heap has the allocator's defaults, as in the editor's
// window.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "config/save_journal.h"
#include "library/library_writer.h"
#include "pack/pack_apply.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/demo_portraits.h"
#include "tool/tool.h"

namespace {

using namespace kao;

constexpr int kPortraits = 1500;

struct Demo {
    QTemporaryDir dir;
    config::PathSet paths;
    library::SetPaths set;
    std::optional<pack::Pack> pack;
    std::chrono::nanoseconds applyWall{};
    Demo()
    {
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", dir.path().toStdString()}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        paths = config::ResolvePathSet(Edition::Expansion);
        set = config::LibrarySetPaths(paths, LibrarySet::Main);
        // The pack: CG 0 to 1499 changed to other portraits, made, and the changes taken back, so
        // that it applies as new.
        std::vector<library::PortraitWrite> writes;
        for (int cg = 0; cg < kPortraits; ++cg) {
            library::PortraitWrite w{cg, {}, {}};
            for (int s = 0; s < 3; ++s)
                w.pictures[static_cast<std::size_t>(s)] =
                    picture::PictureFromImage(tool::DrawDemoPortrait(LibrarySet::Added, cg % 240, static_cast<PortraitSize>(s)));
            writes.push_back(std::move(w));
        }
        if (!library::WritePortraitBatch(set, writes, {})) std::abort();
        pack::MakeRequest request;
        request.name = "cancel";
        auto made = pack::MakePack(set, request, {});
        if (!made || made->manifest.cgs().size() != kPortraits) std::abort();
        auto read = pack::ReadPack(made->bytes);
        if (!read) std::abort();
        pack = std::move(*read);
        if (!library::RestoreOriginals(set, {}, {})) std::abort();
        // How long a whole apply takes here, to place the cancels.
        const auto begun = std::chrono::steady_clock::now();
        if (!apply(nullptr)) std::abort();
        applyWall = std::chrono::steady_clock::now() - begun;
        takeBack();
    }
    Result<pack::ApplyReport> apply(const std::atomic<bool>* stop) const
    {
        pack::ApplyOptions options;
        options.stop = stop;
        options.write = config::ProgramWriteOptions();
        return pack::ApplyPack(paths, *pack, options);
    }
    void takeBack() const
    {
        if (!pack::RemovePack(set, "cancel", false, {})) std::abort();
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

void BM_ApplyPack1500(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        auto report = d.apply(nullptr);
        state.PauseTiming();
        const bool written = report && report->written == kPortraits;
        if (written) d.takeBack();
        state.ResumeTiming();
        if (!written) {
            state.SkipWithError(report ? "not every portrait written" : report.error().message.c_str());
            break;
        }
    }
}

// Cancelled at state.range(0) percent of a whole apply's time: timed from the cancel on. An apply
// that ended before the cancel came (a slow spell of the machine) costs nothing more and is taken
// back.
void BM_CancelledApply1500(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<bool> stop{false};
        std::optional<Result<pack::ApplyReport>> report;
        std::thread apply([&] { report.emplace(d.apply(&stop)); });
        std::this_thread::sleep_for(d.applyWall * state.range(0) / 100);
        state.ResumeTiming();
        stop = true;
        apply.join();
        state.PauseTiming();
        if (*report) d.takeBack();
        const bool failed = !*report && report->error().tag != "cancelled";
        state.ResumeTiming();
        if (failed) {
            state.SkipWithError(report->error().message.c_str());
            break;
        }
    }
}

#define ROUNDS(b)                                                                                        \
    BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true) \
        ->UseRealTime()->MeasureProcessCPUTime()
ROUNDS(BM_ApplyPack1500);
ROUNDS(BM_CancelledApply1500)->Arg(20)->Arg(50)->Arg(70);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    std::vector<bench::Ratio> ratios;
    for (const char* at : {"20", "50", "70"})
        ratios.push_back({std::string("BM_CancelledApply1500/") + at, "BM_ApplyPack1500",
                          std::string("what a cancel at ") + at + " % of a 1,500-portrait apply still costs, against the whole apply",
                          bench::Bar::AtMost(0.1)});
    return bench::RunWithRatios(argc, argv, ratios);
}
