#pragma once
// Turning the three upright portrait pictures into the raw payload grids the writer stores.

#include <cstdint>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"

namespace kao::library {

// An upright picture: width x height pixels of blue, green, red, and a byte that is ignored;
// rows top first, no padding (the byte order of a 32-bit Qt image on this machine).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Checks that a picture has the exact size of its portrait size.
Status CheckPictureSize(PortraitSize size, const Picture& picture);

// The payload grid of one size: T x T, zero-filled, the picture in the top-left corner with
// fourth byte 255; on S the corner mask is white with fourth byte 0. Row 0 is the portrait's top.
std::vector<uint8_t> MakePayloadGrid(PortraitSize size, const Picture& picture);

}  // namespace kao::library
