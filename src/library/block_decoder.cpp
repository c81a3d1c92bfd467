#include "library/block_decoder.h"

#include "library/block_decoder_paths.h"

#include <bit>
#include <cstring>

namespace kao::library {
namespace {

// One pixel as it lies in memory: blue, green, red, fourth byte 0.
inline uint32_t PackPixel(uint32_t blue, uint32_t green, uint32_t red)
{
    if constexpr (std::endian::native == std::endian::little)
        return blue | green << 8 | red << 16;
    else
        return blue << 24 | green << 16 | red << 8;
}

}  // namespace

void DecodeBlock(const uint8_t* block, uint8_t* dst, std::size_t pitch)
{
    const uint32_t c0 = block[8] | block[9] << 8;    // red 15-11, green 10-5, blue 4-0
    const uint32_t c1 = block[10] | block[11] << 8;
    const uint32_t r0 = kExpand5[c0 >> 11], g0 = kExpand6[(c0 >> 5) & 63], b0 = kExpand5[c0 & 31];
    const uint32_t r1 = kExpand5[c1 >> 11], g1 = kExpand6[(c1 >> 5) & 63], b1 = kExpand5[c1 & 31];

    uint32_t palette[4];
    palette[0] = PackPixel(b0, g0, r0);
    palette[1] = PackPixel(b1, g1, r1);
    // (2a + b + 1) / 3: an integer over 3 never meets an exact half
    palette[2] = PackPixel((2 * b0 + b1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * r0 + r1 + 1) / 3);
    // (a + 2b + 1) / 3
    palette[3] = PackPixel((b0 + 2 * b1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (r0 + 2 * r1 + 1) / 3);

    for (int row = 0; row < 4; ++row) {
        const uint32_t indices = block[12 + row];  // column 0 in bits 1-0 ... column 3 in bits 7-6
        const uint32_t pixels[4] = {palette[indices & 3], palette[(indices >> 2) & 3],
                                    palette[(indices >> 4) & 3], palette[indices >> 6]};
        std::memcpy(dst + row * pitch, pixels, sizeof pixels);
    }
}

void DecodeBlocksPortable(const uint8_t* blocks, int side, uint8_t* grid)
{
    const int n = side / 4;
    const std::size_t pitch = static_cast<std::size_t>(side) * 4;
    for (int by = 0; by < n; ++by) {
        uint8_t* rowStart = grid + static_cast<std::size_t>(by) * 4 * pitch;
        for (int bx = 0; bx < n; ++bx, blocks += 16)
            DecodeBlock(blocks, rowStart + static_cast<std::size_t>(bx) * 16, pitch);
    }
}

void DecodeBlocks(const uint8_t* blocks, int side, uint8_t* grid)
{
    static const DecodePath path = FastestPath();  // the CPU does not change while we run
    DecodeBlocksOn(path, blocks, side, grid);
}

}  // namespace kao::library
