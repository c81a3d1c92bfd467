// Any bytes as a record of the originals store: parsing never crashes or reads out of bounds, and
// what parses writes back as the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/originals_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    auto entry = kao::library::ParseOriginalRecord(bytes, "fuzz");
    if (entry && kao::library::OriginalRecordBytes(*entry) != bytes) std::abort();
    return 0;
}
