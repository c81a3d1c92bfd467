#pragma once
// The block encoder: fits each 4 x 4 block's two endpoints and sixteen indices to the picture as
// the game's decoder shows it (its own expansion of the endpoints, its rounded thirds), always in
// four-colour mode, the larger endpoint stored first as graphics hardware expects.

#include <cstdint>
#include <vector>

namespace kao::library {

// Writes the colour half (bytes 8-15) of each of the (side/4)^2 blocks at `blocks`, in raster order,
// from a side x side grid of 32-bit pixels (blue, green, red, x; row 0 on top). Bytes 0-7 of every
// block (the alpha half) are left exactly as they are. Only the visible top-left width x height
// pixels count in the fit; the others take the nearest colour of their block's palette, and a
// block with no visible pixel is fitted to what the grid holds there. side is a multiple of 4.
void EncodeColourHalves(const uint8_t* grid, int side, int width, int height, uint8_t* blocks);

// The same with the whole grid visible.
inline void EncodeColourHalves(const uint8_t* grid, int side, uint8_t* blocks)
{
    EncodeColourHalves(grid, side, side, side, blocks);
}

// Whole blocks (alpha halves opaque, 0xFF) from a side x side grid, quickly: each block's
// endpoints are its darkest and brightest pixel. Enough for generated pictures (the demo
// installation, test fixtures) at a tenth of the time; pictures of users go through
// EncodeColourHalves.
std::vector<uint8_t> EncodeBlocks(const uint8_t* grid, int side);

}  // namespace kao::library
