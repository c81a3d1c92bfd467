// The block encoder against an independent codec's best regular fit (libsquish's cluster fit,
// uniform channel weights), both judged through the game's own decoder (our DecodeBlocks), on
// real photographs cut to the three portrait sizes (bench/data/portraits, made by
// bench/data/make-portraits.py). Quality is printed first, as the mean PSNR per size of the
// decoded visible picture against the grid a raw save would store; then the speed of encoding
// one L grid (4,096 blocks) on one thread, as a ratio of the two in the same run.

#include <benchmark/benchmark.h>
#include <squish.h>

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/block_decoder.h"
#include "library/block_encoder.h"
#include "library/format.h"
#include "library/portrait_grid.h"
#include "picture/picture_io.h"
#include "ratio_reporter.h"

namespace {

using namespace Qt::StringLiterals;
using namespace kao;
using namespace kao::library;

struct Sample {
    std::string name;
    int width = 0, height = 0, side = 0;
    std::vector<uint8_t> grid;  // as a raw save stores it
};

// The corpus pictures of one size, as payload grids.
std::vector<Sample> LoadCorpus(PortraitSize size)
{
    static const char* const kSuffix[3] = {"_L.png", "_M.png", "_S.png"};
    const QDir dir(QStringLiteral(KAO_BENCH_PORTRAITS_DIR));
    std::vector<Sample> out;
    const QString pattern = u"*"_s + QString::fromLatin1(kSuffix[static_cast<int>(size)]);
    const auto files = dir.entryList({pattern}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        auto image = picture::LoadPicture(dir.filePath(file));
        if (!image) continue;
        const Picture picture = picture::PictureFromImage(*image);
        if (!CheckPictureSize(size, picture)) continue;
        const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
        out.push_back({file.toStdString(), d.width, d.height, d.side, MakePayloadGrid(size, picture)});
    }
    return out;
}

const std::vector<Sample>& Corpus(PortraitSize size)
{
    static const std::vector<Sample> corpus[3] = {LoadCorpus(PortraitSize::L), LoadCorpus(PortraitSize::M),
                                                  LoadCorpus(PortraitSize::S)};
    return corpus[static_cast<int>(size)];
}

// libsquish's cluster fit, block by block on one thread; only the colour halves are kept.
void SquishColourHalves(const Sample& s, uint8_t* blocks)
{
    const int n = s.side / 4;
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx, blocks += kBlockBytes) {
            uint8_t rgba[64];
            int mask = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int px = bx * 4 + x, py = by * 4 + y;
                    const uint8_t* p = s.grid.data() + (static_cast<std::size_t>(py) * s.side + px) * 4;
                    uint8_t* q = rgba + (y * 4 + x) * 4;
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
                    if (px < s.width && py < s.height) mask |= 1 << (y * 4 + x);
                }
            uint8_t block[16];
            // a block with nothing visible is fitted to its padding, as ours does
            squish::CompressMasked(rgba, mask ? mask : 0xFFFF, block, squish::kDxt3 | squish::kColourClusterFit,
                                   nullptr);  // uniform channel weights
            std::memcpy(blocks + 8, block + 8, 8);
        }
}

void OurColourHalves(const Sample& s, uint8_t* blocks)
{
    EncodeColourHalves(s.grid.data(), s.side, s.width, s.height, blocks);
}

// PSNR of the visible picture as the game decodes the blocks, against the grid that was encoded.
double DecodedPsnr(const Sample& s, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> decoded(s.grid.size());
    DecodeBlocks(blocks.data(), s.side, decoded.data());
    double squared = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = (static_cast<std::size_t>(y) * s.side + x) * 4 + c;
                const double d = static_cast<double>(decoded[at]) - s.grid[at];
                squared += d * d;
            }
    const double mse = squared / (3.0 * s.width * s.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

template <typename Encoder>
double MeanPsnr(PortraitSize size, Encoder encode)
{
    const auto& corpus = Corpus(size);
    double sum = 0;
    for (const Sample& s : corpus) {
        std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(s.side)), 0);
        encode(s, blocks.data());
        sum += DecodedPsnr(s, blocks);
    }
    return sum / static_cast<double>(corpus.size());
}

// Every L picture of the corpus once per iteration; the ratio is that of one L grid.
template <void (*Encode)(const Sample&, uint8_t*)>
void BM_EncodeLGrids(benchmark::State& state)
{
    const auto& corpus = Corpus(PortraitSize::L);
    std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(256)), 0);
    for (auto _ : state)
        for (const Sample& s : corpus) {
            Encode(s, blocks.data());
            benchmark::DoNotOptimize(blocks.data());
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK_TEMPLATE(BM_EncodeLGrids, OurColourHalves)->Name("BM_EncodeLGrid_Ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EncodeLGrids, SquishColourHalves)
    ->Name("BM_EncodeLGrid_SquishClusterFit")
    ->Unit(benchmark::kMillisecond);

void PrintQuality()
{
    std::printf("mean PSNR of the decoded picture (game's expansion) against the source grid, dB:\n");
    std::printf("  %-4s %8s %8s %8s %8s\n", "size", "pictures", "ours", "libsquish", "ours-sq");
    const char* const names[3] = {"L", "M", "S"};
    for (int s = 0; s < 3; ++s) {
        const auto size = static_cast<PortraitSize>(s);
        const double ours = MeanPsnr(size, OurColourHalves), squish = MeanPsnr(size, SquishColourHalves);
        std::printf("  %-4s %8zu %8.3f %9.3f %+8.3f  (target: ours at least libsquish's)\n", names[s],
                    Corpus(size).size(), ours, squish, ours - squish);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (Corpus(PortraitSize::L).empty()) {
        std::fprintf(stderr, "encoder_bench: no pictures in %s\n", KAO_BENCH_PORTRAITS_DIR);
        return 1;
    }
    PrintQuality();
    return kao::bench::RunWithRatios(
        argc, argv,
        {{"BM_EncodeLGrid_Ours", "BM_EncodeLGrid_SquishClusterFit",
          "encoding an L grid vs libsquish's cluster fit", kao::bench::Bar::FasterBy(10)}});
}
