/*
 * Reads and writes little-endian integers at any byte address: byte 0 is least significant, so
 * ReadU16 of {0x34, 0x12} gives 0x1234.
 */
#pragma once
// Little-endian fields, read and written byte by byte: no alignment, aliasing or byte-order surprises.

#include <cstdint>

namespace kao::library {

// Each byte is promoted to int before the shift, so no bits are lost before the cast.
inline uint16_t ReadU16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
// The signed forms reinterpret the unsigned value: bytes FF FF read as -1.
inline int16_t ReadI16(const uint8_t* b) { return static_cast<int16_t>(ReadU16(b)); }
inline uint32_t ReadU32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* b) { return static_cast<int32_t>(ReadU32(b)); }

inline void WriteU16(uint8_t* b, uint16_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* b, uint32_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}
inline void WriteU64(uint8_t* b, uint64_t v)
{
    WriteU32(b, static_cast<uint32_t>(v));
    WriteU32(b + 4, static_cast<uint32_t>(v >> 32));
}
inline uint64_t ReadU64(const uint8_t* b)
{
    // The low word is the first four bytes, mirroring WriteU64.
    return static_cast<uint64_t>(ReadU32(b)) | static_cast<uint64_t>(ReadU32(b + 4)) << 32;
}

}  // namespace kao::library
