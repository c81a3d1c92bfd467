// The vector kernel on 256-bit registers, for x86-64 CPUs with AVX2: eight blocks per step, two
// neighbours per register. Compiled with -mavx2; only called where the CPU has it.

#include "library/block_decoder_paths.h"
#include "library/block_decoder_simd.h"

namespace kao::library {
namespace {

struct Avx2 {
    using V = __m256i;
    static V Lanes(__m128i v) { return _mm256_broadcastsi128_si256(v); }
    KAO_BLOCK_KERNEL_OPS(_mm256, si256)
};

}  // namespace

void DecodeBlocksAvx2(const uint8_t* blocks, int side, uint8_t* grid)
{
    BlockKernel<Avx2>::Run(blocks, side, grid);
}

}  // namespace kao::library
