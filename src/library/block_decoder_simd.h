#pragma once
// The vector kernel behind DecodeBlocks, written once over the register width. Ops is a table of
// one-line wrappers around the instructions of one width (128-bit SSSE3, 256-bit AVX2); each kernel
// file defines its table and is compiled for its own instruction set. Include this only there:
// everything here is internal to that file, and nothing of it may reach code that runs before the
// CPU check.
//
// A 128-bit lane decodes four blocks per step, one per slot. A register of L lanes loads its blocks
// so that slot s holds blocks sL ... sL + L - 1 (lane l has block sL + l): those lie side by side in
// the grid, so every row of a slot is one contiguous store of 4L pixels.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "library/block_decoder.h"

namespace kao::library {
namespace {

constexpr int kExpand5Mul = 263, kExpand5Add = 17, kExpand5Shift = 5;
constexpr int kExpand6Mul = 259, kExpand6Add = 32, kExpand6Shift = 6;
constexpr int kThirdMul = 21846;  // x * 21846 >> 16 == x / 3 for every x up to 766 = 3 * 255 + 1

// The multiply-shift forms equal the expansion tables at every field value, so the vector kernel
// and the portable one cannot drift apart.
constexpr bool ExpansionFormulasMatchTables()
{
    for (int v = 0; v < 32; ++v)
        if ((v * kExpand5Mul + kExpand5Add) >> kExpand5Shift != kExpand5[v]) return false;
    for (int v = 0; v < 64; ++v)
        if ((v * kExpand6Mul + kExpand6Add) >> kExpand6Shift != kExpand6[v]) return false;
    for (int x = 0; x <= 3 * 255 + 1; ++x)
        if ((x * kThirdMul) >> 16 != x / 3) return false;
    return true;
}
static_assert(ExpansionFormulasMatchTables());

// The table of wrappers for one register width, from the intrinsics' prefix (_mm, _mm256) and
// their suffix for whole registers (si128, si256); the kernel file adds Lanes, which repeats a
// 128-bit pattern in every lane.
#define KAO_BLOCK_KERNEL_OPS(P, SI)                                                                  \
    static V Set8(int8_t v) { return P##_set1_epi8(v); }                                             \
    static V Set16(int16_t v) { return P##_set1_epi16(v); }                                          \
    static V Load(const uint8_t* p) { return P##_loadu_##SI(reinterpret_cast<const V*>(p)); }        \
    static void Store(uint8_t* p, V v) { P##_storeu_##SI(reinterpret_cast<V*>(p), v); }              \
    static V And(V a, V b) { return P##_and_##SI(a, b); }                                            \
    static V Or(V a, V b) { return P##_or_##SI(a, b); }                                              \
    static V Add16(V a, V b) { return P##_add_epi16(a, b); }                                         \
    static V Mullo16(V a, V b) { return P##_mullo_epi16(a, b); }                                     \
    static V MulhiU16(V a, V b) { return P##_mulhi_epu16(a, b); }                                    \
    static V Slli16(V a, int n) { return P##_slli_epi16(a, n); }                                     \
    static V Srli16(V a, int n) { return P##_srli_epi16(a, n); }                                     \
    static V Slli32(V a, int n) { return P##_slli_epi32(a, n); }                                     \
    static V Srli32(V a, int n) { return P##_srli_epi32(a, n); }                                     \
    static V Shuffle8(V table, V control) { return P##_shuffle_epi8(table, control); }               \
    static V UnpackLo8(V a, V b) { return P##_unpacklo_epi8(a, b); }                                 \
    static V UnpackHi8(V a, V b) { return P##_unpackhi_epi8(a, b); }                                 \
    static V UnpackLo16(V a, V b) { return P##_unpacklo_epi16(a, b); }                               \
    static V UnpackHi16(V a, V b) { return P##_unpackhi_epi16(a, b); }                               \
    static V UnpackHi32(V a, V b) { return P##_unpackhi_epi32(a, b); }                               \
    static V UnpackLo64(V a, V b) { return P##_unpacklo_epi64(a, b); }                               \
    static V UnpackHi64(V a, V b) { return P##_unpackhi_epi64(a, b); }

template <class Ops>
struct BlockKernel {
    using V = typename Ops::V;
    static constexpr int kLanes = sizeof(V) / 16;
    static constexpr int kBlocksPerStep = 4 * kLanes;

    // Expanded endpoints from the channel fields, 16-bit each.
    static V Expand5(V field)  // v * 8.22, rounded
    {
        const V scaled = Ops::Mullo16(field, Ops::Set16(kExpand5Mul));
        return Ops::Srli16(Ops::Add16(scaled, Ops::Set16(kExpand5Add)), kExpand5Shift);
    }
    static V Expand6(V field)  // v * 4.047, rounded
    {
        const V scaled = Ops::Mullo16(field, Ops::Set16(kExpand6Mul));
        return Ops::Srli16(Ops::Add16(scaled, Ops::Set16(kExpand6Add)), kExpand6Shift);
    }

    // ends holds (entry 0, entry 1) of each slot in one channel; returns (entry 2, entry 3) in the
    // same places.
    static V Thirds(V ends)
    {
        const V swap = Ops::Lanes(_mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
        const V other = Ops::Shuffle8(ends, swap);
        // (2a + b + 1) / 3 with a the element's own end: entry 2 beside entry 0, entry 3 beside entry 1
        const V sum = Ops::Add16(Ops::Add16(ends, ends), Ops::Add16(other, Ops::Set16(1)));
        return Ops::MulhiU16(sum, Ops::Set16(kThirdMul));
    }

    // Decodes kBlocksPerStep blocks of one block row into the grid at dst (rows pitch bytes apart).
    static void Step(const uint8_t* blocks, uint8_t* dst, std::size_t pitch)
    {
        const V x0 = Ops::Load(blocks), x1 = Ops::Load(blocks + sizeof(V));
        const V x2 = Ops::Load(blocks + 2 * sizeof(V)), x3 = Ops::Load(blocks + 3 * sizeof(V));
        // Bytes 8-15 of the four slots, by a dword transpose: the little-endian loads put each
        // colour in a 16-bit element as it is stored.
        const V t0 = Ops::UnpackHi32(x0, x1), t1 = Ops::UnpackHi32(x2, x3);
        const V colours = Ops::UnpackLo64(t0, t1);  // 16-bit: colour 0, colour 1 of slot 0, 1, 2, 3
        const V indices = Ops::UnpackHi64(t0, t1);  // 32-bit: index rows 0-3 of slot 0, 1, 2, 3

        // red 15-11, green 10-5, blue 4-0
        const V red = Expand5(Ops::Srli16(colours, 11));
        const V green = Expand6(Ops::And(Ops::Srli16(colours, 5), Ops::Set16(63)));
        const V blue = Expand5(Ops::And(colours, Ops::Set16(31)));
        const V red23 = Thirds(red), green23 = Thirds(green), blue23 = Thirds(blue);

        // Pixels blue | green << 8 | red << 16, fourth byte 0; then each slot's four entries.
        const V bg01 = Ops::Or(blue, Ops::Slli16(green, 8)), bg23 = Ops::Or(blue23, Ops::Slli16(green23, 8));
        const V e01lo = Ops::UnpackLo16(bg01, red), e01hi = Ops::UnpackHi16(bg01, red);
        const V e23lo = Ops::UnpackLo16(bg23, red23), e23hi = Ops::UnpackHi16(bg23, red23);
        const V palette[4] = {Ops::UnpackLo64(e01lo, e23lo), Ops::UnpackHi64(e01lo, e23lo),
                              Ops::UnpackLo64(e01hi, e23hi), Ops::UnpackHi64(e01hi, e23hi)};

        // Palette byte offset (index * 4) of column c in every row: index bits 2c+1..2c moved to 3..2.
        const V mask = Ops::Set8(0x0C);
        const V col0 = Ops::And(Ops::Slli32(indices, 2), mask), col1 = Ops::And(indices, mask);
        const V col2 = Ops::And(Ops::Srli32(indices, 2), mask), col3 = Ops::And(Ops::Srli32(indices, 4), mask);
        const V c01lo = Ops::UnpackLo8(col0, col1), c23lo = Ops::UnpackLo8(col2, col3);
        const V c01hi = Ops::UnpackHi8(col0, col1), c23hi = Ops::UnpackHi8(col2, col3);
        // Per slot, byte 4 * row + column.
        const V offsets[4] = {Ops::UnpackLo16(c01lo, c23lo), Ops::UnpackHi16(c01lo, c23lo),
                              Ops::UnpackLo16(c01hi, c23hi), Ops::UnpackHi16(c01hi, c23hi)};

        // Each of a row's four offsets spread over its pixel's four bytes, plus the byte's place.
        alignas(16) static constexpr uint8_t kSpread[4][16] = {
            {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3},
            {4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7},
            {8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11},
            {12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15}};
        const V pixelBytes = Ops::Lanes(_mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
#pragma GCC unroll 4
        for (int row = 0; row < 4; ++row) {
            const V spread = Ops::Lanes(_mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[row])));
#pragma GCC unroll 4
            for (int slot = 0; slot < 4; ++slot) {
                const V control = Ops::Or(Ops::Shuffle8(offsets[slot], spread), pixelBytes);
                Ops::Store(dst + row * pitch + slot * sizeof(V), Ops::Shuffle8(palette[slot], control));
            }
        }
    }

    // DecodeBlocks: whole steps along each block row, single blocks for what is left.
    static void Run(const uint8_t* blocks, int side, uint8_t* grid)
    {
        const int n = side / 4;
        const std::size_t pitch = static_cast<std::size_t>(side) * 4;
        for (int by = 0; by < n; ++by) {
            uint8_t* rowStart = grid + static_cast<std::size_t>(by) * 4 * pitch;
            int bx = 0;
            for (; bx + kBlocksPerStep <= n; bx += kBlocksPerStep, blocks += 16 * kBlocksPerStep)
                Step(blocks, rowStart + static_cast<std::size_t>(bx) * 16, pitch);
            for (; bx < n; ++bx, blocks += 16)
                DecodeBlock(blocks, rowStart + static_cast<std::size_t>(bx) * 16, pitch);
        }
    }
};

}  // namespace
}  // namespace kao::library
