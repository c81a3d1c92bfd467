/*
 * Keeps a folder of records, one per applied pack, each holding the bytes its writes replaced. A
 * record file is named by a six-digit sequence and a suffix giving its state: pending while its
 * write goes to the set, applied once commit renames it, and removing while a removal runs. Fill
 * and ParsePackRecord use the same field order behind a fixed header. HoldsReplaced tells whether
 * the set still holds the replaced bytes; applied and settle use it to decide whether an
 * interrupted apply or removal took effect.
 */
#include "pack/pack_records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "library/file.h"
#include "library/flush_group.h"
#include "library/record_file.h"
#include "os/files.h"
#include "os/paths.h"

namespace kao::pack {
namespace {

namespace fs = std::filesystem;
using library::RecordReader;
using library::RecordWriter;

// The header RecordWriter writes and RecordReader::open checks; a file without it parses as
// damaged.
constexpr char kMagic[8] = {'K', 'A', 'O', 'P', 'A', 'C', 'K', '1'};
// Records live in this folder beside the set's first file, in a subfolder named after that file.
constexpr char kStoreName[] = "kaoedit-packs";
// State suffixes that follow the six-digit sequence: applied, being applied, being removed.
constexpr char kApplied[] = ".pack";
constexpr char kPending[] = ".pack.pending";
constexpr char kRemoving[] = ".pack.removing";
constexpr std::size_t kMaxTextBytes = kMaxManifestBytes;
// The largest sequence that fits the six digits list expects; nextSequence stops at it.
constexpr uint32_t kMaxSequence = 999999;

Error Damaged(const std::string& path) { return MakeError("pack-record-damaged", "头像包的记录已损坏：" + path); }

// The CGs of the size elements the item replaced, in their recorded order, for readAt to read
// those elements back.
std::vector<int> SizeCgs(const RecordItem& item)
{
    std::vector<int> cgs;
    for (const auto& [cg, element] : item.replacedSizes) cgs.push_back(cg);
    return cgs;
}

// Reads at the recorded position and length, so the comparison is with the exact region the write
// covered.
Result<EntryBytes> Now(const SetEntries& entries, const RecordItem& item)
{
    return entries.readAt(item.cg, item.size, item.position, item.replaced.size(), SizeCgs(item));
}

// The record, its replaced bytes borrowed from it (nearly all of it; the rest is small).
void Fill(RecordWriter& w, const PackRecord& r)
{
    // The reserve estimate is 4096 for the header and texts, plus the manifest, plus 64 per item
    // for its fixed fields and 16 per size element (a 4-byte CG and 12 bytes). The borrowed
    // replaced bytes are left out of it.
    std::size_t size = 4096 + r.manifest.size();
    for (const RecordItem& i : r.items) size += 64 + i.replacedSizes.size() * 16;
    w.reserve(size);
    // The field order here must match ParsePackRecord's exactly.
    w.u32(r.sequence);
    w.u64(static_cast<uint64_t>(r.appliedAt));
    w.text(r.name);
    w.text(r.author);
    w.text(r.manifestSha256);
    w.text(EditionText(r.edition));
    w.text(SetText(r.set));
    w.text(r.manifest);
    w.u32(static_cast<uint32_t>(r.items.size()));
    for (const RecordItem& i : r.items) {
        w.u32(static_cast<uint32_t>(i.cg));
        w.u32(static_cast<uint32_t>(i.size));
        w.u64(static_cast<uint64_t>(i.position));
        w.u32(static_cast<uint32_t>(i.replaced.size()));
        w.borrow(i.replaced.data(), i.replaced.size());
        w.u32(static_cast<uint32_t>(i.replacedSizes.size()));
        for (const auto& [cg, element] : i.replacedSizes) {
            w.u32(static_cast<uint32_t>(cg));
            w.bytes(element.data(), element.size());
        }
        w.u64(static_cast<uint64_t>(i.written.position));
        w.u64(static_cast<uint64_t>(i.written.length));
        w.u64(i.written.digest);
    }
}

// Sets each item's fingerprint as the write leaves it (`after`), and drops the items it leaves
// as they were: a compressed entry that showed its picture already is not written.
template <typename After>
Status KeepWritten(PackRecord& record, const After& after)
{
    std::vector<RecordItem> kept;
    for (RecordItem& item : record.items) {
        auto written = after(item);
        if (!written) return written.error();
        // If the write leaves the fingerprint the replaced bytes already had, the entry is as it
        // was and the item is dropped; written is set only on kept items.
        if (*written == library::FingerprintOf(item.position, item.replaced, item.replacedSizes.front().second)) continue;
        item.written = *written;
        kept.push_back(std::move(item));
    }
    record.items = std::move(kept);
    return Ok();
}

}  // namespace

std::vector<int> PackRecord::cgs() const
{
    std::vector<int> out;
    for (const RecordItem& i : items) out.push_back(i.cg);
    // Sorted and without repeats: items for sizes L and S of CG 4 give 4 once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<uint8_t> PackRecordBytes(const PackRecord& r)
{
    RecordWriter w(kMagic);
    Fill(w, r);
    return std::move(w).seal();
}

Result<PackRecord> ParsePackRecord(const std::vector<uint8_t>& bytes, const std::string& path)
{
    RecordReader r;
    PackRecord rec;
    uint64_t at = 0;
    uint32_t count = 0;
    std::string edition, set;
    // Each text has its own limit, and the item count may be at most three per portrait of the
    // pack limit, so a damaged count cannot make the reserve below too large.
    if (!r.open(bytes, {kMagic}) || !r.u32(rec.sequence) || !r.u64(at) || !r.text(rec.name, kMaxNameBytes) ||
        !r.text(rec.author, kMaxAuthorBytes) || !r.text(rec.manifestSha256, 64) || !r.text(edition, 8) || !r.text(set, 8) ||
        !r.text(rec.manifest, kMaxTextBytes) || !r.u32(count) || count > static_cast<uint32_t>(kMaxPackPortraits) * 3 ||
        at > static_cast<uint64_t>(INT64_MAX))
        return Damaged(path);
    const auto e = ParseEdition(edition);
    if (!e || (set != "main" && set != "added")) return Damaged(path);
    rec.appliedAt = static_cast<int64_t>(at);
    rec.edition = *e;
    rec.set = set == "main" ? LibrarySet::Main : LibrarySet::Added;
    rec.items.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        RecordItem i;
        uint32_t cg = 0, size = 0, length = 0, elements = 0;
        uint64_t position = 0;
        if (!r.u32(cg) || !r.u32(size) || !r.u64(position) || !r.u32(length) || cg >= static_cast<uint32_t>(kMaxCg) || size > 2 ||
            position > static_cast<uint64_t>(INT64_MAX) || !r.bytes(length, i.replaced) || !r.u32(elements) ||
            elements == 0 || elements > r.left() / 16)
            return Damaged(path);
        i.cg = static_cast<int>(cg);
        i.size = static_cast<PortraitSize>(size);
        i.position = static_cast<int64_t>(position);
        for (uint32_t m = 0; m < elements; ++m) {
            uint32_t member = 0;
            std::vector<uint8_t> element;
            if (!r.u32(member) || member >= static_cast<uint32_t>(kMaxCg) || !r.bytes(12, element)) return Damaged(path);
            SizeElement se{};
            std::copy(element.begin(), element.end(), se.begin());
            i.replacedSizes.emplace_back(static_cast<int>(member), se);
        }
        uint64_t writtenAt = 0, writtenLength = 0;
        if (!r.u64(writtenAt) || !r.u64(writtenLength) || !r.u64(i.written.digest) || writtenAt > static_cast<uint64_t>(INT64_MAX) ||
            writtenLength > static_cast<uint64_t>(INT64_MAX) || i.replacedSizes.front().first != i.cg)
            return Damaged(path);
        i.written.position = static_cast<int64_t>(writtenAt);
        i.written.length = static_cast<int64_t>(writtenLength);
        rec.items.push_back(std::move(i));
    }
    // Trailing bytes make the record damaged.
    if (!r.atEnd()) return Damaged(path);
    return rec;
}

bool HoldsReplaced(const SetEntries& entries, const PackRecord& record)
{
    // True only when every item's region and size elements equal the replaced ones byte for byte,
    // so the set shows none of the pack's writes; a record with no items gives true.
    return std::all_of(record.items.begin(), record.items.end(), [&](const RecordItem& item) {
        auto now = Now(entries, item);
        return now && now->region == item.replaced && now->sizeElements == item.replacedSizes;
    });
}

Status FingerprintWritten(const SetEntries& entries, PackRecord& record)
{
    // After a write: fingerprints read from the set itself.
    return KeepWritten(record, [&](const RecordItem& item) { return entries.fingerprint(item.cg, item.size); });
}

Status FingerprintPlanned(const library::PlannedWrite& planned, PackRecord& record)
{
    // Before a write: the fingerprints the planned write will leave.
    return KeepWritten(record, [&](const RecordItem& item) { return planned.fingerprintAfter(item.cg, item.size); });
}

PackRecords::PackRecords(const library::SetPaths& paths)
    : folder_(library::FolderOf(paths[0]) + "/" + kStoreName + "/" + library::NameOf(paths[0]))
{
}

std::string PackRecords::path(uint32_t sequence, const char* suffix) const
{
    char name[16];
    // Sequence 42 gives 000042, and with the applied suffix 000042.pack.
    std::snprintf(name, sizeof name, "%06u", sequence);
    return folder_ + "/" + name + suffix;
}

std::vector<PackRecords::Found> PackRecords::list() const
{
    std::vector<Found> found;
    std::error_code ec;
    // An absent or unreadable folder sets ec and leaves the list empty instead of failing.
    for (const auto& entry : fs::directory_iterator(os::FsPath(folder_), ec)) {
        const std::string name = os::NarrowPath(entry.path().filename());
        // A name needs six digits and then a known suffix; anything else in the folder is skipped.
        if (name.size() < 7 || !std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; })) continue;
        const std::string suffix = name.substr(6);
        if (suffix != kApplied && suffix != kPending && suffix != kRemoving) continue;
        found.push_back({static_cast<uint32_t>(std::stoul(name.substr(0, 6))), suffix});
    }
    // Sorted by sequence only, so files of one sequence in different states have no set order
    // among them.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.sequence < b.sequence; });
    return found;
}

