#pragma once
// Where a write of one portrait size goes in an entry: the raw pixels, or the blocks of a
// block-compressed entry, as the entry's Kind says. The region a write takes is also what a
// fingerprint covers and what the originals store keeps.

#include <cstdint>

#include "common/portrait.h"
#include "library/format.h"
#include "library/le.h"

namespace kao::library {

struct WriteRegion {
    int64_t begin = 0;
    int64_t bytes = 0;
    bool block = false;
    int64_t end() const { return begin + bytes; }
};

// The payload of a portrait of the given size in the entry at pos, of the block kind or the raw one.
inline WriteRegion PayloadRegion(bool block, int64_t pos, PortraitSize size)
{
    const int side = kPortraitDims[static_cast<int>(size)].side;
    if (block) return {pos + kEntryHeaderSize, BlockPayloadBytes(side), true};
    return {pos + kRawPixelsOffset, RawPayloadBytes(side), false};
}

// The same, as the entry's 44-byte header says.
inline WriteRegion PayloadRegion(const uint8_t* entryHeader, int64_t pos, PortraitSize size)
{
    return PayloadRegion(ReadU16(entryHeader + kEntryKindOffset) == kBlockKind, pos, size);
}

}  // namespace kao::library
