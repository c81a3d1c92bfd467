// The vector kernel on 128-bit registers, for x86-64 CPUs with SSSE3 (its byte shuffle does the
// palette lookup): four blocks per step. Compiled with -mssse3; only called where the CPU has it.

#include "library/block_decoder_paths.h"
#include "library/block_decoder_simd.h"

namespace kao::library {
namespace {

struct Sse {
    using V = __m128i;
    static V Lanes(__m128i v) { return v; }
    KAO_BLOCK_KERNEL_OPS(_mm, si128)
};

}  // namespace

void DecodeBlocksSsse3(const uint8_t* blocks, int side, uint8_t* grid)
{
    BlockKernel<Sse>::Run(blocks, side, grid);
}

}  // namespace kao::library
