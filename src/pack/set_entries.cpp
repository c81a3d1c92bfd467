/*
 * Reads, from a set's three files opened together, the bytes a pack write would replace and the
 * picture an entry shows now. Open() keeps each file's handle and tables at the index of its
 * PortraitSize value, so every method uses its size as an index into files_ and tables_. read()
 * takes the payload region from the entry's header and gathers the size elements of every CG whose
 * offset equals the entry's; readAt() reads the same places again from what a record names.
 */
#include "pack/set_entries.h"

#include <algorithm>

#include "library/block_decoder.h"
#include "library/entry_region.h"
#include "library/format.h"
#include "pack/sha256.h"

namespace kao::pack {
namespace {

using namespace kao::library;

// The caller must have checked InTables, which keeps the copy inside the table: CG 5 copies bytes
// 60 to 71.
SizeElement ElementOf(const LibraryTables& tables, int cg)
{
    SizeElement e{};
    std::copy_n(tables.sizeTable.begin() + static_cast<std::ptrdiff_t>(cg) * kSizeElementSize, kSizeElementSize, e.begin());
    return e;
}

// A CG must lie within both counts and its whole element inside the table read: a 120-byte table
// holds CGs 0 to 9.
bool InTables(const LibraryTables& t, int cg)
{
    return cg >= 0 && cg < t.header.entryCount && cg < t.header.sizeCount &&
           static_cast<std::size_t>(cg + 1) * kSizeElementSize <= t.sizeTable.size();
}

// The visible picture of a side x side grid of 32-bit pixels.
Picture VisibleOf(const std::vector<uint8_t>& grid, int side, int width, int height)
{
    // Copies the top-left width by height of the grid, whose rows are side pixels wide, and forces
    // alpha to 255 whatever the grid holds. With side 64 and width 50, pixel (0,1) is read at byte
    // 256 and written at byte 200.
    Picture p{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = grid.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            uint8_t* d = p.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    return p;
}

}  // namespace

Digest EntryFingerprint(const std::vector<uint8_t>& region, const SizeElement& sizeElement)
{
    // Region first, then element: two entries digest alike only when both agree.
    Sha256 hash;
    hash.add(region.data(), region.size());
    hash.add(sizeElement.data(), sizeElement.size());
    return hash.hex();
}

Result<SetEntries> SetEntries::Open(const SetPaths& paths)
{
    SetEntries s;
    s.paths_ = paths;
    // Any file that fails to open or whose tables fail to read ends the whole Open with its error.
    for (int i = 0; i < 3; ++i) {
        auto file = File::OpenRead(paths[i]);
        if (!file) return file.error();
        auto tables = ReadTables(*file);
        if (!tables) return tables.error();
        s.files_[i] = std::move(*file);
        s.tables_[i] = std::move(*tables);
    }
    return s;
}

bool SetEntries::has(int cg) const
{
    return std::all_of(tables_.begin(), tables_.end(), [cg](const LibraryTables& t) { return InTables(t, cg); });
}

Result<EntryBytes> SetEntries::read(int cg, PortraitSize size) const
{
    const int s = static_cast<int>(size);
    const File& file = files_[s];
    const LibraryTables& t = tables_[s];
    if (!InTables(t, cg)) return MakeError("cg-out-of-range", "CG " + std::to_string(cg) + " 不在头像库里：" + paths_[s]);
    const int32_t pos = t.entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    // A negative position or a header that cannot be read in full is an error rather than a guess.
    if (pos < 0 || !file.readAt(pos, header, sizeof header))
        return MakeError("entry-outside", "CG " + std::to_string(cg) + " 的条目超出文件：" + paths_[s]);
    const WriteRegion region = PayloadRegion(header, pos, size);
    // Every CG whose offset names the same entry is gathered, so writing back the region and its
    // elements restores them all; the CG asked for stays first, which EntryFingerprint's
    // EntryBytes form takes.
    std::vector<int> sharing{cg};
    for (int other = 0; other < t.header.entryCount; ++other)
        if (other != cg && t.entryPos[static_cast<std::size_t>(other)] == pos && InTables(t, other)) sharing.push_back(other);
    auto e = readAt(cg, size, region.begin, static_cast<std::size_t>(region.bytes), sharing);
    // Only read() sets block; readAt() leaves it false.
    if (e) e->block = region.block;
    return e;
}

Result<EntryBytes> SetEntries::readAt(int cg, PortraitSize size, int64_t position, std::size_t length,
                                      const std::vector<int>& sizeCgs) const
{
    const int s = static_cast<int>(size);
    EntryBytes e;
    e.cg = cg;
    e.size = size;
    e.position = position;
    e.region.resize(length);
    // The length comes from the caller, so a region past the file's end is an error.
    if (position < 0 || !files_[s].readAt(position, e.region.data(), length))
        return MakeError("payload-outside", "CG " + std::to_string(cg) + " 的像素数据超出文件：" + paths_[s]);
    for (int m : sizeCgs) {
        // One sharing CG no longer inside the tables fails the whole read.
        if (!InTables(tables_[s], m)) return MakeError("cg-out-of-range", "CG " + std::to_string(m) + " 不在头像库里：" + paths_[s]);
        e.sizeElements.emplace_back(m, ElementOf(tables_[s], m));
    }
    return e;
}

std::optional<Picture> SetEntries::shown(int cg, PortraitSize size) const
{
    const int s = static_cast<int>(size);
    auto located = LocateEntry(files_[s], tables_[s], cg);
    // An entry of zero width or height shows nothing, as does one that cannot be located.
    if (!located || located->width == 0 || located->height == 0) return std::nullopt;
    std::vector<uint8_t> payload(static_cast<std::size_t>(located->payloadBytes));
    if (!files_[s].readAt(located->payloadPos, payload.data(), payload.size())) return std::nullopt;
    if (located->payload == PayloadKind::Raw) return VisibleOf(payload, located->side, located->width, located->height);
    // A block payload is decoded into a full side by side raw grid first, then cut like a raw one.
    std::vector<uint8_t> grid(static_cast<std::size_t>(RawPayloadBytes(located->side)));
    DecodeBlocks(payload.data(), located->side, grid.data());
    return VisibleOf(grid, located->side, located->width, located->height);
}

Result<library::EntryFingerprint> SetEntries::fingerprint(int cg, PortraitSize size) const
{
    const int s = static_cast<int>(size);
    return FingerprintEntry(files_[s], tables_[s], cg, size);
}

int64_t SetEntries::sizeElementPosition(PortraitSize size, int cg) const
{
    // No range check here; the sum is taken in 64 bits, so sizeTablePos 1000 and CG 3 give 1036.
    return tables_[static_cast<int>(size)].header.sizeTablePos + int64_t{cg} * kSizeElementSize;
}

Picture ShownAfterWrite(const EntryBytes& entry, const Picture& picture)
{
    // The block flag read() recorded chooses which encoding the picture goes through.
    return library::ShownAfterWrite(entry.size, picture, entry.block ? PayloadKind::Block : PayloadKind::Raw);
}

}  // namespace kao::pack
