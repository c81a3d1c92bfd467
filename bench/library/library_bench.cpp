// The library engine's speed, each beside a baseline of the same run: decoding (on the path chosen
// at run time, and on every other path this CPU runs) against memcpy of the same output bytes and
// against an independent codec (libsquish, DXT3) decoding the same blocks; a page of 40 M portraits
// from a warm file; one save before the flush, into raw entries and into block entries (encoded).

#include <benchmark/benchmark.h>
#include <squish.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "library/block_decoder.h"
#include "library/block_decoder_paths.h"
#include "library/format.h"
#include "library/library_builder.h"
#include "library/library_reader.h"
#include "library/library_writer.h"
#include "ratio_reporter.h"

namespace {

using namespace kao::library;

constexpr int kSides[3] = {256, 128, 64};  // L, M, S

std::vector<uint8_t> RandomBlocks(int side)
{
    std::mt19937 rng(side);
    std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(side)));
    for (auto& b : blocks) b = static_cast<uint8_t>(rng());
    return blocks;
}

template <class Decode>
void DecodeGrid(benchmark::State& state, Decode decode)
{
    const int side = kSides[state.range(0)];
    const auto blocks = RandomBlocks(side);
    std::vector<uint8_t> grid(static_cast<std::size_t>(RawPayloadBytes(side)));
    for (auto _ : state) {
        decode(blocks.data(), side, grid.data());
        benchmark::DoNotOptimize(grid.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.size()));
}

// DecodeBlocks as the program calls it: on the path chosen at run time.
void BM_DecodeBlocks(benchmark::State& state) { DecodeGrid(state, DecodeBlocks); }

// One named path, registered in main() for each other path this CPU runs.
void DecodeBlocksOnPath(benchmark::State& state, DecodePath path)
{
    DecodeGrid(state, [path](const uint8_t* blocks, int side, uint8_t* grid) { DecodeBlocksOn(path, blocks, side, grid); });
}

void BM_MemcpyGrid(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    std::vector<uint8_t> from(static_cast<std::size_t>(RawPayloadBytes(side)), 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(to.size()));
}

void BM_SquishDxt3(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    const auto blocks = RandomBlocks(side);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(RawPayloadBytes(side)));
    // Block by block on one thread, as our decoder runs (the library's whole-image call may
    // spread over threads, which would measure thread start-up instead of decoding).
    const int n = side / 4;
    for (auto _ : state) {
        const uint8_t* block = blocks.data();
        for (int by = 0; by < n; ++by)
            for (int bx = 0; bx < n; ++bx, block += 16) {
                uint8_t pixels[64];
                squish::Decompress(pixels, block, squish::kDxt3);
                for (int row = 0; row < 4; ++row)
                    std::memcpy(rgba.data() + ((by * 4 + row) * side + bx * 4) * 4, pixels + row * 16, 16);
            }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
}

// A file of 40 M portraits, half of them block-compressed, as a page of the browser reads it.
struct PageFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kao-bench-page.v13";
    PageFile()
    {
        LibraryBuilder b;
        std::vector<uint8_t> picture(96 * 120 * 4);
        std::mt19937 rng(7);
        for (auto& p : picture) p = static_cast<uint8_t>(rng());
        for (int i = 0; i < 40; ++i) b.add(i % 2 ? BlockEntry(96, 120, picture) : RawEntry(96, 120, picture));
        if (!b.writeTo(path.string())) std::abort();
    }
    ~PageFile() { std::filesystem::remove(path); }
};

void BM_ReadPage40M(benchmark::State& state)
{
    static PageFile file;
    Library lib;
    PixelGrid grid;
    for (auto _ : state) {
        if (!lib.open(file.path.string())) state.SkipWithError("open failed");
        for (int cg = 0; cg < 40; ++cg) {
            if (!lib.read(cg, grid)) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(grid.pixels.data());
        }
    }
}

void BM_MemcpyPage40M(benchmark::State& state)
{
    std::vector<uint8_t> from(static_cast<std::size_t>(RawPayloadBytes(128)), 1), to(from.size());
    for (auto _ : state)
        for (int cg = 0; cg < 40; ++cg) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
}

