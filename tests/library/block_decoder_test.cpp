/*
 * Checks how the colour half of 16-byte blocks decodes into a grid of four bytes per pixel: blue,
 * green, red, then a zero byte. Bytes 8 to 11 hold two little-endian 5-6-5 colours, and bytes 12
 * to 15 hold one row each of two-bit palette indices. Channels expand through the kExpand5 and
 * kExpand6 tables rather than by bit replication, and the palette interpolates thirds between the
 * two colours whichever is larger. Blocks lie in raster order, each vector path this CPU supports
 * must match the portable loop byte for byte, and libsquish's DXT3 decode serves as an outside
 * check within a few levels.
 */
#include "library/block_decoder.h"

#include "library/block_decoder_paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <squish.h>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kao::library {
namespace {

struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

Bgr PixelAt(const std::vector<uint8_t>& grid, int side, int x, int y)
{
    // Pixel (x, y) starts at byte (y * side + x) * 4; the fourth byte is not read here.
    const uint8_t* p = grid.data() + (static_cast<std::size_t>(y) * side + x) * 4;
    return {p[0], p[1], p[2]};
}

// Builds a block with a zero first half, colour 0 in bytes 8 and 9 and colour 1 in bytes 10 and
// 11, low byte first, and one index byte per pixel row.
std::array<uint8_t, 16> Block(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    std::array<uint8_t, 16> b{};
    b[8] = static_cast<uint8_t>(c0), b[9] = static_cast<uint8_t>(c0 >> 8);
    b[10] = static_cast<uint8_t>(c1), b[11] = static_cast<uint8_t>(c1 >> 8);
    for (int r = 0; r < 4; ++r) b[12 + r] = rows[r];
    return b;
}

std::vector<uint8_t> DecodeOne(const std::array<uint8_t, 16>& block)
{
    // Filled with 0xAA beforehand so any byte the decoder leaves alone stands out.
    std::vector<uint8_t> out(4 * 4 * 4, 0xAA);
    DecodeBlock(block.data(), out.data(), 16);
    return out;
}

TEST(ChannelExpansion, MatchesTheGameFactorsRoundedToNearest)
{
    for (int v = 0; v < 32; ++v) EXPECT_EQ(kExpand5[v], std::lround(v * 8.22)) << "5-bit " << v;
    for (int v = 0; v < 64; ++v) EXPECT_EQ(kExpand6[v], std::lround(v * 4.047)) << "6-bit " << v;
    // Values that tell these factors from bit replication.
    const std::pair<int, int> redBlue[] = {{3, 25}, {7, 58}, {20, 164}, {25, 206}, {31, 255}};
    for (auto [v, want] : redBlue) EXPECT_EQ(kExpand5[v], want) << v;
    const std::pair<int, int> green[] = {{11, 45}, {15, 61}, {48, 194}, {53, 214}, {63, 255}};
    for (auto [v, want] : green) EXPECT_EQ(kExpand6[v], want) << v;
}

TEST(DecodeBlock, RedToBlueGivesFourInterpolatedColumns)
{
    // Each index byte 0xE4 is 11 10 01 00 in binary, so columns 0 to 3 take entries 0 to 3: red,
    // blue, then two-thirds red with one-third blue, and the reverse.
    const auto out = DecodeOne(Block(0xF800, 0x001F, {0xE4, 0xE4, 0xE4, 0xE4}));
    const Bgr want[4] = {{0, 0, 255}, {255, 0, 0}, {85, 0, 170}, {170, 0, 85}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(out, 4, x, y), want[x]) << x << "," << y;
}

TEST(DecodeBlock, PaletteCases)
{
    struct Case {
        const char* name;
        uint16_t c0, c1;
        uint8_t index;  // every pixel takes this entry
        Bgr want;
    };
    // 0x7BEF has fields 15, 31 and 15, and kExpand5[15] = round(123.3) = 123 while kExpand6[31] =
    // round(125.5) = 125; 0x00FF has blue 31, giving 255, and green 7, giving round(28.3) = 28.
    const Case cases[] = {
        {"equal colours give four equal entries (entry 3)", 0x7BEF, 0x7BEF, 0xFF, {123, 125, 123}},
        {"colour 0 below colour 1 still interpolates (entry 2)", 0x0000, 0xFFFF, 0xAA, {85, 85, 85}},
        {"colour 0 below colour 1 still interpolates (entry 3)", 0x0000, 0xFFFF, 0xFF, {170, 170, 170}},
        {"a value below 256 is a full 16-bit colour", 0x00FF, 0x0000, 0x00, {255, 28, 0}},
        {"zero colours and indices give black", 0x0000, 0x0000, 0x00, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto out = DecodeOne(Block(c.c0, c.c1, {c.index, c.index, c.index, c.index}));
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(PixelAt(out, 4, i % 4, i / 4), c.want) << c.name;
            // The fourth byte of every pixel must be written as zero, not left at 0xAA.
            EXPECT_EQ(out[i * 4 + 3], 0) << c.name << ": fourth byte";
        }
    }
}

TEST(DecodeBlock, IndexBitsRunFromColumn0InLowBitsAndRow0First)
{
    // Row r puts entry 1 in column r only; every other pixel is entry 0.
    const auto out = DecodeOne(Block(0x0000, 0xFFFF, {0x01, 0x04, 0x10, 0x40}));
    // Colour 0 is black and colour 1 white, so only the diagonal reads green 255: the bytes 0x01,
    // 0x04, 0x10 and 0x40 set the two-bit field of column r in row r.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(out, 4, x, y).g, x == y ? 255 : 0) << x << "," << y;
}

TEST(DecodeBlocks, BlocksLieInRasterOrderForEverySide)
{
    for (int side : {64, 128, 256}) {
        const int n = side / 4;
        // Block k has colour 0 = k (its low bits) and index 0 everywhere.
        std::vector<uint8_t> blocks(static_cast<std::size_t>(n) * n * 16, 0);
        // Block k's colour 0 is k, with colour 1 and every index zero, so the whole block shows k
        // split into its blue, green and red fields; at side 256, k reaches 4095 and its red field
        // only 1.
        for (int k = 0; k < n * n; ++k) {
            blocks[k * 16 + 8] = static_cast<uint8_t>(k);
            blocks[k * 16 + 9] = static_cast<uint8_t>(k >> 8);
        }
        std::vector<uint8_t> grid(static_cast<std::size_t>(side) * side * 4, 0xAA);
        DecodeBlocks(blocks.data(), side, grid.data());
        // Checks the first block, the second, the end of the first row, the start of the second
        // and the last, each at its top-left and bottom-right pixel.
        for (int k : {0, 1, n - 1, n, n * n - 1}) {
            const int bx = k % n, by = k / n;
            const Bgr want{kExpand5[k & 31], kExpand6[(k >> 5) & 63], kExpand5[(k >> 11) & 31]};
            EXPECT_EQ(PixelAt(grid, side, 4 * bx + 3, 4 * by + 3), want) << "side " << side << " block " << k;
            EXPECT_EQ(PixelAt(grid, side, 4 * bx, 4 * by), want) << "side " << side << " block " << k;
        }
        for (std::size_t i = 3; i < grid.size(); i += 4) ASSERT_EQ(grid[i], 0) << "side " << side;
    }
}

// Textures for holding the vector paths to the portable loop, each with its name.
struct Texture {
    const char* name;
    // `make` gives the block bytes for a grid of `side` x `side` pixels.
    std::vector<uint8_t> (*make)(int side);
};

void PutBlock(std::vector<uint8_t>& blocks, int k, uint16_t c0, uint16_t c1)
{
    uint8_t* b = blocks.data() + static_cast<std::size_t>(k) * 16;
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(k * 37 + i);  // alpha half: never read
    b[8] = static_cast<uint8_t>(c0), b[9] = static_cast<uint8_t>(c0 >> 8);
    b[10] = static_cast<uint8_t>(c1), b[11] = static_cast<uint8_t>(c1 >> 8);
    for (int r = 0; r < 4; ++r) b[12 + r] = static_cast<uint8_t>(k + 64 * r);  // all 256 bytes in every row
}

// Side 36 gives 9 x 9 = 81 blocks.
std::size_t BlockCount(int side) { return static_cast<std::size_t>(side / 4) * (side / 4); }

const Texture kTextures[] = {
    {"random bytes",
     [](int side) {
         // Seeded with the side, so each size gets its own but repeatable bytes.
         std::mt19937 rng(side);
         std::vector<uint8_t> blocks(BlockCount(side) * 16);
         for (auto& b : blocks) b = static_cast<uint8_t>(rng());
         return blocks;
     }},
    // An L texture meets every pair of green fields and every pair of red and of blue fields, so
    // every expansion and every interpolation; block 0 is 0x0000 twice, the last 0xFFFF twice.
    {"every pair of endpoint fields",
     [](int side) {
         std::vector<uint8_t> blocks(BlockCount(side) * 16);
         for (int k = 0; k < static_cast<int>(BlockCount(side)); ++k) {
             // At side 256, the 4096 blocks take every (g0, g1) green pair once and every pair of
             // 5-bit values four times, with the two values crossing from red to blue between the
             // colours; block 4095 has every field at its top.
             const int g0 = (k >> 6) & 63, g1 = k & 63, r0 = (k >> 5) & 31, r1 = k & 31;
             PutBlock(blocks, k, static_cast<uint16_t>(r0 << 11 | g0 << 5 | r1), static_cast<uint16_t>(r1 << 11 | g1 << 5 | r0));
         }
         return blocks;
     }},
    {"equal and extreme endpoints",
     [](int side) {
         const std::pair<uint16_t, uint16_t> pairs[] = {{0x0000, 0xFFFF}, {0xFFFF, 0x0000}, {0xFFFF, 0xFFFF},
                                                        {0x0000, 0x0000}, {0x7BEF, 0x7BEF}, {0xF800, 0xF800},
                                                        {0x07E0, 0x001F}, {0x8410, 0x8410}, {0x001F, 0xF800}};
         std::vector<uint8_t> blocks(BlockCount(side) * 16);
         for (int k = 0; k < static_cast<int>(BlockCount(side)); ++k) {
             const auto [c0, c1] = pairs[k % std::size(pairs)];
             PutBlock(blocks, k, c0, c1);
         }
         return blocks;
     }},
};

// Every vector path this CPU runs, and DecodeBlocks as it dispatches here, gives the portable loop's
// bytes for every side (36 is no portrait side: its blocks past the last whole step go one by one),
// and writes nothing outside the grid.
TEST(DecodeBlocks, VectorPathsGiveThePortableBytes)
{
    std::vector<std::pair<std::string, std::function<void(const uint8_t*, int, uint8_t*)>>> runs;
    for (DecodePath path : kDecodePaths)
        if (path != DecodePath::Portable && PathSupported(path))
            runs.emplace_back(PathName(path), [path](const uint8_t* b, int s, uint8_t* g) { DecodeBlocksOn(path, b, s, g); });
    // Without any vector path there is nothing to compare, so the test is skipped rather than
    // passed.
    if (runs.empty()) GTEST_SKIP() << "this CPU runs only the portable path";
    // DecodeBlocks itself is run too, labelled with the path FastestPath names.
    runs.emplace_back(std::string("DecodeBlocks (") + PathName(FastestPath()) + ")", DecodeBlocks);

    for (int side : {64, 128, 256, 36})
        for (const Texture& texture : kTextures) {
            const auto blocks = texture.make(side);
            const std::size_t gridBytes = static_cast<std::size_t>(side) * side * 4;
            // One block row is side pixels x 4 rows x 4 bytes, so 1024 bytes at side 64, left as
            // 0xAA before and after the grid to catch stray writes.
            const std::size_t guard = static_cast<std::size_t>(side) * 4 * 4;  // a block row each side
            std::vector<uint8_t> want(gridBytes, 0xAA);
            DecodeBlocksPortable(blocks.data(), side, want.data());
            for (const auto& [name, run] : runs) {
                std::vector<uint8_t> got(gridBytes + 2 * guard, 0xAA);
                run(blocks.data(), side, got.data() + guard);
                const auto mismatch = std::mismatch(want.begin(), want.end(), got.begin() + guard);
                if (mismatch.first != want.end()) {
                    // `at` is a byte offset: at / 4 is the pixel, split into column and row by
                    // side, and at % 4 is the channel.
                    const std::size_t at = static_cast<std::size_t>(mismatch.first - want.begin());
                    ADD_FAILURE() << name << ", side " << side << ", " << texture.name << ": first difference at pixel ("
                                  << at / 4 % side << ", " << at / 4 / side << ") byte " << at % 4 << ": "
                                  << int(*mismatch.second) << " instead of " << int(*mismatch.first);
                }
                for (std::size_t i = 0; i < guard; ++i) {
                    ASSERT_EQ(got[i], 0xAA) << name << ", side " << side << ": wrote before the grid";
                    ASSERT_EQ(got[guard + gridBytes + i], 0xAA) << name << ", side " << side << ": wrote past the grid";
                }
            }
        }
}

// An independent codec reads the same blocks with bit replication instead of the game's factors:
// the layouts agree when every pixel is within a few levels of it.
TEST(DecodeBlock, AgreesWithAnIndependentCodecUpToTheExpansion)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 2000; ++trial) {
        std::array<uint8_t, 16> block{};
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        const auto ours = DecodeOne(block);
        uint8_t rgba[64];
        // libsquish writes red, green, blue, alpha, so its bytes 2 and 0 are compared with our
        // bytes 0 and 2. The tolerance of 3 covers the expansion difference: 5-bit 20 is 164 here
        // and 165 by replication.
        squish::Decompress(rgba, block.data(), squish::kDxt3);
        for (int i = 0; i < 16; ++i) {
            ASSERT_NEAR(ours[i * 4 + 0], rgba[i * 4 + 2], 3) << "blue, trial " << trial << " pixel " << i;
            ASSERT_NEAR(ours[i * 4 + 1], rgba[i * 4 + 1], 3) << "green, trial " << trial << " pixel " << i;
            ASSERT_NEAR(ours[i * 4 + 2], rgba[i * 4 + 0], 3) << "red, trial " << trial << " pixel " << i;
        }
    }
}

}  // namespace
}  // namespace kao::library
