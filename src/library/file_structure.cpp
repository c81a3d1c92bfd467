/*
 * Builds and checks the layout of one library file before anything is written into it. Read and
 * Reread load the header and both tables, and index() groups the CGs by the entry position their
 * offset names, giving each distinct position a slot. checkTables then refuses a file whose tables
 * overlap the header, each other or any entry. writeRegion checks one payload write against the
 * same index, and entriesReaching finds the few entries that start close enough before the written
 * bytes to reach them. Entry kinds are read lazily through kindOf and cached in kinds_, which
 * Reread resets because the entries' bytes may have changed.
 */
#include "library/file_structure.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "library/format.h"
#include "library/le.h"

namespace kao::library {
namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// The longest an entry can be: its header, the 12 bytes before raw pixels, a raw 256 x 256 texture.
constexpr int64_t kMaxEntryBytes = kRawPixelsOffset + RawPayloadBytes(kMaxWidth);

// Half-open ranges [a0, a1) and [b0, b1) overlap only when each starts before the other ends, so
// touching ranges such as [0, 32) and [32, 40) do not overlap.
bool Overlaps(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1; }

// The tag is the same for every overlap checkTables finds; the message carries what overlaps what,
// followed by the file's path.
Error Damaged(const std::string& what, const std::string& path)
{
    return MakeError("library-damaged", "库文件已损坏：" + what + "：" + path);
}

// Joins the CG numbers with the list mark, with none before the first or after the last: {3, 7, 9}
// gives the three numbers with two marks between them.
std::string CgList(const std::vector<int>& cgs)
{
    std::string s;
    for (int cg : cgs) s += (s.empty() ? "" : "、") + Num(cg);
    return s;
}

}  // namespace

// The order of steps is needed: checkTables walks positions_ and members_, so index() must run
// first, and portraitSide_ must be set before both because checkTables passes it as the side of
// entries with no portrait width.
Result<FileStructure> FileStructure::Read(const File& file, PortraitSize size)
{
    auto tables = ReadTables(file);
    if (!tables) return tables.error();
    FileStructure s;
    s.tables_ = std::move(*tables);
    s.portraitSide_ = kPortraitDims[static_cast<int>(size)].side;
    s.index();
    if (auto ok = s.checkTables(file); !ok) return ok.error();
    return s;
}

Result<FileStructure> FileStructure::Reread(const File& file, FileStructure earlier)
{
    auto tables = ReadTables(file);
    if (!tables) return tables.error();
    // The index follows from the offset table and, for who counts as inside both tables, SizeCount.
    const bool sameIndex = tables->header.sizeCount == earlier.tables_.header.sizeCount && tables->entryPos == earlier.tables_.entryPos;
    earlier.tables_ = std::move(*tables);
    // With the same offsets and SizeCount, positions_, firstCg_, members_ and slotOf_ all still
    // hold, so only the cached kinds are dropped. For example, a save that rewrote payloads alone
    // keeps the index and rereads each kind when a check next needs it.
    if (sameIndex) earlier.kinds_.assign(earlier.positions_.size(), Kind::Unknown);
    else earlier.index();
    if (auto ok = earlier.checkTables(file); !ok) return ok.error();
    return earlier;
}

// Sorting (position, CG) pairs puts the CGs that name one entry next to each other, in ascending
// CG order. Example: offsets {100, 100, -1, 50} with SizeCount 2 give positions_ {50, 100},
// firstCg_ {3, 0}, members_ {0, 1}, memberStart_ {0, 0, 2} and slotOf_ {1, 1, -1, 0}.
void FileStructure::index()
{
    const int count = tables_.header.entryCount;
    std::vector<std::pair<int64_t, int>> byPosition;
    byPosition.reserve(static_cast<std::size_t>(count));
    for (int cg = 0; cg < count; ++cg)
        if (const int64_t pos = tables_.entryPos[static_cast<std::size_t>(cg)]; pos >= 0) byPosition.emplace_back(pos, cg);
    // Files keep their entries in CG order as a rule; then nothing needs sorting.
    if (!std::is_sorted(byPosition.begin(), byPosition.end())) std::sort(byPosition.begin(), byPosition.end());
    positions_.clear();
    firstCg_.clear();
    memberStart_.clear();
    members_.clear();
    slotOf_.assign(static_cast<std::size_t>(count), -1);
    for (const auto& [pos, cg] : byPosition) {
        if (positions_.empty() || positions_.back() != pos) {
            positions_.push_back(pos);
            firstCg_.push_back(cg);
            memberStart_.push_back(static_cast<int>(members_.size()));
        }
        slotOf_[static_cast<std::size_t>(cg)] = static_cast<int>(positions_.size() - 1);
        // Only CGs inside both tables have a width, so only they join members_; a CG at or past
        // SizeCount still gets its slot in slotOf_.
        if (cg < tables_.header.sizeCount) members_.push_back(cg);
    }
    // Closing mark: a slot's members run from memberStart_[slot] up to memberStart_[slot + 1], so
    // this vector holds one more element than positions_.
    memberStart_.push_back(static_cast<int>(members_.size()));
    kinds_.assign(positions_.size(), Kind::Unknown);
}