Result<PackRecord> PackRecords::read(uint32_t sequence, const char* suffix) const
{
    const std::string p = path(sequence, suffix);
    auto bytes = library::ReadWholeFile(p, kMaxPackRecordBytes);
    if (!bytes) return bytes.error();
    auto record = ParsePackRecord(*bytes, p);
    // The sequence inside the file must match the one in its name, or the record counts as
    // damaged.
    if (record && record->sequence != sequence) return Damaged(p);
    return record;
}

Result<std::vector<PackRecord>> PackRecords::applied(const SetEntries& entries) const
{
    const std::vector<Found> found = list();
    std::vector<PackRecord> out;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Found& f = found[k];
        const bool hasApplied = std::any_of(found.begin(), found.end(), [&](const Found& o) {
            return o.sequence == f.sequence && o.suffix == kApplied;
        });
        // An applied file wins over a pending or removing one with the same sequence.
        if (f.suffix != kApplied && hasApplied) continue;
        auto record = read(f.sequence, f.suffix.c_str());
        if (!record) return record.error();
        // An interrupted apply counts where it wrote; an interrupted removal where it did not.
        if (f.suffix != kApplied && HoldsReplaced(entries, *record)) continue;
        out.push_back(std::move(*record));
    }
    return out;
}

Status PackRecords::settle(const SetEntries& entries)
{
    // Records that never got their name: a writer ended while writing them.
    library::RemoveLeftoverTemporaries(folder_);
    for (const Found& f : list()) {
        const std::string p = path(f.sequence, f.suffix.c_str());
        if (f.suffix == kApplied) continue;
        // A pending file beside its applied one is not needed, because the applied one stands.
        if (f.suffix == kPending && library::FileExists(path(f.sequence, kApplied))) {
            (void)library::RemoveFile(p);
            continue;
        }
        auto record = read(f.sequence, f.suffix.c_str());
        if (!record) return record.error();
        // before means the set still holds the replaced bytes: the write did not land, or the
        // removal restored them.
        const bool before = HoldsReplaced(entries, *record);
        // A pending record whose write never landed is only dropped. One whose write landed is
        // first written whole as applied, then its pending file goes.
        if (f.suffix == kPending) {
            if (!before) {
                // Written whole again: a record an earlier version left pending lacks the
                // fingerprints of what its write left.
                if (auto s = FingerprintWritten(entries, *record); !s) return s;
                if (auto s = write(*record, kApplied); !s) return s;
            }
            dropPending(f.sequence);
        } else if (before) {
            if (auto s = finishRemoval(f.sequence); !s) return s;
        } else {
            unmarkRemoving(f.sequence);
        }
    }
    return Ok();
}