// One save of the three sizes, without the flush to disk, into entries of one kind. The
// pictures are textured (a gradient under noise), the hardest kind for the block encoder: nearly
// every block takes its full search. A block entry never shows such a picture exactly, so every
// save encodes all three sizes again.
void SaveBeforeFlush(benchmark::State& state, uint16_t kind)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kao-bench-save-" + std::to_string(kind));
    std::filesystem::create_directories(dir);
    SetPaths paths;
    std::array<Picture, 3> pictures;
    std::mt19937 rng(11);
    for (int s = 0; s < 3; ++s) {
        const PortraitDims& d = kPortraitDims[s];
        std::vector<uint8_t> px(static_cast<std::size_t>(d.width) * d.height * 4);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                for (int c = 0; c < 4; ++c)
                    px[(static_cast<std::size_t>(y) * d.width + x) * 4 + c] =
                        static_cast<uint8_t>(std::clamp(x + y * (c + 1) / 2 + static_cast<int>(rng() % 49) - 24, 0, 255));
        pictures[s] = Picture{d.width, d.height, px};
        LibraryBuilder b;
        for (int i = 0; i < 8; ++i) b.add(kind == kBlockKind ? BlockEntry(d.width, d.height, px) : RawEntry(d.width, d.height, px));
        paths[s] = (dir / ("f" + std::to_string(s))).string();
        if (!b.writeTo(paths[s])) std::abort();
    }
    WriteOptions options;
    options.flush = false;
    for (auto _ : state)
        if (!WritePortraits(paths, 3, pictures, options)) state.SkipWithError("save failed");
    std::filesystem::remove_all(dir);
}

void BM_SaveBeforeFlush(benchmark::State& state) { SaveBeforeFlush(state, 0); }
// The same save into block-compressed entries: the three sizes encoded, alpha halves kept.
void BM_SaveBlockBeforeFlush(benchmark::State& state) { SaveBeforeFlush(state, kBlockKind); }

// memcpy of the bytes one save writes: the three raw payloads.
void BM_MemcpySaveBytes(benchmark::State& state)
{
    const std::size_t bytes = RawPayloadBytes(256) + RawPayloadBytes(128) + RawPayloadBytes(64);
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DecodeBlocks)->DenseRange(0, 2)->ArgName("size");
BENCHMARK(BM_MemcpyGrid)->DenseRange(0, 2)->ArgName("size");
BENCHMARK(BM_SquishDxt3)->DenseRange(0, 2)->ArgName("size");
BENCHMARK(BM_ReadPage40M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPage40M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBeforeFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBlockBeforeFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySaveBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    const std::string chosen = PathName(FastestPath());
    std::string features;
    std::vector<DecodePath> others;
    for (DecodePath path : kDecodePaths) {
        if (!PathSupported(path)) continue;
        if (path != DecodePath::Portable) features += (features.empty() ? "" : " ") + std::string(PathName(path));
        if (path != FastestPath()) others.push_back(path);
    }
    benchmark::AddCustomContext("decoder: CPU features found", features.empty() ? "none beyond the baseline" : features);
    benchmark::AddCustomContext("decoder: path chosen at run time", chosen);
    for (DecodePath path : others)
        benchmark::RegisterBenchmark(("BM_DecodeBlocksOn_" + std::string(PathName(path))).c_str(), DecodeBlocksOnPath, path)
            ->DenseRange(0, 2)
            ->ArgName("size");

    std::vector<kao::bench::Ratio> ratios;
    const char* names[3] = {"L", "M", "S"};
    for (int s = 0; s < 3; ++s) {
        const std::string arg = "size:" + std::to_string(s), size = names[s];
        ratios.push_back({"BM_DecodeBlocks/" + arg, "BM_MemcpyGrid/" + arg,
                          "decode " + size + ", " + chosen + " (chosen) vs memcpy of the same output bytes", kao::bench::Bar::AtMost(8)});
        ratios.push_back({"BM_DecodeBlocks/" + arg, "BM_SquishDxt3/" + arg,
                          "decode " + size + ", " + chosen + " (chosen) vs libsquish DXT3", kao::bench::Bar::FasterBy(4)});
        for (DecodePath path : others) {
            const std::string name = "BM_DecodeBlocksOn_" + std::string(PathName(path)) + "/" + arg;
            ratios.push_back({name, "BM_MemcpyGrid/" + arg, "decode " + size + ", " + PathName(path) + " vs memcpy"});
            ratios.push_back({name, "BM_SquishDxt3/" + arg, "decode " + size + ", " + PathName(path) + " vs libsquish DXT3"});
            ratios.push_back({"BM_DecodeBlocks/" + arg, name, "decode " + size + ", " + chosen + " (chosen) vs " + PathName(path)});
        }
    }
    ratios.push_back({"BM_ReadPage40M", "BM_MemcpyPage40M", "a page of 40 M portraits vs memcpy of their grids"});
    ratios.push_back({"BM_SaveBeforeFlush", "BM_MemcpySaveBytes", "one save before the flush vs memcpy of its payloads"});
    ratios.push_back({"BM_SaveBlockBeforeFlush", "BM_SaveBeforeFlush",
                      "one save into block entries before the flush vs the same save into raw entries", kao::bench::Bar::CpuAtMostMs(20)});
    ratios.push_back({"BM_SaveBlockBeforeFlush", "BM_MemcpySaveBytes", "one save into block entries before the flush vs memcpy of the raw payloads"});
    return kao::bench::RunWithRatios(argc, argv, std::move(ratios));
}
