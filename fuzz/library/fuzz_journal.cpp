// Any bytes as a save journal found beside a library set: reading it never crashes, never reads
// outside the file and never allocates more than the file could hold.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "library/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = ::memfd_create("journal", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    auto journal = kao::library::ReadJournal(path);
    if (journal)
        for (const auto& r : journal->records) (void)r.bytes.size();
    return 0;
}
