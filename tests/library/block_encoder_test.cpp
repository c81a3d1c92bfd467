#include "library/block_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <squish.h>
#include <vector>

#include <gtest/gtest.h>

#include "library/block_decoder.h"

namespace kao::library {
namespace {

struct Bgr {
    int b, g, r;
};

// A side x side grid (blue, green, red, x) from a function of the pixel position.
std::vector<uint8_t> Grid(int side, const std::function<Bgr(int x, int y)>& at)
{
    std::vector<uint8_t> grid(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Bgr c = at(x, y);
            uint8_t* p = grid.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.r);
            p[3] = 0x5A;
        }
    return grid;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks, int side)
{
    std::vector<uint8_t> grid(static_cast<std::size_t>(side) * side * 4);
    DecodeBlocks(blocks.data(), side, grid.data());
    return grid;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& grid, int side)
{
    std::vector<uint8_t> blocks(static_cast<std::size_t>(side / 4) * (side / 4) * 16, 0);
    EncodeColourHalves(grid.data(), side, blocks.data());
    return blocks;
}

struct Error {
    int largest = 0;     // per channel
    double squared = 0;  // summed over the three channels
};

Error Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Error e;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = a[i] - b[i];
        e.largest = std::max(e.largest, std::abs(d));
        e.squared += d * d;
    }
    return e;
}

