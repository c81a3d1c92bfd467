// Showing a category and the hover preview on the demo installation, each as the least of
// repeated rounds beside the pure decode time of the same portraits and the paint time of the
// same pictures, measured in the same run. The same page and preview are also shown from a set
// of ten times the demo's entries: what keeping the files open with their tables saves, beside
// opening them afresh for every page as the browser once did. A page switch with the cells' marks
// beside the same switch without them, on a demo whose every main-set portrait has been changed:
// each cell of the page then carries two marks, and the originals store holds three records per
// portrait.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <sstream>

#include "config/path_set.h"
#include "config/save_journal.h"
#include "browser/browser_model.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "library/library_builder.h"
#include "library/library_reader.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/tool.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;

constexpr int kLargeFactor = 10;

std::string Local(const QString& path) { return QFile::encodeName(platform::LocalPath(path)).toStdString(); }

// A library file of kLargeFactor times the entries of the demo file at path, beside it: the
// first page's entries copied byte for byte, every other CG an alias of one of them (the tables
// are what grows; the entries read are the same).
QString WriteLarge(const QString& path, const QString& name)
{
    library::Library demo;
    if (!demo.open(Local(path))) std::abort();
    auto file = library::File::OpenRead(Local(path));
    if (!file) std::abort();
    const int count = demo.tables().header.entryCount;
    constexpr int kCopied = 40;
    library::LibraryBuilder builder;
    for (int cg = 0; cg < kCopied; ++cg) {
        const auto e = demo.entry(cg);
        if (!e) std::abort();
        library::BuilderEntry copy{e->width, e->height, static_cast<uint16_t>(e->kind),
                                   std::vector<uint8_t>(static_cast<std::size_t>(e->payloadBytes))};
        if (!file->readAt(e->payloadPos, copy.payload.data(), copy.payload.size())) std::abort();
        builder.add(std::move(copy));
    }
    for (int cg = kCopied; cg < count * kLargeFactor; ++cg) builder.addAlias(static_cast<std::size_t>(cg % kCopied));
    const QString large = QFileInfo(platform::LocalPath(path)).dir().filePath(name);
    if (!builder.writeTo(Local(large))) std::abort();
    return large;
}

struct Demo {
    QTemporaryDir dir;
    config::PathSet paths;
    config::PathSet large;  // the main set ten times as large
    Demo()
    {
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", dir.path().toStdString()}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        paths = config::ResolvePathSet(Edition::Expansion);
        large = paths;
        const char* names[] = {"KAO_l_x10.V13", "KAO_M_x10.V13", "KAO_s_x10.V13"};
        for (int s = 0; s < 3; ++s) large.mainLibrary[s] = WriteLarge(paths.mainLibrary[s], QString::fromLatin1(names[s]));
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

// An original of every main-set portrait kept in all three files, as an import of a whole set
// leaves the store. Only the records' names count for the marks.
void KeepEveryOriginal(const Demo& demo)
{
    const library::SetPaths files = config::LibrarySetPaths(demo.paths, LibrarySet::Main);
    const library::OriginalsStore store(library::SetOriginalsFolder(files));
    library::Library lib;
    if (!lib.open(files[1])) std::abort();
    const int count = static_cast<int>(lib.tables().entryPos.size());
    const std::vector<uint8_t> record = library::OriginalRecordBytes({0, 0, std::vector<uint8_t>(64), {}});
    for (const std::string& file : files) {
        std::filesystem::create_directories(std::filesystem::path(store.recordPath(file, 0)).parent_path());
        // Plain writes: the store's own keep() flushes each record, which only slows the set-up.
        for (int cg = 0; cg < count; ++cg) {
            QFile out(QString::fromStdString(store.recordPath(file, cg)));
            if (!out.open(QIODevice::WriteOnly)) std::abort();
            out.write(reinterpret_cast<const char*>(record.data()), static_cast<qint64>(record.size()));
        }
        // Kept in an earlier session.
        std::filesystem::last_write_time(std::filesystem::path(store.recordPath(file, 0)).parent_path(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    if (library::KeptOriginals(files).size() != static_cast<std::size_t>(count)) std::abort();
}

// A second demo, every main-set portrait of it changed.
Demo& TheChangedDemo()
{
    static Demo demo;
    static const bool changed = (KeepEveryOriginal(demo), true);
    (void)changed;
    return demo;
}

constexpr int kRow = 0;  // 史实武将①: block-compressed entries in the demo

// Shows the page again and again; reopen: as the browser did before it kept its files open.
void ShowCategory(benchmark::State& state, const config::PathSet& paths, bool reopen)
{
    portraits::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, paths, reader);
    browser::PortraitGrid grid;
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (reopen) reader.forget();
        model.showCategory(kRow);
        grid.setCells(model.cells());
        grid.render(&target);
    }
}

void BM_ShowCategory(benchmark::State& state) { ShowCategory(state, TheDemo().paths, false); }
void BM_ShowCategoryLarge(benchmark::State& state) { ShowCategory(state, TheDemo().large, false); }
void BM_ShowCategoryLargeReopened(benchmark::State& state) { ShowCategory(state, TheDemo().large, true); }

void OpenOnly(benchmark::State& state, const config::PathSet& paths)
{
    library::Library lib;
    const std::string path = Local(paths.mainLibrary[1]);
    for (auto _ : state)
        if (!lib.open(path)) state.SkipWithError("open");
}

void BM_OpenOnly(benchmark::State& state) { OpenOnly(state, TheDemo().paths); }
void BM_OpenOnlyLarge(benchmark::State& state) { OpenOnly(state, TheDemo().large); }

// Turning between pages ① and ② of 史实武将①, drawn as the window draws them.
void PageSwitch(benchmark::State& state, bool marks)
{
    portraits::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheChangedDemo().paths, reader);
    model.setMarksShown(marks);
    model.showCategory(kRow);
    browser::PortraitGrid grid;
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    int page = 0;
    for (auto _ : state) {
        page ^= 1;
        model.showPage(page);
        grid.setCells(model.cells());
        grid.render(&target);
    }
    if (marks && !model.cells()[0].marks.changed) state.SkipWithError("no marks");
}

void BM_PageSwitchMarked(benchmark::State& state) { PageSwitch(state, true); }
void BM_PageSwitchUnmarked(benchmark::State& state) { PageSwitch(state, false); }

void BM_DecodeOnly40M(benchmark::State& state)
{
    library::Library lib;
    library::PixelGrid grid;
    const std::string path = TheDemo().paths.mainLibrary[1].toStdString();
    for (auto _ : state) {
        if (!lib.open(path)) state.SkipWithError("open");
        for (int cg = 0; cg < 40; ++cg) (void)lib.read(cg, grid);
        benchmark::DoNotOptimize(grid.pixels.data());
    }
}

void BM_PaintOnly40(benchmark::State& state)
{
    portraits::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    model.showCategory(kRow);
    browser::PortraitGrid grid;
    grid.setCells(model.cells());
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) grid.render(&target);
}

void HoverPreview(benchmark::State& state, const config::PathSet& paths, bool reopen)
{
    portraits::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, paths, reader);
    model.showCategory(kRow);
    browser::PreviewWindow preview;
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (reopen) reader.forget();
        preview.setPortrait(model.readPortrait(7), browser::PreviewWindow::CgLabel(7, u"头像0007"_s));
        preview.render(&target);
    }
}