uint32_t PackRecords::nextSequence() const
{
    const std::vector<Found> found = list();
    // Gives 1 for an empty folder, else one past the highest sequence, capped at kMaxSequence.
    return found.empty() ? 1 : std::min(found.back().sequence + 1, kMaxSequence);
}

Status PackRecords::writePending(const PackRecord& record, const library::PlannedWrite& planned)
{
    std::error_code ec;
    // The folder is created on first use; it may exist already.
    fs::create_directories(os::FsPath(folder_), ec);
    if (ec) return MakeError("pack-records-unwritable", "无法创建头像包记录的文件夹：" + folder_ + "（" + ec.message() + "）");
    RecordWriter w(kMagic);
    Fill(w, record);
    // The pending record is handed to the planned write to be kept with it, not written here.
    return planned.keepWithWrite(path(record.sequence, kPending), w.sealPieces());
}

Status PackRecords::write(const PackRecord& record, const char* suffix) const
{
    RecordWriter w(kMagic);
    Fill(w, record);
    // Used by settle: the record is written atomically under the given state's name.
    return library::WriteFileAtomically(path(record.sequence, suffix), w.sealPieces());
}

// The record counts as applied only once renamed; flushing the folder is left to the group.
Status PackRecords::commit(uint32_t sequence, library::FlushGroup& group) { return rename(sequence, kPending, kApplied, &group); }

