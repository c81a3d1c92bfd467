#pragma once
// The entries of a set's three files as a pack sees them: where a write of a portrait size puts
// its payload (the writer's region: raw pixels, or the blocks of a compressed entry), the size
// elements of every CG that shares the entry, and the entry's fingerprint. Read by a caller that
// holds a lock on the set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/entry_fingerprint.h"
#include "library/file.h"
#include "library/journal.h"
#include "library/library_reader.h"
#include "library/portrait_grid.h"
#include "pack/manifest.h"

namespace kao::pack {

using SizeElement = std::array<uint8_t, 12>;

// What an entry holds where a pack writes: its payload region and the size element of each CG
// whose offset names the entry (the CG asked for first).
struct EntryBytes {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    bool block = false;
    int64_t position = 0;
    std::vector<uint8_t> region;
    std::vector<std::pair<int, SizeElement>> sizeElements;
};

// SHA-256 of the payload region followed by the CG's own size element: the bytes the writer's
// fingerprint covers, digested for a file that strangers exchange (a manifest, a pack record).
Digest EntryFingerprint(const std::vector<uint8_t>& region, const SizeElement& sizeElement);
inline Digest EntryFingerprint(const EntryBytes& e) { return EntryFingerprint(e.region, e.sizeElements.front().second); }

class SetEntries {
public:
    // Opens the three files read-only and reads their tables.
    static Result<SetEntries> Open(const library::SetPaths& paths);

    const library::SetPaths& paths() const { return paths_; }
    // Whether the CG lies inside the tables of all three files.
    bool has(int cg) const;
    // The entry of CG cg in the file of size; an error where it cannot be read.
    Result<EntryBytes> read(int cg, PortraitSize size) const;
    // The region and size elements at the places a record names, as they are now.
    Result<EntryBytes> readAt(int cg, PortraitSize size, int64_t position, std::size_t length,
                              const std::vector<int>& sizeCgs) const;
    // The picture the entry shows, upright at its visible size; nothing where it cannot be read.
    std::optional<library::Picture> shown(int cg, PortraitSize size) const;
    // The writer's fingerprint of the entry (library/entry_fingerprint.h), for a write to compare
    // under its lock.
    Result<library::EntryFingerprint> fingerprint(int cg, PortraitSize size) const;
    // Where size element cg lies in the file of size.
    int64_t sizeElementPosition(PortraitSize size, int cg) const;

private:
    library::SetPaths paths_;
    std::array<library::File, 3> files_;
    std::array<library::LibraryTables, 3> tables_;
};

// What a block entry shows once a picture is written into it: the writer's encoding, decoded, as
// the game decodes it. For a raw entry the picture itself (S with its white corners).
library::Picture ShownAfterWrite(const EntryBytes& entry, const library::Picture& picture);

}  // namespace kao::pack
