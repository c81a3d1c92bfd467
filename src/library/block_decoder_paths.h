#pragma once
// The ways DecodeBlocks can run: the portable loop on every CPU, and vector kernels on x86-64 CPUs
// that have the instructions. DecodeBlocks takes the fastest path this CPU supports; tests and
// benchmarks name a path to hold the kernels against each other.

#include <cstdint>

namespace kao::library {

enum class DecodePath { Portable, Ssse3, Avx2 };
inline constexpr DecodePath kDecodePaths[] = {DecodePath::Portable, DecodePath::Ssse3, DecodePath::Avx2};

// Whether this build and this CPU (and its operating system) can run the path.
bool PathSupported(DecodePath path);
// The path DecodeBlocks takes here.
DecodePath FastestPath();
// "portable", "ssse3", "avx2": for benchmark output and test traces.
const char* PathName(DecodePath path);

// DecodeBlocks on the given path; a path this CPU cannot run falls back to the portable loop.
void DecodeBlocksOn(DecodePath path, const uint8_t* blocks, int side, uint8_t* grid);

// The kernels behind the paths; the vector ones exist only in x86-64 builds and must only be
// called where PathSupported says so.
void DecodeBlocksPortable(const uint8_t* blocks, int side, uint8_t* grid);
void DecodeBlocksSsse3(const uint8_t* blocks, int side, uint8_t* grid);
void DecodeBlocksAvx2(const uint8_t* blocks, int side, uint8_t* grid);

}  // namespace kao::library
