// What a save costs as the library grows: the editor model's save of a portrait it has saved
// before, kaotool write of one portrait and an import-set of eight, each on the demo's main set
// and on a main set of ten times its entries, in CPU time. kaotool's commands run in this
// process as a fresh kaotool would run them: nothing kept from the run before.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <filesystem>
#include <sstream>

#include "config/path_set.h"
#include "config/save_journal.h"
#include "editor/editor_model.h"
#include "library/file.h"
#include "library/format.h"
#include "library/kept_structures.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "picture/picture_io.h"
#include "platform/program_folder.h"
#include "portraits/portrait_reader.h"
#include "ratio_reporter.h"
#include "tool/demo_setup.h"
#include "tool/tool.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;

constexpr int kFactor = 10;
constexpr int kRawCg = 1300;             // a registered general of the demo: raw entries
constexpr int kImported[8] = {1280, 1300, 1320, 1340, 1360, 1380, 1400, 1420};

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The demo's library file at `from` with kFactor times its entries at `to`: the demo's entries as
// they are, then new tables, then the other CGs' entries of 60 x 60 raw pixels, each one of its
// own, in a hole of the file (they are never read; the tables and the count are what grow).
void WriteTenfold(const std::string& from, const std::string& to)
{
    library::Library demo;
    if (!demo.open(from)) std::abort();
    const library::LibraryTables& t = demo.tables();
    const int n = t.header.entryCount;
    const int count = n * kFactor;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    auto file = library::File::OpenReadWrite(to);
    if (!file) std::abort();
    const int64_t tables = file->size();
    const int64_t sizeTable = tables + int64_t{count} * library::kOffsetElementSize;
    const int64_t extras = (sizeTable + int64_t{count} * library::kSizeElementSize + 4095) / 4096 * 4096;
    constexpr int64_t kStride = library::kRawPixelsOffset + library::RawPayloadBytes(64);
    std::vector<uint8_t> offsets(static_cast<std::size_t>(count) * library::kOffsetElementSize);
    std::vector<uint8_t> sizes(static_cast<std::size_t>(count) * library::kSizeElementSize);
    for (int cg = 0; cg < count; ++cg) {
        const int64_t pos = cg < n ? t.entryPos[static_cast<std::size_t>(cg)] : extras + (cg - n) * kStride;
        library::WriteU32(offsets.data() + static_cast<std::size_t>(cg) * library::kOffsetElementSize, static_cast<uint32_t>(pos));
        uint8_t* e = sizes.data() + static_cast<std::size_t>(cg) * library::kSizeElementSize;
        if (cg < n) {
            std::copy_n(t.sizeTable.begin() + static_cast<std::ptrdiff_t>(cg) * library::kSizeElementSize, library::kSizeElementSize, e);
        } else {
            library::WriteU16(e + library::kSizeElementWidth, 60);
            library::WriteU16(e + library::kSizeElementHeight, 60);
        }
    }
    uint8_t header[library::kHeaderSize];
    if (!file->readAt(0, header, sizeof header)) std::abort();
    library::WriteU32(header + library::kHeaderEntryCount, static_cast<uint32_t>(count));
    library::WriteU32(header + library::kHeaderOffsetTablePos, static_cast<uint32_t>(tables));
    library::WriteU32(header + library::kHeaderSizeCount, static_cast<uint32_t>(count));
    library::WriteU32(header + library::kHeaderSizeTablePos, static_cast<uint32_t>(sizeTable));
    const uint8_t last = 0;
    if (!file->writeAt(tables, offsets.data(), offsets.size()) || !file->writeAt(sizeTable, sizes.data(), sizes.size()) ||
        !file->writeAt(extras + (count - n) * kStride - 1, &last, 1) || !file->writeAt(0, header, sizeof header))
        std::abort();
}