void BM_HoverPreview(benchmark::State& state) { HoverPreview(state, TheDemo().paths, false); }
void BM_HoverPreviewLarge(benchmark::State& state) { HoverPreview(state, TheDemo().large, false); }
void BM_HoverPreviewLargeReopened(benchmark::State& state) { HoverPreview(state, TheDemo().large, true); }

void BM_DecodeOnlyLMS(benchmark::State& state)
{
    library::Library lib;
    library::PixelGrid grid;
    for (auto _ : state)
        for (const QString& path : TheDemo().paths.mainLibrary) {
            if (!lib.open(path.toStdString())) state.SkipWithError("open");
            (void)lib.read(7, grid);
            benchmark::DoNotOptimize(grid.pixels.data());
        }
}

void BM_PaintOnlyPreview(benchmark::State& state)
{
    portraits::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    model.showCategory(kRow);
    browser::PreviewWindow preview;
    preview.setPortrait(model.readPortrait(7), browser::PreviewWindow::CgLabel(7, u"头像0007"_s));
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) preview.render(&target);
}

#define ROUNDS(b) BENCHMARK(b)->Unit(benchmark::kMicrosecond)
ROUNDS(BM_ShowCategory);
ROUNDS(BM_ShowCategoryLarge);
ROUNDS(BM_ShowCategoryLargeReopened);
ROUNDS(BM_OpenOnly);
ROUNDS(BM_OpenOnlyLarge);
ROUNDS(BM_PageSwitchMarked);
ROUNDS(BM_PageSwitchUnmarked);
ROUNDS(BM_DecodeOnly40M);
ROUNDS(BM_PaintOnly40);
ROUNDS(BM_HoverPreview);
ROUNDS(BM_HoverPreviewLarge);
ROUNDS(BM_HoverPreviewLargeReopened);
ROUNDS(BM_DecodeOnlyLMS);
ROUNDS(BM_PaintOnlyPreview);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheDemo();
    TheChangedDemo();
    // The files just written have unsettled times: wait them out, as a browser's files have.
    QThread::sleep(std::chrono::duration_cast<std::chrono::seconds>(library::kTimestampSettle).count() + 1);
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PageSwitchMarked", "BM_PageSwitchUnmarked", "a page switch with marks vs without them", bench::Bar::AtMost(1.1)},
                                 {"BM_ShowCategoryLarge", "BM_ShowCategory", "the same page from 10x the entries", bench::Bar::AtMost(1.2)},
                                 {"BM_ShowCategoryLargeReopened", "BM_ShowCategoryLarge", "that page opening its file afresh vs kept open"},
                                 {"BM_HoverPreviewLarge", "BM_HoverPreview", "the same preview from 10x the entries"},
                                 {"BM_HoverPreviewLargeReopened", "BM_HoverPreviewLarge", "that preview opening its files afresh vs kept open"},
                                 {"BM_OpenOnlyLarge", "BM_OpenOnly", "opening the M file with its tables: 10x the entries vs the demo's"},
                                 {"BM_ShowCategory", "BM_DecodeOnly40M", "showing a category vs decoding its 40 M portraits"},
                                 {"BM_ShowCategory", "BM_PaintOnly40", "showing a category vs painting its 40 pictures"},
                                 {"BM_HoverPreview", "BM_DecodeOnlyLMS", "the hover preview vs decoding its L, M and S"},
                                 {"BM_HoverPreview", "BM_PaintOnlyPreview", "the hover preview vs painting it"}});
}
