#pragma once
// A simple block encoder (endpoints from each block's darkest and brightest pixel), enough for
// generated pictures; the decoder's own expansion picks the nearest palette entry.

#include <cstdint>
#include <vector>

namespace kao::library {

// Encodes a side x side grid of 32-bit pixels (blue, green, red, x; row 0 on top) into
// (side/4)^2 blocks in raster order.
std::vector<uint8_t> EncodeBlocks(const uint8_t* grid, int side);

}  // namespace kao::library