// A demo installation, and a second program folder whose main set has kFactor times the entries.
struct Demo {
    QTemporaryDir dir;
    QString homes[2];
    config::PathSet paths[2];
    Demo()
    {
        const QString demo = dir.path() + u"/demo"_s;
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", Local(demo)}, io) != 0) std::abort();
        platform::SetProgramFolder(demo);
        homes[0] = demo;
        paths[0] = config::ResolvePathSet(Edition::Expansion);

        // The large one: the demo's game folder again, its main set ten times as large.
        const QString large = dir.path() + u"/large"_s;
        const QString game = large + u"/game/"_s;
        std::filesystem::create_directories(Local(game + u"grp"_s));
        for (const QString& added : paths[0].addedLibrary)
            std::filesystem::copy_file(Local(added), Local(game + u"grp/"_s + QFileInfo(added).fileName()));
        for (const QString& main : paths[0].mainLibrary) WriteTenfold(Local(main), Local(game + u"grp/"_s + QFileInfo(main).fileName()));
        for (const char* table : {"GB.DAT", "BIG5.DAT", "names.txt"})
            std::filesystem::copy_file(Local(demo + u'/' + QLatin1String(table)), Local(large + u'/' + QLatin1String(table)));
        if (!tool::WriteDemoSettings(large, game, game, paths[0].editDataPath)) std::abort();
        homes[1] = large;
        platform::SetProgramFolder(large);
        paths[1] = config::ResolvePathSet(Edition::Expansion);
        platform::SetProgramFolder(demo);
        for (int s = 0; s < 3; ++s) {
            library::Library small, tenfold;
            if (!small.open(Local(paths[0].mainLibrary[s])) || !tenfold.open(Local(paths[1].mainLibrary[s])) ||
                tenfold.tables().header.entryCount != kFactor * small.tables().header.entryCount)
                std::abort();
        }
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

// Two different pictures of each size, as files, for kaotool: A and B take turns, so that every
// save changes what it writes.
struct Pictures {
    QTemporaryDir dir;
    std::string portrait[2][3];  // [turn][size]
    std::string folder[2];       // eight portraits of import-set
    Pictures()
    {
        for (int turn = 0; turn < 2; ++turn) {
            folder[turn] = Local(dir.path() + u"/set"_s + QString::number(turn));
            std::filesystem::create_directories(folder[turn]);
            for (int s = 0; s < 3; ++s) {
                const library::PortraitDims& d = library::kPortraitDims[s];
                QImage image(d.width, d.height, QImage::Format_RGB32);
                image.fill(turn ? Qt::darkCyan : Qt::darkYellow);
                QPainter(&image).drawEllipse(5 + 3 * turn, 5, d.width / 2, d.height / 2);
                portrait[turn][s] = Local(dir.path() + u"/p"_s + QString::number(turn) + QLatin1String(SizeLetter(static_cast<PortraitSize>(s))) + u".png"_s);
                if (!image.save(QString::fromStdString(portrait[turn][s]))) std::abort();
                for (int cg : kImported)
                    std::filesystem::copy_file(portrait[turn][s], folder[turn] + "/" + std::to_string(cg) + "_" +
                                                                      SizeLetter(static_cast<PortraitSize>(s)) + ".png");
            }
        }
    }
};

Pictures& ThePictures()
{
    static Pictures pictures;
    return pictures;
}

// A kaotool command as a process of its own would run it: nothing kept from an earlier run.
void RunTool(benchmark::State& state, std::vector<std::string> args)
{
    library::ProcessStructures().forget();
    std::ostringstream out, err;
    tool::Io io{out, err};
    if (tool::Run(args, io) != 0) state.SkipWithError(err.str().c_str());
}

void KaotoolWrite(benchmark::State& state, int large)
{
    const Pictures& p = ThePictures();
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        RunTool(state, {"write", "--home", Local(TheDemo().homes[large]), "--set", "main", "--cg", std::to_string(kRawCg),
                        p.portrait[turn][0], p.portrait[turn][1], p.portrait[turn][2]});
    }
}

void ImportSet(benchmark::State& state, int large)
{
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        RunTool(state, {"import-set", "--home", Local(TheDemo().homes[large]), "--set", "main", ThePictures().folder[turn]});
    }
}

// The editor's save of a portrait it saved before, the pictures changed in between.
void EditorSecondSave(benchmark::State& state, int large)
{
    platform::SetProgramFolder(TheDemo().homes[large]);
    portraits::PortraitReader reader;
    editor::EditorModel model(Edition::Expansion, TheDemo().paths[large], reader);
    portraits::OpenedPortrait opened;
    opened.cg = kRawCg;
    opened.set = LibrarySet::Main;
    model.open(opened);
    QImage pictures[2][3];
    for (int turn = 0; turn < 2; ++turn)
        for (int s = 0; s < 3; ++s) pictures[turn][s].load(QString::fromStdString(ThePictures().portrait[turn][s]));
    auto fill = [&](int turn) {
        for (int s = 0; s < 3; ++s) model.SetSlotPicture(s, pictures[turn][s]);
    };
    fill(0);
    if (!model.save(game::SaveTarget::Main)) state.SkipWithError("first save");
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turn ^= 1;
        fill(turn);
        state.ResumeTiming();
        if (auto saved = model.save(game::SaveTarget::Main); !saved) state.SkipWithError(saved.error().message.c_str());
    }
    platform::SetProgramFolder(TheDemo().homes[0]);
}

void BM_KaotoolWrite(benchmark::State& state) { KaotoolWrite(state, 0); }
void BM_KaotoolWriteLarge(benchmark::State& state) { KaotoolWrite(state, 1); }
void BM_ImportSet8(benchmark::State& state) { ImportSet(state, 0); }
void BM_ImportSet8Large(benchmark::State& state) { ImportSet(state, 1); }
void BM_EditorSecondSave(benchmark::State& state) { EditorSecondSave(state, 0); }
void BM_EditorSecondSaveLarge(benchmark::State& state) { EditorSecondSave(state, 1); }

// Rounds taken in turns, each judged by its least; the CPU time is the process's (the writer encodes and
// the import reads on every core).
#define SAVE(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(25)->MeasureProcessCPUTime()
SAVE(BM_KaotoolWrite);
SAVE(BM_KaotoolWriteLarge);
SAVE(BM_ImportSet8);
SAVE(BM_ImportSet8Large);
SAVE(BM_EditorSecondSave);
SAVE(BM_EditorSecondSaveLarge);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheDemo();
    ThePictures();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_EditorSecondSaveLarge", "BM_EditorSecondSave", "the editor's second save, 10x the entries vs the demo's",
                                  bench::Bar::AtMost(1.15)},
                                 {"BM_KaotoolWriteLarge", "BM_KaotoolWrite", "kaotool write of one portrait, 10x the entries vs the demo's",
                                  bench::Bar::AtMost(2)},
                                 {"BM_ImportSet8Large", "BM_ImportSet8", "import-set of 8 portraits, 10x the entries vs the demo's",
                                  bench::Bar::AtMost(2)}});
}