void PackRecords::dropPending(uint32_t sequence) { (void)library::RemoveFile(path(sequence, kPending)); }

Status PackRecords::markRemoving(uint32_t sequence, library::FlushGroup& group) { return rename(sequence, kApplied, kRemoving, &group); }

Status PackRecords::finishRemoval(uint32_t sequence, library::FlushGroup* group)
{
    const std::string p = path(sequence, kRemoving);
    // With a group, the folder is added to it so the group flushes the removal along with the
    // rest.
    if (!group) return library::RemoveFile(p);
    if (auto s = library::RemoveFile(p, false); !s) return s;
    group->addFolder(folder_);
    return Ok();
}

// Errors are ignored; a failed rename leaves the removing file in place.
void PackRecords::unmarkRemoving(uint32_t sequence) { (void)rename(sequence, kRemoving, kApplied, nullptr); }

Status PackRecords::rename(uint32_t sequence, const char* from, const char* to, library::FlushGroup* group) const
{
    const std::string was = path(sequence, from), now = path(sequence, to);
    if (const int err = os::Rename(was, now, true); err != 0)
        return MakeError("pack-records-unwritable", "无法改写头像包的记录：" + was + "（" + os::ErrorText(err) + "）");
    // The new name is made lasting either with the group's other folders or at once by syncing
    // this folder.
    if (group) group->addFolder(folder_);
    else library::SyncFolderOf(now);
    return Ok();
}

}  // namespace kao::pack
