#pragma once
// The portrait library container: a 32-byte header, an offset table and a size table at the
// positions the header names, and entries (44-byte header, then the payload) at the positions the
// offset table names. Nothing assumes any order between the pieces.

#include <cstddef>
#include <cstdint>

namespace kao::library {

constexpr int64_t kHeaderSize = 32;
constexpr int64_t kHeaderEntryCount = 4;      // int32
constexpr int64_t kHeaderOffsetTablePos = 8;  // int32
constexpr int64_t kHeaderSizeCount = 12;      // int32
constexpr int64_t kHeaderSizeTablePos = 16;   // int32

constexpr int64_t kOffsetElementSize = 8;  // EntryPos int32, 4 unexamined bytes
constexpr int64_t kSizeElementSize = 12;   // 4 unexamined bytes, Width int16, Height int16, 4 bytes
constexpr int64_t kSizeElementWidth = 4;
constexpr int64_t kSizeElementHeight = 6;

constexpr int64_t kEntryHeaderSize = 44;
constexpr int64_t kEntryKindOffset = 36;   // int16
constexpr int64_t kRawPrefixSize = 12;     // unexamined bytes between entry header and raw pixels
constexpr int64_t kRawPixelsOffset = kEntryHeaderSize + kRawPrefixSize;  // EntryPos + 56

constexpr uint16_t kBlockKind = 0x0810;  // every other Kind value is raw
constexpr int kBlockBytes = 16;          // one block per 4 x 4 pixels
constexpr int kPixelBytes = 4;           // blue, green, red, fourth byte

constexpr int kMaxWidth = 256;

// Texture side T from an entry's Width: 1..63 -> 64; 0 and 64..128 -> 128; 129..256 -> 256.
// A width of exactly 64 takes 128. Outside 0..256 there is no side (returns 0).
constexpr int TextureSide(int width)
{
    if (width < 0 || width > kMaxWidth) return 0;
    if (width >= 1 && width <= 63) return 64;
    if (width <= 128) return 128;
    return 256;
}

constexpr int64_t BlockPayloadBytes(int side) { return int64_t{side / 4} * (side / 4) * kBlockBytes; }
constexpr int64_t RawPayloadBytes(int side) { return int64_t{side} * side * kPixelBytes; }

// The portrait sizes the game uses, in slot order L, M, S.
struct PortraitDims {
    int width;
    int height;
    int side;  // texture side the reader derives from width
};
constexpr PortraitDims kPortraitDims[3] = {{240, 240, 256}, {96, 120, 128}, {60, 60, 64}};

}  // namespace kao::library
