// kaotool's import-set and pack apply of 100 portraits on storage whose every flush takes 20 ms
// (a memory card, a USB stick, a rotating disk), beside the same commands with the machine's own
// flushes, in the same run. The slow storage is a library loaded ahead of the C library that
// waits before each flush (tests/support/flush_shim.cpp); both sides run with it, so that only
// the wait differs. Judged in wall time: a flush is time waited, not worked. Each round's change
// is taken back (untimed) before the next round, and the originals it kept are forgotten, so
// that every round keeps the originals of its hundred portraits for the first time.
//
// The installation lies in memory (/dev/shm) where the system has it: a flush there costs nothing
// of its own, so that the storage measured is the delayed one alone. On a disk shared with other
// programs, a flush of the file system also waits for what they wrote meanwhile (on a busy
// machine, 0.7 s for one), and both sides would be judged on the neighbours' writes.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "config/save_journal.h"
#include "library/library_writer.h"
#include "library/set_access.h"
#include "pack/pack_apply.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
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
constexpr int kSlowFlushMs = 20;

std::string Kaotool()
{
    const QByteArray other = qgetenv("KAOTOOL_UNDER_TEST");  // an older build, for its figures
    return other.isEmpty() ? KAOTOOL_EXE : other.toStdString();
}

QString TemporaryFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QFileInfo info(memory);
    return info.isDir() && info.isWritable() ? memory + QStringLiteral("/kao-slow-storage-XXXXXX") : QString();
}

struct Demo {
    QTemporaryDir dir = TemporaryFolder().isEmpty() ? QTemporaryDir() : QTemporaryDir(TemporaryFolder());
    library::SetPaths set;
    std::string home;
    std::string folder;
    std::string pack;
    std::string flushLog;
    Demo()
    {
        home = dir.path().toStdString();
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", home}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        set = config::LibrarySetPaths(config::ResolvePathSet(Edition::Expansion), LibrarySet::Main);
        const QString pictures = dir.path() + QStringLiteral("/pictures");
        QDir().mkpath(pictures);
        for (int cg = kFirstCg; cg < kFirstCg + kPortraits; ++cg)
            for (int s = 0; s < 3; ++s) {
                const auto size = static_cast<PortraitSize>(s);
                if (!tool::DrawDemoPortrait(LibrarySet::Added, cg - kFirstCg, size).save(pictures + u'/' + tool::SetPictureName(cg, size)))
                    std::abort();
            }
        folder = pictures.toStdString();
        // The pack: made from those pictures imported, which then go back, so that it applies as new.
        auto plan = tool::PlanImport(set, pictures);
        if (!plan || plan->writes.size() != kPortraits || !library::WritePortraitBatch(set, plan->writes, {})) std::abort();
        pack::MakeRequest request;
        request.name = "bench";
        auto made = pack::MakePack(set, request, {});
        if (!made || made->manifest.cgs().size() != kPortraits) std::abort();
        pack = home + "/bench.kaopack";
        if (!picture::WriteWholeFile(QString::fromStdString(pack), made->bytes)) std::abort();
        restore();
        flushLog = home + "/flushes";
    }
    // The set as before the round, and no original kept: every round keeps them for the first
    // time, as a batch does the first time it changes those portraits.
    void restore() const
    {
        if (!library::RestoreOriginals(set, {}, {})) std::abort();
        forgetOriginals();
    }
    void forgetOriginals() const { std::filesystem::remove_all(library::SetOriginalsFolder(set)); }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

// One round of a kaotool command with flushes delayed by delayMs, its wall time reported as the
// round's, its flushes counted.
void RunRound(benchmark::State& state, const std::vector<std::string>& args, int delayMs)
{
    const Demo& d = TheDemo();
    std::remove(d.flushLog.c_str());
    const bench::ChildCost cost = bench::RunChild(Kaotool(), args,
                                                  {"LD_PRELOAD=" KAO_FLUSH_SHIM, "KAO_FLUSH_LOG=" + d.flushLog,
                                                   "KAO_FLUSH_DELAY_MS=" + std::to_string(delayMs), "QT_QPA_PLATFORM=offscreen"});
    if (cost.status != 0) state.SkipWithError("kaotool failed");
    state.SetIterationTime(cost.wallNs / 1e9);
    state.counters["kaotool_cpu_ms"] = cost.cpuNs / 1e6;
    std::ifstream log(d.flushLog);
    int flushes = 0;
    for (std::string line; std::getline(log, line);) ++flushes;
    state.counters["flushes"] = flushes;
}

void BM_ImportSet(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        RunRound(state, {"import-set", "--home", d.home, "--set", "main", d.folder}, static_cast<int>(state.range(0)));
        d.restore();
    }
}

void BM_PackApply(benchmark::State& state)
{
    const Demo& d = TheDemo();
    for (auto _ : state) {
        RunRound(state, {"pack", "apply", "--home", d.home, d.pack}, static_cast<int>(state.range(0)));
        if (!pack::RemovePack(d.set, "bench", false, {})) state.SkipWithError("remove");
        d.forgetOriginals();
    }
}

#define ROUNDS(b) \
    BENCHMARK(b)->ArgName("flush_ms")->Arg(kSlowFlushMs)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseManualTime()
ROUNDS(BM_ImportSet);
ROUNDS(BM_PackApply);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TheDemo();
    const std::string slow = "/flush_ms:" + std::to_string(kSlowFlushMs);
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_ImportSet" + slow, "BM_ImportSet/flush_ms:0", "import-set of 100 portraits, every flush 20 ms vs the machine's own",
          bench::Bar::AtMost(1.5), bench::Clock::Reported, "kaotool's wall"},
         {"BM_PackApply" + slow, "BM_PackApply/flush_ms:0", "pack apply of 100 portraits, every flush 20 ms vs the machine's own",
          bench::Bar::AtMost(1.5), bench::Clock::Reported, "kaotool's wall"}});
}
