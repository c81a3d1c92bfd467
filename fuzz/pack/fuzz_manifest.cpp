// Any bytes as a pack's manifest: parsing never crashes or allocates beyond its limits, and what
// parses writes back as text that parses to the same manifest.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pack/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = kao::pack::ParseManifest(text);
    if (!manifest) return 0;
    const std::string written = kao::pack::ManifestText(*manifest);
    auto again = kao::pack::ParseManifest(written);
    if (!again || kao::pack::ManifestText(*again) != written) std::abort();
    return 0;
}
