#include "library/block_decoder.h"

#include <cmath>
#include <cstring>
#include <random>
#include <squish.h>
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
    const uint8_t* p = grid.data() + (static_cast<std::size_t>(y) * side + x) * 4;
    return {p[0], p[1], p[2]};
}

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
            EXPECT_EQ(out[i * 4 + 3], 0) << c.name << ": fourth byte";
        }
    }
}

TEST(DecodeBlock, IndexBitsRunFromColumn0InLowBitsAndRow0First)
{
    // Row r puts entry 1 in column r only; every other pixel is entry 0.
    const auto out = DecodeOne(Block(0x0000, 0xFFFF, {0x01, 0x04, 0x10, 0x40}));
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
        for (int k = 0; k < n * n; ++k) {
            blocks[k * 16 + 8] = static_cast<uint8_t>(k);
            blocks[k * 16 + 9] = static_cast<uint8_t>(k >> 8);
        }
        std::vector<uint8_t> grid(static_cast<std::size_t>(side) * side * 4, 0xAA);
        DecodeBlocks(blocks.data(), side, grid.data());
        for (int k : {0, 1, n - 1, n, n * n - 1}) {
            const int bx = k % n, by = k / n;
            const Bgr want{kExpand5[k & 31], kExpand6[(k >> 5) & 63], kExpand5[(k >> 11) & 31]};
            EXPECT_EQ(PixelAt(grid, side, 4 * bx + 3, 4 * by + 3), want) << "side " << side << " block " << k;
            EXPECT_EQ(PixelAt(grid, side, 4 * bx, 4 * by), want) << "side " << side << " block " << k;
        }
        for (std::size_t i = 3; i < grid.size(); i += 4) ASSERT_EQ(grid[i], 0) << "side " << side;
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
