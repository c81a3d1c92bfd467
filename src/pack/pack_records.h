#pragma once
// The records of applied packs: one per pack applied to a set, beside the set like the originals
// store, holding for every entry the pack changed the exact bytes it replaced, so that removing
// the pack gives them back, and a fingerprint of what it wrote, so that a later change is seen.
//
// Layout: <folder of the set>/kaoedit-packs/<L file name>/<sequence>.pack, the sequence a
// six-digit number of our own (a pack's name is outside input and never a path). A record (see
// library/record_file.h), magic "KAOPACK1": u32 sequence, u64 time applied (seconds since
// 1970), text name, author, manifest SHA-256, edition, set, manifest; u32 item count; per item
// u32 CG, u32 size (0 L, 1 M, 2 S), u64 region position, u32 region length, the region's bytes as
// they were, u32 count of size elements, per element u32 CG and its 12 bytes as they were, then
// the writer's fingerprint of the entry as the pack left it (u64 position, u64 length, u64 digest).
//
// A record goes with the journaled write of its pack: written whole as "<sequence>.pack.pending"
// before the write (on disk with the write's originals, under its name from the moment the
// journal has its own), with the fingerprints the write will leave (the writer's plan), and
// renamed "<sequence>.pack" after it; a removal renames the record to
// "<sequence>.pack.removing" before its write and deletes it after. An interrupted apply or
// removal leaves such a name; the set's files, once their journal is rolled back, are either
// all before or all after the write, and Settle() finishes or drops the record by what they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "game/edition.h"
#include "library/journal.h"
#include "library/library_writer.h"
#include "pack/set_entries.h"

namespace kao::pack {

struct RecordItem {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    int64_t position = 0;
    std::vector<uint8_t> replaced;                        // the region as it was
    std::vector<std::pair<int, SizeElement>> replacedSizes;  // the CG's own first
    library::EntryFingerprint written;                     // the writer's fingerprint as the pack left it

    // The entry as the pack found it, to be written back.
    EntryBytes before() const { return {cg, size, false, position, replaced, replacedSizes}; }
};

struct PackRecord {
    uint32_t sequence = 0;
    int64_t appliedAt = 0;
    std::string name;
    std::string author;
    Digest manifestSha256;
    Edition edition = Edition::Expansion;
    LibrarySet set = LibrarySet::Main;
    std::string manifest;
    std::vector<RecordItem> items;

    // The CG numbers of the items, ascending, each once.
    std::vector<int> cgs() const;
};

// Limits of a record read back: every portrait of a pack raw, with its size elements.
inline constexpr int64_t kMaxPackRecordBytes = int64_t{kMaxPackPortraits} * (262144 + 65536 + 16384 + 3 * 256) + (int64_t{64} << 20);

std::vector<uint8_t> PackRecordBytes(const PackRecord& record);
Result<PackRecord> ParsePackRecord(const std::vector<uint8_t>& bytes, const std::string& path);

class PackRecords {
public:
    explicit PackRecords(const library::SetPaths& paths);
    const std::string& folder() const { return folder_; }

    // The applied packs, oldest first; a record an interrupted write left is counted as the set's
    // files say (for a reader, who changes nothing).
    Result<std::vector<PackRecord>> applied(const SetEntries& entries) const;
    // For the holder of the set's exclusive lock, after its journal is rolled back: finishes or
    // drops what an interrupted apply or removal left.
    Status settle(const SetEntries& entries);

    // The next sequence number.
    uint32_t nextSequence() const;
    // Before an apply's write: the record with what the entries hold now and the fingerprints
    // the write will leave, kept with the write (on disk with its originals, named with its
    // journal).
    Status writePending(const PackRecord& record, const library::PlannedWrite& planned);
    // After it: the pending record stands, renamed in the write's last phase.
    Status commit(uint32_t sequence, library::FlushGroup& group);
    // The write failed and was undone.
    void dropPending(uint32_t sequence);
    // Before a removal's write (on disk with its journal's bytes), and after it (with the
    // group's next flush; on its own without a group).
    Status markRemoving(uint32_t sequence, library::FlushGroup& group);
    Status finishRemoval(uint32_t sequence, library::FlushGroup* group = nullptr);
    void unmarkRemoving(uint32_t sequence);

private:
    std::string path(uint32_t sequence, const char* suffix) const;
    struct Found {
        uint32_t sequence;
        std::string suffix;
    };
    std::vector<Found> list() const;
    Result<PackRecord> read(uint32_t sequence, const char* suffix) const;
    // Written whole under its sequence and suffix.
    Status write(const PackRecord& record, const char* suffix) const;
    // The record of a sequence renamed from one suffix to another: flushed with the group, or
    // on its own.
    Status rename(uint32_t sequence, const char* from, const char* to, library::FlushGroup* group) const;

    std::string folder_;
};

// Whether the entries hold every region and size element the record's items replaced: the pack's
// write did not happen, or a removal's did.
bool HoldsReplaced(const SetEntries& entries, const PackRecord& record);
// The items' fingerprints as the entries hold them now; the items whose entries hold what they
// replaced are dropped (a write leaves a block entry that shows its picture already as it is).
Status FingerprintWritten(const SetEntries& entries, PackRecord& record);
// The same, as a write about to be made will leave them.
Status FingerprintPlanned(const library::PlannedWrite& planned, PackRecord& record);

}  // namespace kao::pack