Bgr RandomColour(std::mt19937& rng)
{
    return {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
}

// Blocks of every kind in turn: flat, edges both ways round, a gradient, noise.
int KindAt(int x, int y) { return (x / 4 + y / 4) % 5; }
std::vector<uint8_t> MixedGrid(int side, std::mt19937& rng)
{
    return Grid(side, [&](int x, int y) {
        switch (KindAt(x, y)) {
        case 0: return Bgr{90, 90, 90};
        case 1: return x % 4 < 2 ? Bgr{255, 255, 255} : Bgr{0, 0, 0};
        case 2: return x % 4 < 2 ? Bgr{0, 0, 0} : Bgr{255, 255, 255};
        case 3: return Bgr{x * 4, 10 + x * 3, 200 - x * 2};
        default: return RandomColour(rng);
        }
    });
}

// Colour 0 above colour 1 wherever they differ (index 0 throughout where they do not), and
// every block but noise reads close to its picture: the indices follow the stored order.
void ExpectLargerColourFirst(const std::vector<uint8_t>& blocks, const std::vector<uint8_t>& grid, int side)
{
    for (std::size_t k = 0; k < blocks.size() / 16; ++k) {
        const uint8_t* b = blocks.data() + k * 16;
        const int c0 = b[8] | b[9] << 8, c1 = b[10] | b[11] << 8;
        if (c0 == c1)
            EXPECT_TRUE(b[12] == 0 && b[13] == 0 && b[14] == 0 && b[15] == 0) << "block " << k << ": equal colours";
        else
            EXPECT_GT(c0, c1) << "block " << k;
    }
    const auto decoded = Decode(blocks, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3 && KindAt(x, y) != 4; ++c) {
                const std::size_t at = (static_cast<std::size_t>(y) * side + x) * 4 + c;
                ASSERT_LE(std::abs(decoded[at] - grid[at]), 8) << x << "," << y << " kind " << KindAt(x, y);
            }
}

// Blocks that a fault of the fit shows in: channels swapped, index bits misplaced, endpoints
// that miss their colours.
TEST(EncodeColourHalves, HardBlocksComeBackWithinTheirBounds)
{
    std::mt19937 rng(11);
    std::vector<Bgr> noise(16);
    for (Bgr& c : noise) c = RandomColour(rng);
    struct Case {
        const char* name;
        std::function<Bgr(int, int)> at;
        int largest;     // per channel, at most
        double rms;      // at most
    };
    const Case cases[] = {
        // both colours near an endpoint: within half a 5-bit step
        {"two-colour edge", [](int x, int) { return x < 2 ? Bgr{40, 60, 200} : Bgr{230, 210, 30}; }, 5, 3},
        {"diagonal edge", [](int x, int y) { return x > y ? Bgr{10, 10, 10} : Bgr{200, 180, 250}; }, 5, 3},
        // sixteen steps of skin shading onto four entries
        {"gradient", [](int x, int y) { return Bgr{60 + 2 * (x + 4 * y), 90 + 2 * (x + 4 * y), 140 + 3 * (x + 4 * y)}; },
         10, 5},
        {"noise", [&](int x, int y) { return noise[y * 4 + x]; }, 255, 80},
    };
    for (const Case& c : cases) {
        const auto grid = Grid(4, c.at);
        const Error e = Compare(Decode(Encode(grid, 4), 4), grid);
        EXPECT_LE(e.largest, c.largest) << c.name;
        EXPECT_LE(std::sqrt(e.squared / 48), c.rms) << c.name;
    }
}

// A flat area comes back exactly wherever some pair of endpoints shows its colour, and within one
// level elsewhere; what the decoder can show is found from the decoder itself.
TEST(EncodeColourHalves, FlatColoursComeBackExactlyWhereTheDecoderCanShowThem)
{
    const int shift[3] = {0, 5, 11}, top[3] = {31, 63, 31};  // blue, green, red fields
    for (int ch = 0; ch < 3; ++ch) {
        bool showable[256] = {};
        for (int a = 0; a <= top[ch]; ++a)
            for (int b = 0; b <= top[ch]; ++b) {
                std::vector<uint8_t> block(16, 0);
                block[8] = static_cast<uint8_t>(a << shift[ch]), block[9] = static_cast<uint8_t>(a << shift[ch] >> 8);
                block[10] = static_cast<uint8_t>(b << shift[ch]), block[11] = static_cast<uint8_t>(b << shift[ch] >> 8);
                for (int i = 12; i < 16; ++i) block[i] = 0xE4;  // every entry
                const auto shown = Decode(block, 4);
                for (int e = 0; e < 4; ++e) showable[shown[e * 4 + ch]] = true;
            }
        for (int v = 0; v < 256; ++v) {
            // the other channels at 0, which every pair of zero fields shows
            const auto grid = Grid(4, [&](int, int) { return Bgr{ch == 0 ? v : 0, ch == 1 ? v : 0, ch == 2 ? v : 0}; });
            const Error e = Compare(Decode(Encode(grid, 4), 4), grid);
            EXPECT_LE(e.largest, showable[v] ? 0 : 1) << "channel " << ch << " value " << v;
        }
    }
}

// libsquish's cluster fit of one 4 x 4 grid, read through our decoder.
std::vector<uint8_t> ClusterFit(const std::vector<uint8_t>& grid)
{
    uint8_t rgba[64];
    for (int i = 0; i < 16; ++i) {
        rgba[i * 4] = grid[i * 4 + 2], rgba[i * 4 + 1] = grid[i * 4 + 1], rgba[i * 4 + 2] = grid[i * 4];
        rgba[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> block(16);
    squish::Compress(rgba, block.data(), squish::kDxt3 | squish::kColourClusterFit, nullptr);
    return Decode(block, 4);
}

// On blocks with no structure at all the whole search shows: over many of them the decoded error
// is at most that of an independent codec's cluster fit, read through the same decoder.
TEST(EncodeColourHalves, NoiseFitsAtLeastAsWellAsAClusterFit)
{
    std::mt19937 rng(3);
    double ours = 0, theirs = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const auto grid = Grid(4, [&](int, int) { return RandomColour(rng); });
        ours += Compare(Decode(Encode(grid, 4), 4), grid).squared;
        theirs += Compare(ClusterFit(grid), grid).squared;
    }
    EXPECT_LE(ours, theirs);
}

// Smooth shading, where a few levels decide: blocks cut from smooth photographs, each fitted at
// least as well as the cluster fit fits it, and many gradients of random colour and slope, fitted
// at least as well in sum.
TEST(EncodeColourHalves, SmoothBlocksFitAtLeastAsWellAsAClusterFit)
{
    struct Case {
        const char* name;
        int rgb[16][3];
    };
    const Case cases[] = {
        {"dark violet ramp",
         {{16, 0, 41}, {18, 0, 45}, {22, 0, 50}, {22, 0, 53}, {16, 0, 40}, {18, 0, 45}, {20, 0, 49}, {22, 0, 53},
          {16, 0, 40}, {17, 0, 44}, {20, 0, 49}, {21, 0, 53}, {15, 0, 40}, {17, 0, 44}, {19, 0, 48}, {21, 0, 52}}},
        {"dark olive ramp",
         {{22, 43, 0}, {19, 39, 0}, {18, 34, 0}, {15, 30, 0}, {22, 43, 0}, {19, 39, 0}, {17, 34, 0}, {15, 30, 0},
          {21, 43, 0}, {19, 39, 0}, {17, 34, 0}, {15, 30, 0}, {21, 43, 0}, {18, 39, 0}, {17, 34, 0}, {14, 30, 0}}},
        {"skin ramp",
         {{242, 206, 177}, {239, 202, 174}, {236, 200, 172}, {233, 197, 169}, {242, 206, 178}, {239, 203, 175},
          {237, 200, 172}, {234, 197, 169}, {242, 206, 178}, {239, 203, 175}, {237, 200, 172}, {234, 197, 169},
          {242, 206, 177}, {239, 202, 174}, {236, 200, 172}, {233, 197, 169}}},
        {"diagonal shade",
         {{157, 113, 95}, {155, 111, 93}, {153, 108, 91}, {150, 106, 88}, {153, 109, 91}, {151, 107, 89}, {149, 104, 87},
          {146, 102, 85}, {149, 105, 88}, {147, 103, 86}, {145, 100, 83}, {143, 98, 81}, {145, 100, 84}, {143, 98, 82},
          {141, 96, 80}, {139, 94, 78}}},
    };
    for (const Case& c : cases) {
        const auto grid = Grid(4, [&](int x, int y) {
            const int* p = c.rgb[y * 4 + x];
            return Bgr{p[2], p[1], p[0]};
        });
        EXPECT_LE(Compare(Decode(Encode(grid, 4), 4), grid).squared, Compare(ClusterFit(grid), grid).squared) << c.name;
    }

    std::mt19937 rng(13);
    std::uniform_real_distribution<double> slope(-4, 4);
    double ours = 0, theirs = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const Bgr base{static_cast<int>(20 + rng() % 216), static_cast<int>(20 + rng() % 216), static_cast<int>(20 + rng() % 216)};
        double dx[3], dy[3];
        for (int ch = 0; ch < 3; ++ch) dx[ch] = slope(rng), dy[ch] = slope(rng);
        const auto grid = Grid(4, [&](int x, int y) {
            const auto at = [&](int ch, int v) { return std::clamp(static_cast<int>(std::lround(v + dx[ch] * x + dy[ch] * y)), 0, 255); };
            return Bgr{at(0, base.b), at(1, base.g), at(2, base.r)};
        });
        ours += Compare(Decode(Encode(grid, 4), 4), grid).squared;
        theirs += Compare(ClusterFit(grid), grid).squared;
    }
    EXPECT_LE(ours, theirs);
}

// What the decoder shows can be shown again exactly: its own palette is the zero-error fit.
TEST(EncodeColourHalves, AnEncodedDecodeComesBackIdentical)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> block(16);
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        if (trial % 3 == 0) block[12] = block[13] = block[14] = block[15] = 0xE4;  // every entry in use
        const auto shown = Decode(block, 4);
        const Error e = Compare(Decode(Encode(shown, 4), 4), shown);
        ASSERT_EQ(e.squared, 0.0) << "trial " << trial;
    }
    // A whole picture read from a library and saved again without a change.
    const auto photo = Grid(64, [](int x, int y) { return Bgr{(x * 7 + y * 3) % 256, x * y % 256, 255 - x - y}; });
    const auto shown = Decode(Encode(photo, 64), 64);
    EXPECT_EQ(Decode(Encode(shown, 64), 64), shown);
}

