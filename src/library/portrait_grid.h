#pragma once
// Turning the three upright portrait pictures into the payloads the writer stores, and what the
// game then shows: the one path of a write, which a preview runs without writing.

#include <cstdint>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/library_reader.h"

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
// The same check on the sides a picture file declares, before it is decoded.
Status CheckPictureSides(PortraitSize size, int64_t width, int64_t height);

// The payload grid of one size: T x T, zero-filled, the picture in the top-left corner with
// fourth byte 255; on S the corner mask is white with fourth byte 0. Row 0 is the portrait's top.
std::vector<uint8_t> MakePayloadGrid(PortraitSize size, const Picture& picture);

// A block entry's write: the colour halves of `blocks` (the entry's payload as read) fitted to
// the payload grid of `picture`; the alpha halves stay.
void EncodePayloadBlocks(PortraitSize size, const Picture& picture, uint8_t* blocks);

// The visible picture, upright, that an entry of `kind` shows after a write of `picture`: the
// payload grid, decoded from its blocks for a block entry (its alpha halves do not change what
// is shown). Nothing is written.
Picture ShownAfterWrite(PortraitSize size, const Picture& picture, PayloadKind kind);

}  // namespace kao::library
