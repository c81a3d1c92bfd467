#pragma once
// The originals store: the first time a portrait's entry is changed, the bytes it held before
// (the raw pixel region the writer overwrites, and its size-table element) are kept, so that the
// original portrait can be put back at any later time.
//
// Layout, in the program folder: originals/<file name>-<16 hex digits>/<cg>.orig, where the hex
// digits are the FNV-1a 64-bit hash of the library file's absolute path, and source.txt in that
// folder holds the path itself. A record (little-endian): "KAOORIG1", u32 CG, u64 position of
// the pixel region, u32 its length, the region's bytes, the 12 bytes of the size-table element,
// then a u32 FNV-1a checksum of all that precedes it. Records are written whole and renamed into
// place, and never rewritten.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

struct OriginalEntry {
    int cg = 0;
    int64_t position = 0;            // where the pixel region starts (EntryPos + 56)
    std::vector<uint8_t> payload;    // the region's bytes as they were
    std::array<uint8_t, 12> sizeElement{};
};

class OriginalsStore {
public:
    explicit OriginalsStore(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }

    bool has(const std::string& libraryPath, int cg) const;
    // Keeps the entry unless an original of that CG is kept already (the first one counts).
    Status keep(const std::string& libraryPath, const OriginalEntry& entry);
    Result<std::optional<OriginalEntry>> find(const std::string& libraryPath, int cg) const;
    // The CG numbers with a kept original, ascending.
    std::vector<int> kept(const std::string& libraryPath) const;

    std::string recordPath(const std::string& libraryPath, int cg) const;

private:
    std::string fileFolder(const std::string& libraryPath) const;
    std::string folder_;
};

}  // namespace kao::library