TEST(EncodeColourHalves, StoresTheLargerColourFirstAndLeavesTheAlphaHalves)
{
    std::mt19937 rng(7);
    constexpr int side = 64;
    const auto grid = MixedGrid(side, rng);
    std::vector<uint8_t> blocks(static_cast<std::size_t>(side / 4) * (side / 4) * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 37 + 11);
    const auto before = blocks;
    EncodeColourHalves(grid.data(), side, blocks.data());

    for (std::size_t k = 0; k < blocks.size(); k += 16)
        for (std::size_t i = k; i < k + 8; ++i) ASSERT_EQ(blocks[i], before[i]) << "block " << k / 16 << " byte " << i - k;
    ExpectLargerColourFirst(blocks, grid, side);
}

// The quick encoder of generated pictures makes whole blocks, opaque, in the same order.
TEST(EncodeBlocks, MakesOpaqueBlocksWithTheLargerColourFirst)
{
    std::mt19937 rng(7);
    constexpr int side = 64;
    const auto grid = MixedGrid(side, rng);
    const auto blocks = EncodeBlocks(grid.data(), side);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(side / 4) * (side / 4) * 16);
    for (std::size_t k = 0; k < blocks.size(); k += 16)
        for (std::size_t i = k; i < k + 8; ++i) ASSERT_EQ(blocks[i], 0xFF) << "block " << k / 16;
    ExpectLargerColourFirst(blocks, grid, side);
}

