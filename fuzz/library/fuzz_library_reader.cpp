// Any bytes as a library file: opening it and reading its entries never crashes, never reads
// outside the file and never allocates more than the file could hold.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "library/library_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = ::memfd_create("library", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    kao::library::Library lib;
    if (!lib.open(path)) return 0;
    kao::library::PixelGrid grid;
    const int count = std::min(lib.tables().header.entryCount, 64);
    for (int cg = -1; cg <= count; ++cg)
        if (lib.read(cg, grid)) (void)kao::library::VisiblePixels(grid);
    return 0;
}
