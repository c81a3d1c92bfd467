#include "library/block_encoder.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "library/block_decoder.h"

namespace kao::library {
namespace {

// For each 8-bit value, the field whose expansion is nearest to it.
template <std::size_t N>
std::array<uint8_t, 256> NearestFieldTable(const std::array<uint8_t, N>& expand)
{
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int best = 0;
        for (int v = 1; v < static_cast<int>(N); ++v)
            if (std::abs(expand[v] - value) < std::abs(expand[best] - value)) best = v;
        table[value] = static_cast<uint8_t>(best);
    }
    return table;
}

uint16_t Pack565(int b, int g, int r)
{
    static const auto nearest5 = NearestFieldTable(kExpand5);
    static const auto nearest6 = NearestFieldTable(kExpand6);
    return static_cast<uint16_t>(nearest5[r] << 11 | nearest6[g] << 5 | nearest5[b]);
}

void EncodeBlock(const uint8_t* src, std::size_t pitch, uint8_t* block)
{
    // Endpoints: the pixels of least and greatest brightness.
    int lo = INT_MAX, hi = -1;
    const uint8_t *loPx = src, *hiPx = src;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = src + y * pitch + x * 4;
            const int lum = p[0] + 2 * p[1] + p[2];
            if (lum < lo) lo = lum, loPx = p;
            if (lum > hi) hi = lum, hiPx = p;
        }
    const uint16_t c0 = Pack565(hiPx[0], hiPx[1], hiPx[2]);
    const uint16_t c1 = Pack565(loPx[0], loPx[1], loPx[2]);
    for (int i = 0; i < 8; ++i) block[i] = 0xFF;  // alpha half, not read
    block[8] = static_cast<uint8_t>(c0);
    block[9] = static_cast<uint8_t>(c0 >> 8);
    block[10] = static_cast<uint8_t>(c1);
    block[11] = static_cast<uint8_t>(c1 >> 8);

    // The palette exactly as the decoder builds it; each pixel takes the nearest entry.
    uint8_t decoded[4 * 4 * 4];
    uint8_t probe[16] = {};
    for (int i = 8; i < 12; ++i) probe[i] = block[i];
    probe[12] = 0xE4;  // row 0 shows entries 0, 1, 2, 3
    DecodeBlock(probe, decoded, 16);
    for (int y = 0; y < 4; ++y) {
        uint8_t indices = 0;
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = src + y * pitch + x * 4;
            int best = 0, bestDist = INT_MAX;
            for (int e = 0; e < 4; ++e) {
                const uint8_t* c = decoded + e * 4;
                const int d = (p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) + (p[2] - c[2]) * (p[2] - c[2]);
                if (d < bestDist) bestDist = d, best = e;
            }
            indices |= static_cast<uint8_t>(best << (2 * x));
        }
        block[12 + y] = indices;
    }
}

}  // namespace

std::vector<uint8_t> EncodeBlocks(const uint8_t* grid, int side)
{
    const int n = side / 4;
    const std::size_t pitch = static_cast<std::size_t>(side) * 4;
    std::vector<uint8_t> blocks(static_cast<std::size_t>(n) * n * 16);
    uint8_t* out = blocks.data();
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx, out += 16) EncodeBlock(grid + by * 4 * pitch + bx * 16, pitch, out);
    return blocks;
}

}  // namespace kao::library
