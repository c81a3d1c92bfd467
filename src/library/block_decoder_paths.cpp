#include "library/block_decoder_paths.h"

namespace kao::library {

bool PathSupported(DecodePath path)
{
    switch (path) {
    case DecodePath::Portable:
        return true;
#if KAO_X86_DECODERS
    // The compiler's feature test also asks the operating system whether it saves the wide
    // registers, so "avx2" is only reported where the kernel can run.
    case DecodePath::Ssse3:
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3");
    case DecodePath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

DecodePath FastestPath()
{
    if (PathSupported(DecodePath::Avx2)) return DecodePath::Avx2;
    if (PathSupported(DecodePath::Ssse3)) return DecodePath::Ssse3;
    return DecodePath::Portable;
}

const char* PathName(DecodePath path)
{
    switch (path) {
    case DecodePath::Portable: return "portable";
    case DecodePath::Ssse3: return "ssse3";
    case DecodePath::Avx2: return "avx2";
    }
    return "?";
}

void DecodeBlocksOn(DecodePath path, const uint8_t* blocks, int side, uint8_t* grid)
{
    if (!PathSupported(path)) path = DecodePath::Portable;
    switch (path) {
#if KAO_X86_DECODERS
    case DecodePath::Ssse3: return DecodeBlocksSsse3(blocks, side, grid);
    case DecodePath::Avx2: return DecodeBlocksAvx2(blocks, side, grid);
#endif
    default: return DecodeBlocksPortable(blocks, side, grid);
    }
}

}  // namespace kao::library
