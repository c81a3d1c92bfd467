// Any bytes as a library file: opening it, reading its entries, and the writer's view of it (its
// structure, where a write of each CG would go, each entry's fingerprint) never crash, never read
// outside the file and never allocate more than the file could hold; a write is only ever granted
// bytes inside the file and clear of its header.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/file_structure.h"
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

    auto file = kao::library::File::OpenRead(path);
    if (!file) return 0;
    for (int s = 0; s < 3; ++s) {
        const auto portrait = static_cast<kao::PortraitSize>(s);
        auto structure = kao::library::FileStructure::Read(*file, portrait);
        if (!structure) continue;
        for (int cg = -1; cg <= count; ++cg) {
            (void)lib.fingerprint(cg, portrait);
            (void)structure->sharing(cg);
            auto region = structure->writeRegion(*file, cg, portrait);
            if (region && (region->begin < kao::library::kHeaderSize || region->end() > static_cast<int64_t>(size))) std::abort();
        }
    }
    return 0;
}
