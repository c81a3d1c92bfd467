// Writes a few small, valid library files as a starting corpus, so the fuzzer begins from files
// whose tables and entries it can reach. Usage: seed_fuzz_library_reader DIR
#include <string>
#include <vector>

#include "library/library_builder.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    using namespace kao::library;
    const std::string dir = argv[1];
    const std::vector<uint8_t> picture(60 * 60 * 4, 77);
    LibraryBuilder raw, block, mixed;
    raw.add(RawEntry(60, 60, picture));
    block.add(BlockEntry(60, 60, picture));
    mixed.add(BlockEntry(8, 8, std::vector<uint8_t>(8 * 8 * 4, 5)));
    mixed.add(RawEntry(1, 1, std::vector<uint8_t>(4, 9)));
    return raw.writeTo(dir + "/raw") && block.writeTo(dir + "/block") && mixed.writeTo(dir + "/mixed") ? 0 : 1;
}
