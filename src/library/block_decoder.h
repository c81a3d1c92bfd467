#pragma once
// Block-compressed payloads: 16-byte blocks of 4 x 4 pixels in the colour layout of the common
// DXT3/DXT5 textures (the first eight bytes hold alpha and are not read). Always four-colour mode;
// the endpoints expand with factors of the game's own, not by bit replication.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kao::library {

// Channel expansion, computed in double precision and rounded to nearest. No product falls on an
// exact half (the closest is 25 * 8.22 = 205.50000000000003), so adding one half and truncating is
// the same as rounding.
template <int N>
constexpr std::array<uint8_t, N> ExpansionTable(double factor)
{
    std::array<uint8_t, N> table{};
    for (int v = 0; v < N; ++v) table[v] = static_cast<uint8_t>(v * factor + 0.5);
    return table;
}
inline constexpr auto kExpand5 = ExpansionTable<32>(8.22);   // red, blue: v * 8.22
inline constexpr auto kExpand6 = ExpansionTable<64>(4.047);  // green: v * 4.047

// Decodes one block into a 4 x 4 area of 32-bit pixels (blue, green, red, 0) at dst, whose rows are
// pitch bytes apart. Allocates nothing and cannot fail.
void DecodeBlock(const uint8_t* block, uint8_t* dst, std::size_t pitch);

// Decodes (side/4)^2 blocks in raster order into a side x side grid of 32-bit pixels, row 0 on top.
// Runs the fastest path this CPU has (block_decoder_paths.h); every path gives the same bytes.
void DecodeBlocks(const uint8_t* blocks, int side, uint8_t* grid);

}  // namespace kao::library