std::span<const int> FileStructure::sharing(int cg) const
{
    // Empty for a CG outside the offset table or one with a negative offset. A CG at or past
    // SizeCount gets its entry's members, which do not include that CG itself.
    if (cg < 0 || cg >= entryCount() || slotOf_[static_cast<std::size_t>(cg)] < 0) return {};
    const auto slot = static_cast<std::size_t>(slotOf_[static_cast<std::size_t>(cg)]);
    return std::span<const int>(members_).subspan(static_cast<std::size_t>(memberStart_[slot]),
                                                  static_cast<std::size_t>(memberStart_[slot + 1] - memberStart_[slot]));
}

// Reads the entry's kind field once and caches it even through a const structure, which is why
// kinds_ is mutable. An entry whose header does not fit in the file, or whose field cannot be
// read, is Outside; any value other than kBlockKind counts as Raw.
FileStructure::Kind FileStructure::kindOf(const File& file, std::size_t slot) const
{
    Kind& kind = kinds_[slot];
    if (kind == Kind::Unknown) {
        const int64_t pos = positions_[slot];
        uint8_t field[2];
        if (pos + kEntryHeaderSize > file.size() || !file.readAt(pos + kEntryKindOffset, field, sizeof field)) kind = Kind::Outside;
        else kind = ReadU16(field) == kBlockKind ? Kind::Block : Kind::Raw;
    }
    return kind;
}

// An entry reaches over its header and, where a CG inside both tables gives it a texture side,
// the largest payload of its kind that those CGs' widths call for. A width that is no portrait
// width counts as unknownSide's (0: as it stands).
FileStructure::Extent FileStructure::extentOf(const File& file, std::size_t slot, int unknownSide) const
{
    const int64_t pos = positions_[slot];
    // Starts from the header alone. An Outside entry reaches no further, and neither does one with
    // no members or whose widths give no side.
    Extent e{pos, pos + kEntryHeaderSize};
    const Kind kind = kindOf(file, slot);
    if (kind == Kind::Outside) return e;
    int side = 0;
    for (int i = memberStart_[slot]; i < memberStart_[slot + 1]; ++i) {
        const int width = tables_.width(members_[static_cast<std::size_t>(i)]);
        const bool portrait = std::any_of(std::begin(kPortraitDims), std::end(kPortraitDims), [&](const PortraitDims& d) { return d.width == width; });
        // Example: members of widths 96 and 60 give sides 128 and 64, so side is 128. A width of
        // 100 is no portrait width, so with unknownSide 256 the side becomes 256.
        side = std::max({side, TextureSide(width), portrait ? 0 : unknownSide});
    }
    // A block payload follows the header directly, while raw pixels start after the 12 prefix
    // bytes. For side 128, a block entry ends 44 + 32 * 32 * 16 = 16428 bytes past pos and a raw
    // one ends 56 + 128 * 128 * 4 = 65592 bytes past pos.
    if (side > 0) e.end = kind == Kind::Block ? pos + kEntryHeaderSize + BlockPayloadBytes(side) : pos + kRawPixelsOffset + RawPayloadBytes(side);
    return e;
}

std::vector<std::size_t> FileStructure::entriesReaching(const File& file, int64_t begin, int64_t end, std::size_t except,
                                                        int unknownSide) const
{
    // Only an entry that starts less than one longest entry before `begin` can reach it.
    std::vector<std::size_t> hit;
    // Because positions_ is ascending, lower_bound gives the first entry at or after end, and no
    // entry from there on can overlap [begin, end). i-- then visits the earlier slots, nearest
    // first.
    auto i = static_cast<std::size_t>(std::lower_bound(positions_.begin(), positions_.end(), end) - positions_.begin());
    while (i-- > 0 && positions_[i] + kMaxEntryBytes > begin) {
        if (i == except) continue;
        const Extent e = extentOf(file, i, unknownSide);
        if (Overlaps(begin, end, e.begin, e.end)) hit.push_back(i);
    }
    // Slots are collected from the back, so they are reversed into ascending slot order, which is
    // also ascending position order.
    std::reverse(hit.begin(), hit.end());
    return hit;
}

