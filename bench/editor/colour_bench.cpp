// One colour adjustment of the L picture (240 x 240 = 57,600 pixels), tinted and grey, against a
// plain copy of the same pixels, and the tint against scaling each channel of each pixel on its
// own, as the editor did before it tinted by tables. Bars: a tint of L in 0.3 ms of CPU time, a
// grey one in 2 ms.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>

#include "editor/colour_adjust.h"
#include "ratio_reporter.h"

namespace {

// A portrait-like L picture: every channel value occurs, so no branch is always taken.
QImage LPicture()
{
    QImage image(240, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5 + x * 3) & 255, (x * y) & 255));
    return image;
}

void SetPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * 240 * 240); }

void BM_CopyL(benchmark::State& state)
{
    const QImage source = LPicture();
    QImage copy(source.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(copy.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
        benchmark::DoNotOptimize(copy.bits());
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}
BENCHMARK(BM_CopyL);

void BM_TintL(benchmark::State& state)
{
    const QImage source = LPicture();
    for (auto _ : state) {
        QImage out = kao::editor::AdjustColours(source, {1.5f, 0.7f, 1.2f}, false);
        benchmark::DoNotOptimize(out.constBits());
    }
    SetPixels(state);
}
BENCHMARK(BM_TintL)->Unit(benchmark::kMicrosecond);

// The same tint with three roundings per pixel.
void BM_TintLPerPixel(benchmark::State& state)
{
    const QImage source = LPicture();
    const kao::editor::ChannelFactors f{1.5f, 0.7f, 1.2f};
    for (auto _ : state) {
        QImage out(source.size(), QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                dst[x] = qRgb(kao::editor::ScaleChannel(static_cast<uint8_t>(qRed(src[x])), f.red),
                              kao::editor::ScaleChannel(static_cast<uint8_t>(qGreen(src[x])), f.green),
                              kao::editor::ScaleChannel(static_cast<uint8_t>(qBlue(src[x])), f.blue));
        }
        benchmark::DoNotOptimize(out.constBits());
    }
    SetPixels(state);
}
BENCHMARK(BM_TintLPerPixel)->Unit(benchmark::kMicrosecond);

void BM_GreyL(benchmark::State& state)
{
    const QImage source = LPicture();
    for (auto _ : state) {
        QImage out = kao::editor::AdjustColours(source, {}, true);
        benchmark::DoNotOptimize(out.constBits());
    }
    SetPixels(state);
}
BENCHMARK(BM_GreyL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return kao::bench::RunWithRatios(argc, argv, {
        {"BM_TintL", "BM_TintLPerPixel", "tinting L by tables vs scaling each channel of each pixel", kao::bench::Bar::CpuAtMostMs(0.3)},
        {"BM_TintL", "BM_CopyL", "tinting L vs copying its pixels"},
        {"BM_GreyL", "BM_CopyL", "greying L vs copying its pixels", kao::bench::Bar::CpuAtMostMs(2)},
    });
}
