// Preparing a batch of 100 pictures of 4000 x 3000 as the batch window does (each decoded whole
// in sRGB, framed, cut into its three portraits, its source view made, the set's entries read
// and the portraits after the write encoded where the entry is compressed), on every core,
// beside the same 100 pictures only decoded whole on every core.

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

#include "batch/batch_rows.h"
#include "batch/batch_sources.h"
#include "common/parallel_for.h"
#include "library/format.h"
#include "library_fixture.h"
#include "ratio_reporter.h"

using namespace Qt::StringLiterals;

namespace {

using namespace kao;

constexpr int kBatch = 100;
// Distinct pictures the batch cycles through: each is decoded from its file every time.
constexpr int kDistinct = 8;

// Artwork-like: a gradient, shapes, and the bench's astronaut at a place and scale of its own.
QImage Artwork(int variant)
{
    const QSize size(4000, 3000);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(60 + variant * 12, 110, 180));
    g.setColorAt(1, QColor(230, 190 - variant * 9, 140));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 250; ++i) {
        p.setBrush(QColor((i * 41 + variant) % 256, (i * 83) % 256, (i * 59) % 256));
        p.drawEllipse(QPoint((i * 881 + variant * 157) % size.width(), (i * 577) % size.height()), 25 + i % 80, 20 + i % 60);
    }
    const QImage face(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png"));
    const double scale = size.height() / 240.0 * (0.3 + 0.05 * variant);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(size.width() * (0.1 + 0.08 * variant), size.height() * 0.1), QSizeF(240, 240) * scale), face);
    return image;
}

struct Batch {
    QTemporaryDir pictures;
    library::testing::TempDir libraries;
    library::SetPaths set;
    std::vector<QString> files;
    std::vector<batch::Source> sources;
    Batch()
    {
        for (int i = 0; i < kDistinct; ++i) {
            files.push_back(pictures.filePath(u"art"_s + QString::number(i) + u".jpg"_s));
            if (!QImageWriter(files.back()).write(Artwork(i))) std::abort();
        }
        // Half the entries block-compressed, as the game's own sets mix them.
        std::vector<uint16_t> kinds(kBatch);
        for (int i = 0; i < kBatch; ++i) kinds[static_cast<std::size_t>(i)] = i % 2 ? library::kBlockKind : 0;
        set = library::testing::MakeSet(libraries, kinds);
        for (int i = 0; i < kBatch; ++i) {
            batch::Source s;
            s.path = files[static_cast<std::size_t>(i % kDistinct)];
            s.name = QString::number(i) + u".jpg"_s;
            s.cg = i;
            s.numbered = true;
            sources.push_back(s);
        }
    }
};

Batch& TheBatch()
{
    static Batch batch;
    return batch;
}

void BM_DecodeWhole100(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        ParallelFor(kBatch, DefaultWorkers(), [&](int i, int) {
            if (QImageReader(TheBatch().files[static_cast<std::size_t>(i % kDistinct)]).read().isNull()) failed = true;
        });
        if (failed) std::abort();
    }
}
BENCHMARK(BM_DecodeWhole100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);

void BM_BatchPrepare100(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<int> ready{0};
        batch::PrepareRows(TheBatch().sources, TheBatch().set, {}, DefaultWorkers(), [&](int, Result<batch::PreparedRow> row) {
            if (row && row->pictures.frames.face) ++ready;
        });
        if (ready != kBatch) std::abort();
    }
}
BENCHMARK(BM_BatchPrepare100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TheBatch();
    return kao::bench::RunWithRatios(argc, argv,
                                     {{"BM_BatchPrepare100", "BM_DecodeWhole100",
                                       "the batch window preparing 100 pictures of 4000x3000 / decoding them whole",
                                       kao::bench::Bar::CpuAtMostMs(60000)}});
}