// Only the visible top-left part counts; the padding still reads as its block's nearest colour.
TEST(EncodeColourHalves, FitsTheVisiblePixelsAndKeepsThePaddingSane)
{
    constexpr int side = 8;
    // Width 2, height 3: block 0 is partly visible, the others not at all. The visible pixels are an
    // edge of two colours; the hidden ones a third, off their line, that would pull the fit away.
    const Bgr left{37, 201, 118}, right{200, 40, 60}, hidden{250, 250, 5}, padding{0, 0, 0};
    const auto grid = Grid(side, [&](int x, int y) {
        return x < 2 && y < 3 ? (x == 0 ? left : right) : x < 4 && y < 4 ? hidden : padding;
    });
    std::vector<uint8_t> blocks(4 * 16, 0);
    EncodeColourHalves(grid.data(), side, 2, 3, blocks.data());
    const auto decoded = Decode(blocks, side);

    uint8_t palette[64];  // a whole 4 x 4; row 0 holds the four entries
    uint8_t probe[16] = {};
    std::copy(blocks.begin() + 8, blocks.begin() + 12, probe + 8);
    probe[12] = 0xE4;
    DecodeBlock(probe, palette, 16);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t* d = decoded.data() + (y * side + x) * 4;
            const uint8_t* g = grid.data() + (y * side + x) * 4;
            if (x < 2 && y < 3) {
                for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(d[c] - g[c]), 5) << x << "," << y;
            } else if (x < 4 && y < 4) {
                int nearest = 1 << 30;
                for (int e = 0; e < 4; ++e) {
                    int dist = 0;
                    for (int c = 0; c < 3; ++c) dist += (palette[e * 4 + c] - g[c]) * (palette[e * 4 + c] - g[c]);
                    nearest = std::min(nearest, dist);
                }
                int dist = 0;
                for (int c = 0; c < 3; ++c) dist += (d[c] - g[c]) * (d[c] - g[c]);
                EXPECT_EQ(dist, nearest) << "padding " << x << "," << y;
            } else {
                for (int c = 0; c < 3; ++c) EXPECT_LE(d[c], 1) << "invisible block " << x << "," << y;
            }
        }
}

}  // namespace
}  // namespace kao::library
