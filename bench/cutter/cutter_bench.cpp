// The cutting window on a 2000 x 2000 photograph: one step of the zoom slider with the viewport
// drawn, opening the file, and a cut, each beside a plain copy of a picture of the same size
// measured in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdlib>

#include "cutter/cutter_model.h"
#include "cutter/cutting_window.h"
#include "cutter/imaging.h"
#include "editor/slot_target.h"
#include "platform/program_folder.h"
#include "ratio_reporter.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;
using namespace kao::cutter;

constexpr int kSide = 2000;

// Smooth gradients with detail on top, written as a JPEG as a camera would.
QImage Photograph()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, kSide, kSide);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(240, 200, 150));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256));
        p.drawEllipse(QPoint((i * 977) % kSide, (i * 613) % kSide), 20 + i % 60, 15 + i % 45);
    }
    return image;
}

struct Fixture {
    QTemporaryDir dir;
    QString photo, other;
    ImagingToken token = 0;
    Fixture()
    {
        platform::SetProgramFolder(dir.path());
        const QImage image = Photograph();
        photo = dir.path() + u"/photo.jpg"_s;
        other = dir.path() + u"/other.jpg"_s;
        if (!QImageWriter(photo).write(image) || !QImageWriter(other).write(image.mirrored(true, false))) std::abort();
        Result<ImagingToken> t = StartImaging();
        if (!t) std::abort();
        token = *t;
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

struct NoEditor : editor::SlotTarget {
    editor::SlotPictures pictures;
    const editor::SlotPictures& slotPictures() const override { return pictures; }
    void SetSlotPicture(int, const QImage&) override {}
};

// The window on the photograph, and what the screen gets of its viewport.
struct Window {
    NoEditor editor;
    CuttingWindow* w = nullptr;
    QImage screen;
    explicit Window(benchmark::State& state)
    {
        if (!OpenCuttingWindow(TheFixture().photo, editor)) state.SkipWithError("open");
        w = OpenedCuttingWindow();
        screen = QImage(w->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Window()
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Draw()
    {
        w->viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

// One step of the slider back and forth at the position given (1000: zoom 1), the viewport
// drawn after each.
void BM_ZoomStep(benchmark::State& state)
{
    Window window(state);
    const int position = static_cast<int>(state.range(0));
    window.w->zoomSlider()->setValue(position);
    bool up = false;
    for (auto _ : state) {
        up = !up;
        window.w->zoomSlider()->setValue(up ? position - 1 : position);
        window.Draw();
    }
}

// Opening a file at zoom 1: decoding it and drawing the viewport.
void BM_OpenPicture(benchmark::State& state)
{
    Window window(state);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        (void)window.w->LoadPicToPicbox(other ? TheFixture().other : TheFixture().photo, 1.0f);
        window.Draw();
    }
}

void BM_CopyBaseline2000(benchmark::State& state)
{
    const QImage image = Photograph();
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// A manual rectangle of 480 x 480 picture pixels cut into the 240 x 240 preview.
void BM_Cut(benchmark::State& state)
{
    CutterModel model(Qt::white);
    (void)model.LoadPicToPicbox(TheFixture().photo, 1.0f);
    model.SelectMode(SelectionMode::Manual);
    model.CanvasMouseDown(700 * 15, 500 * 15);
    model.CanvasMouseMove(1181 * 15, 981 * 15, true);
    for (auto _ : state) {
        model.Cut();
        benchmark::DoNotOptimize(model.preview(0).constBits());
    }
    if (model.lastCutSource() != QRect(700, 500, 480, 480)) state.SkipWithError("unexpected cut");
}

void BM_CopyBaseline240(benchmark::State& state)
{
    const QImage image = Photograph().copy(0, 0, 240, 240);
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// Qt spreads conversions and scaling of large pictures over threads: the CPU time is the process's.
#define ROUNDS(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
ROUNDS(BM_ZoomStep)->Arg(1000)->Arg(2000)->Arg(10000);
ROUNDS(BM_OpenPicture);
ROUNDS(BM_CopyBaseline2000);
ROUNDS(BM_Cut);
ROUNDS(BM_CopyBaseline240);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheFixture();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ZoomStep/1000", "BM_CopyBaseline2000", "a zoom step at 1 vs copying the 2000 x 2000 picture"},
                                 {"BM_ZoomStep/2000", "BM_CopyBaseline2000", "a zoom step at 2 vs the copy"},
                                 {"BM_ZoomStep/10000", "BM_CopyBaseline2000", "a zoom step at 10 (20000 x 20000 canvas) vs the copy"},
                                 {"BM_OpenPicture", "BM_CopyBaseline2000", "opening the JPEG vs copying the picture"},
                                 {"BM_Cut", "BM_CopyBaseline240", "a 480 -> 240 cut vs copying a 240 x 240 picture"}});
}
