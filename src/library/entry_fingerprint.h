#pragma once
// What one entry of one size holds, as a reader sees it, in a few bytes: the region a write of
// that size takes (raw pixels or blocks) and the CG's 12-byte size element. A program that reads
// a portrait keeps its fingerprints and gives them back with its save; the writer compares them,
// under its exclusive lock, with what the file holds then, so that a save never silently
// replaces what another program wrote in the meantime (see PortraitWrite::expected).
//
// Usage: under the set's shared lock, read the portrait and take Library::fingerprint(cg, size)
// for each size from the same open file; later hand them to the writer with the pictures.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/file.h"
#include "library/journal.h"

namespace kao::library {

struct LibraryTables;

struct EntryFingerprint {
    int64_t position = 0;  // first byte of the region a write of this size takes
    int64_t length = 0;
    uint64_t digest = 0;   // over the region's bytes, then the size element
    bool operator==(const EntryFingerprint&) const = default;
};

// The fingerprint of CG cg for a write of `size`, read from the file now. Fails where the entry
// cannot be found inside the file (the same checks as a write's, without its overlap checks).
Result<EntryFingerprint> FingerprintEntry(const File& file, const LibraryTables& tables, int cg, PortraitSize size);
// The changes of a write not yet made (to any of its files), found by file and place. A write's
// changes never overlap; they must outlive this.
class PendingBytes {
public:
    explicit PendingBytes(const std::vector<JournalRecord>& changes);
    // The changes to path that touch the bytes [pos, end), in the order of their places.
    std::span<const JournalRecord* const> touching(const std::string& path, int64_t pos, int64_t end) const;

private:
    std::map<std::string, std::vector<const JournalRecord*>> byFile_;  // each by place
};

// The same, as the file will read once `pending` is written.
Result<EntryFingerprint> FingerprintEntry(const File& file, const LibraryTables& tables, int cg, PortraitSize size,
                                          const PendingBytes& pending);
// The fingerprint of a region at position whose bytes and size element are at hand.
EntryFingerprint FingerprintOf(int64_t position, std::span<const uint8_t> region, std::span<const uint8_t> sizeElement);

}  // namespace kao::library