std::vector<int> FileStructure::cgsOf(const std::vector<std::size_t>& slots) const
{
    std::vector<int> cgs;
    for (std::size_t slot : slots) {
        // An entry that no CG inside both tables names is reported by its lowest naming CG, so
        // every slot adds at least one number.
        if (memberStart_[slot] == memberStart_[slot + 1]) cgs.push_back(firstCg_[slot]);
        for (int i = memberStart_[slot]; i < memberStart_[slot + 1]; ++i) cgs.push_back(members_[static_cast<std::size_t>(i)]);
    }
    std::sort(cgs.begin(), cgs.end());
    return cgs;
}

Status FileStructure::checkTables(const File& file) const
{
    const LibraryHeader& hd = tables_.header;
    // The counts are widened to 64 bits before multiplying, so a large EntryCount or SizeCount
    // cannot overflow the end positions.
    const int64_t offsetEnd = hd.offsetTablePos + int64_t{hd.entryCount} * kOffsetElementSize;
    const int64_t sizeEnd = hd.sizeTablePos + int64_t{hd.sizeCount} * kSizeElementSize;
    const std::string& path = file.path();
    if (Overlaps(hd.offsetTablePos, offsetEnd, 0, kHeaderSize)) return Damaged("偏移表与文件头重叠", path);
    if (Overlaps(hd.sizeTablePos, sizeEnd, 0, kHeaderSize)) return Damaged("尺寸表与文件头重叠", path);
    if (Overlaps(hd.offsetTablePos, offsetEnd, hd.sizeTablePos, sizeEnd)) return Damaged("偏移表与尺寸表重叠", path);
    const struct {
        const char* name;
        int64_t begin;
        int64_t end;
    } tables[] = {{"偏移表", hd.offsetTablePos, offsetEnd}, {"尺寸表", hd.sizeTablePos, sizeEnd}};
    // The widths that tell how far an entry reaches are the size table's own: where the table
    // lies in an entry, they are that entry's pixels. So an entry whose width is no portrait
    // width counts as reaching as far as a portrait of the file's size does.
    for (const auto& t : tables) {
        // positions_.size() is no slot, so passing it as except leaves no entry out of the check.
        const auto hit = entriesReaching(file, t.begin, t.end, positions_.size(), portraitSide_);
        if (!hit.empty()) return Damaged(std::string(t.name) + "与 CG " + CgList(cgsOf(hit)) + " 的条目重叠", path);
    }
    return Ok();
}

Result<WriteRegion> FileStructure::writeRegion(const File& file, int cg, PortraitSize size) const
{
    const std::string& path = file.path();
    const LibraryHeader& hd = tables_.header;
    const std::string what = std::string(SizeLetter(size)) + " 库中的 CG " + Num(cg);
    if (!has(cg))
        return MakeError("cg-out-of-range", what + " 超出范围（EntryCount=" + Num(hd.entryCount) + "，SizeCount=" +
                                                Num(hd.sizeCount) + "）：" + path);
    const int64_t pos = tables_.entryPos[static_cast<std::size_t>(cg)];
    const int slot = slotOf_[static_cast<std::size_t>(cg)];
    // slotOf_ is -1 for a negative offset; such an entry is Outside without reading the file.
    const Kind kind = slot < 0 ? Kind::Outside : kindOf(file, static_cast<std::size_t>(slot));
    if (kind == Kind::Outside) return MakeError("entry-outside", what + " 的条目位置 " + Num(pos) + " 超出文件：" + path);
    const WriteRegion region = PayloadRegion(kind == Kind::Block, pos, size);
    const std::string kindText = region.block ? "压缩格式的头像" : "未压缩的头像";
    // Checked in a fixed order: the file's end, then the header and tables, then other entries.
    // The message names the first reason found.
    if (region.end() > file.size()) return MakeError("payload-outside", what + " 的像素数据会超出文件末尾：" + path);
    const int64_t offsetEnd = hd.offsetTablePos + int64_t{hd.entryCount} * kOffsetElementSize;
    const int64_t sizeEnd = hd.sizeTablePos + int64_t{hd.sizeCount} * kSizeElementSize;
    if (Overlaps(region.begin, region.end(), 0, kHeaderSize) || Overlaps(region.begin, region.end(), hd.offsetTablePos, offsetEnd) ||
        Overlaps(region.begin, region.end(), hd.sizeTablePos, sizeEnd))
        return MakeError("payload-overlaps", what + " 的空间不够写入" + kindText + "，会覆盖文件的表：" + path);
    // except is the CG's own slot, so the entry being written does not count against itself.
    // unknownSide 0 takes other entries' widths as they stand, unlike checkTables, which widens
    // unknown widths to the file's portrait side.
    const auto hit = entriesReaching(file, region.begin, region.end(), static_cast<std::size_t>(slot), 0);
    if (!hit.empty())
        return MakeError("payload-overlaps", what + " 的空间不够写入" + kindText + "，会覆盖其他条目（CG " + CgList(cgsOf(hit)) +
                                                 "）的数据：" + path);
    return region;
}

}  // namespace kao::library
