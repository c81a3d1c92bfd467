// Showing a category and the hover preview on the demo installation, each as the median of
// repeated runs beside the pure decode time of the same portraits and the paint time of the
// same pictures, measured in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sstream>

#include "config/path_set.h"
#include "browser/browser_model.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "library/library_reader.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"
#include "tool/tool.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;

struct Demo {
    QTemporaryDir dir;
    config::PathSet paths;
    Demo()
    {
        std::ostringstream out, err;
        tool::Io io{out, err};
        if (tool::Run({"demo", dir.path().toStdString()}, io) != 0) std::abort();
        platform::SetProgramFolder(dir.path());
        paths = config::ResolvePathSet(Edition::Expansion);
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

constexpr int kRow = 0;  // 史实武将①: block-compressed entries in the demo

void BM_ShowCategory(benchmark::State& state)
{
    browser::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    browser::PortraitGrid grid;
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        model.showCategory(kRow);
        grid.setCells(model.cells());
        grid.render(&target);
    }
}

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
    browser::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    model.showCategory(kRow);
    browser::PortraitGrid grid;
    grid.setCells(model.cells());
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) grid.render(&target);
}

void BM_HoverPreview(benchmark::State& state)
{
    browser::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    model.showCategory(kRow);
    browser::PreviewWindow preview;
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        preview.setPortrait(model.readPortrait(7), browser::PreviewWindow::CgLabel(7, u"头像0007"_s));
        preview.render(&target);
    }
}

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
    browser::PortraitReader reader;
    browser::BrowserModel model(Edition::Expansion, TheDemo().paths, reader);
    model.showCategory(kRow);
    browser::PreviewWindow preview;
    preview.setPortrait(model.readPortrait(7), browser::PreviewWindow::CgLabel(7, u"头像0007"_s));
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) preview.render(&target);
}

#define MEDIAN(b) BENCHMARK(b)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true)
MEDIAN(BM_ShowCategory);
MEDIAN(BM_DecodeOnly40M);
MEDIAN(BM_PaintOnly40);
MEDIAN(BM_HoverPreview);
MEDIAN(BM_DecodeOnlyLMS);
MEDIAN(BM_PaintOnlyPreview);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheDemo();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ShowCategory", "BM_DecodeOnly40M", "showing a category vs decoding its 40 M portraits"},
                                 {"BM_ShowCategory", "BM_PaintOnly40", "showing a category vs painting its 40 pictures"},
                                 {"BM_HoverPreview", "BM_DecodeOnlyLMS", "the hover preview vs decoding its L, M and S"},
                                 {"BM_HoverPreview", "BM_PaintOnlyPreview", "the hover preview vs painting it"}});
}
