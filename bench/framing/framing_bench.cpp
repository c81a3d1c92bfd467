// Framing a 24 megapixel JPEG (decoded scaled, the face found, the frames composed) beside a
// plain whole decode of the same file; and preparing 100 pictures of 4000 x 3000 on every core
// (decoded whole, in sRGB, framed, the three portraits cut) beside the same 100 decoded whole.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "common/parallel_for.h"
#include "framing/prepare.h"
#include "picture/picture_io.h"
#include "ratio_reporter.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;

// With 8 distinct files cycled by index modulo 8, 100 pictures means 8 × 12 + 4: files 0 to 3 are
// read 13 times in a batch and files 4 to 7 are read 12 times.
constexpr int kBatch = 100;
// Distinct photographs the batch cycles through: each is decoded from its file every time.
constexpr int kDistinct = 8;

// A photograph-like picture: gradients and shapes, with a face pasted at a place and scale.
QImage Photograph(QSize size, int variant)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(70 + variant * 10, 120, 190));
    g.setColorAt(1, QColor(240, 200 - variant * 10, 150));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres are taken modulo the picture size so they fall inside it, while half-axes run from
    // 20 to 109 and 15 to 84, so shapes may spill over the edges; nothing is random, so every run
    // writes the same files.
    for (int i = 0; i < 300; ++i) {
        p.setBrush(QColor((i * 37 + variant) % 256, (i * 91) % 256, (i * 53) % 256));
        p.drawEllipse(QPoint((i * 977 + variant * 131) % size.width(), (i * 613) % size.height()), 20 + i % 90, 15 + i % 70);
    }
    const QImage face(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png"));
    // The 240 × 240 square is scaled by height and variant: the 6000 × 4000 file (variant 2) gets
    // 4000 / 240 × 0.4 ≈ 6.67, a 1600 px square at (1560, 400).
    const double scale = size.height() / 240.0 * (0.3 + 0.05 * variant);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(size.width() * (0.1 + 0.08 * variant), size.height() * 0.1), QSizeF(240, 240) * scale), face);
    return image;
}

// The temporary directory owns every generated file; as a function-local static it lives until the
// program exits.
struct Files {
    QTemporaryDir dir;
    QString large;
    std::vector<QString> batch;
    Files()
    {
        large = dir.path() + u"/large.jpg"_s;
        // A failed write aborts at once, so no benchmark ever times reading a missing file.
        if (!QImageWriter(large).write(Photograph({6000, 4000}, 2))) std::abort();
        for (int i = 0; i < kDistinct; ++i) {
            batch.push_back(dir.path() + u"/batch"_s + QString::number(i) + u".jpg"_s);
            if (!QImageWriter(batch.back()).write(Photograph({4000, 3000}, i))) std::abort();
        }
    }
};

// Built on the first call only, under C++'s thread-safe static initialization; main calls it
// before any benchmark, so generating the files is never timed and ParallelFor workers only read
// the paths.
Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_DecodeWhole24Mp(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image = QImageReader(TheFiles().large).read();
        if (image.isNull()) std::abort();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodeWhole24Mp)->Unit(benchmark::kMillisecond);

void BM_Frame24Mp(benchmark::State& state)
{
    for (auto _ : state) {
        auto framed = framing::FramePictureFile(TheFiles().large);
        // A picture with no face found aborts the run, so a broken portrait asset or detector
        // cannot pass as a fast frame.
        if (!framed || !framed->frames.face) std::abort();
        benchmark::DoNotOptimize(framed->frames.frames[0]);
    }
}
BENCHMARK(BM_Frame24Mp)->Unit(benchmark::kMillisecond);

// Each of the kBatch indices is handed to the work on DefaultWorkers() threads; the second
// callback argument is ignored.
template <typename Work>
void OverTheBatch(Work work)
{
    // Atomic because workers may set it at the same time; it is read only after ParallelFor has
    // returned, and a single failure anywhere aborts.
    std::atomic<bool> failed{false};
    ParallelFor(kBatch, DefaultWorkers(), [&](int i, int) {
        if (!work(TheFiles().batch[static_cast<std::size_t>(i % kDistinct)])) failed = true;
    });
    if (failed) std::abort();
}

void BM_DecodeWhole100(benchmark::State& state)
{
    for (auto _ : state) OverTheBatch([](const QString& path) { return !QImageReader(path).read().isNull(); });
}
// One batch per round, timed by wall clock, while the CPU figure counts every thread of the
// process.
BENCHMARK(BM_DecodeWhole100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);

void BM_Prepare100(benchmark::State& state)
{
    for (auto _ : state)
        OverTheBatch([](const QString& path) {
            auto prepared = framing::PreparePicture(path);
            return prepared && prepared->faceFound();
        });
}
BENCHMARK(BM_Prepare100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Generates the nine JPEGs before any timing starts.
    TheFiles();
    // Each entry names a subject, its baseline, a label and a bar; the bars here cap the subject's
    // least round at 1000 ms and 60000 ms.
    return kao::bench::RunWithRatios(argc, argv,
                                     {{"BM_Frame24Mp", "BM_DecodeWhole24Mp", "framing a 24 MP JPEG (scaled decode, face, frames) / a whole decode",
                                       kao::bench::Bar::CpuAtMostMs(1000)},
                                      {"BM_Prepare100", "BM_DecodeWhole100", "preparing 100 pictures of 4000x3000 / decoding them whole",
                                       kao::bench::Bar::CpuAtMostMs(60000)}});
}
