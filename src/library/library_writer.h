#pragma once
// Writing portraits into the three files (L, M, S) of one library set, in place, each entry in its
// own kind: raw pixels into a raw entry; into a block entry, the colour halves of its blocks,
// encoded from the same grid a raw write would store, every alpha half kept as the file holds it.
// A size whose picture a block entry shows already is left as it is, so that a portrait is not
// encoded again (and loses nothing) when only another size changed.
//
// All-or-nothing: the writer holds the set's exclusive lock from its checks until its journal is
// gone. Every check (each file's structure undamaged, see file_structure.h; the CG number inside
// the tables of all three files; the payload of the entry's kind inside the file and clear of the
// header, the tables and every other entry's header and payload; each file writable) runs on what
// the files hold under that lock, before the first byte is written. A write changes the payloads
// and the size elements of the CGs whose entries it fills, nothing else. The bytes to be
// overwritten go to the journal beside the set first; the journal is removed once all three files
// are flushed. The first original of a changed entry is kept pending before that, and counts
// only once the save stands (see originals_store.h).
//
// A save compares before it swaps: a write may carry, per size, the fingerprint of what its
// caller read (Library::fingerprint under the set's shared lock, see entry_fingerprint.h). The
// writer compares every fingerprint given, under its exclusive lock and with the other checks;
// where an entry holds anything else, nothing is written, the error tag is "entry-changed", and
// the caller receives the changed CGs and sizes (ChangedEntry, with what they hold now, so that
// it can ask the user and, if told to, write again over exactly what it asked about). No write
// skips a fingerprint it was given; the editor's save writes only the sizes the user changed,
// each with its fingerprint (WritePortraits with a PortraitWrite).
//
// CGs whose offsets name one entry (the same position) share its pixels: a write changes them
// all, their size elements are set together and their originals kept together, and the writer
// says which other CGs a write changes.

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/entry_fingerprint.h"
#include "library/journal.h"
#include "library/portrait_grid.h"
#include "library/set_access.h"

namespace kao::library {

// One portrait to write; a size without a picture is left as it is in its file.
struct PortraitWrite {
    int cg = 0;
    std::array<std::optional<Picture>, 3> pictures;
    // Per size, what the entry held when the pictures were made (Library::fingerprint, taken
    // under the same shared lock as the read). Every one given is compared, under the writer's
    // exclusive lock and with the other checks; where an entry holds anything else now, nothing
    // of the batch is written and the error tag is "entry-changed". A size may have a
    // fingerprint without a picture: the write then also requires that size unchanged.
    std::array<std::optional<EntryFingerprint>, 3> expected;
};

// A portrait whose entries no longer hold what a write expected: another program changed them.
struct ChangedEntry {
    int cg = 0;
    std::vector<PortraitSize> sizes;                       // L, M, S order
    std::array<std::optional<EntryFingerprint>, 3> found;  // what those entries hold now, where readable
};

struct WriteOptions : AccessOptions {
    bool keepOriginals = true;  // keep the first original of every changed entry beside the set
    bool flush = true;          // fsync the journal and the libraries (off only for measurements)
    // Called after each size's file has been written and flushed (tests stop a save here).
    std::function<void(PortraitSize)> afterSize;
    // Set from elsewhere (a window's cancel): a write stops while it prepares its bytes, at the
    // latest before its journal, having written nothing ("cancelled").
    const std::atomic<bool>* stop = nullptr;
};

// Other CGs that a write (or a restore) of cg changes too, because they share its entry in the
// files of the sizes listed.
struct SharedEntry {
    int cg = 0;
    std::vector<std::pair<int, std::vector<PortraitSize>>> others;  // CG, the sizes it shares
};

// What a batch would do, checked as its write checks it, under whatever lock the caller holds:
// the problems of the files (nothing of the batch can be written), every problem of each write
// (none where it may go ahead), the other CGs the writes change, and the entries that changed
// since their fingerprints were taken. A dry run and the write itself plan alike.
struct WritePlan {
    std::vector<Error> fileProblems;
    std::vector<std::vector<Error>> problems;  // per write of the batch, in its order
    std::vector<SharedEntry> shared;           // only writes that share an entry
    std::vector<ChangedEntry> changed;
};

struct RestoreReport {
    std::vector<int> restored;        // CG numbers put back (in at least one size)
    std::vector<int> noOriginal;      // asked for, but never changed
    std::vector<SharedEntry> shared;  // of the restored ones
};

// A write about to be made, shown to its caller once every check passed and its bytes are
// ready, before its journal and its first byte.
class PlannedWrite {
public:
    // The fingerprint the entry of CG cg in the file of size will have once the write stands
    // (what it has now, where the write leaves it as it is).
    Result<EntryFingerprint> fingerprintAfter(int cg, PortraitSize size) const;

private:
    friend class SetWriter;
    PlannedWrite(std::array<const File*, 3> files, std::array<const LibraryTables*, 3> tables, const std::vector<JournalRecord>& changes)
        : files_(files), tables_(tables), changes_(changes) {}
    std::array<const File*, 3> files_;
    std::array<const LibraryTables*, 3> tables_;
    PendingBytes changes_;
};

// Called by a write with its plan, also when it has nothing to change; an error stops the write,
// and nothing is written. A caller keeps its own record of the write here (see pack records).
using BeforeWrite = std::function<Status(const PlannedWrite&)>;

// The writer of one set, holding its exclusive lock for its life.
class SetWriter {
public:
    // Takes the lock (waiting at most options.wait), rolls back an interrupted save and merges
    // an earlier version's originals first.
    static Result<SetWriter> Open(const SetPaths& paths, const WriteOptions& options);

    bool rolledBack() const { return access_.rolledBack; }
    // The plan of a batch, as write() will check it.
    WritePlan plan(const std::vector<PortraitWrite>& writes) const;
    // Every problem of a batch, one per line; nothing written.
    std::vector<Error> check(const std::vector<PortraitWrite>& writes) const;
    // The other CGs each write of the batch changes (only writes that share an entry).
    std::vector<SharedEntry> shared(const std::vector<PortraitWrite>& writes) const;
    // Writes a batch of portraits in one journaled, all-or-nothing save. When the batch is
    // refused because entries changed ("entry-changed"), changed, when given, receives them.
    // before, when given, sees the write once it passed its checks (see BeforeWrite).
    Status write(const std::vector<PortraitWrite>& writes, std::vector<ChangedEntry>* changed = nullptr,
                 const BeforeWrite& before = {});
    // Puts the kept originals of the given CG numbers (all kept ones when cgs is empty) back
    // into the three files, in one journaled write. An original whose position no longer
    // matches its entry is refused, and nothing is written.
    Result<RestoreReport> restore(const std::vector<int>& cgs);

private:
    SetWriter(SetPaths paths, WriteOptions options, SetAccess access)
        : paths_(std::move(paths)), options_(std::move(options)), access_(std::move(access)) {}
    SetPaths paths_;
    WriteOptions options_;
    SetAccess access_;
};

// For a caller that holds a lock on the set (a shared one for a dry run): the batch's plan.
WritePlan PlanPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes);
// Checks a batch under a shared lock without writing anything: every problem, one per line.
std::vector<Error> CheckPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes);
// For a caller that holds a lock on the set: the other CGs each write changes.
std::vector<SharedEntry> SharedEntries(const SetPaths& paths, const std::vector<PortraitWrite>& writes);

// Open, then write; the lock is released when the journal is gone.
Status WritePortraitBatch(const SetPaths& paths, const std::vector<PortraitWrite>& writes, const WriteOptions& options,
                          std::vector<ChangedEntry>* changed = nullptr);
// The editor's save: the sizes of one portrait that it changed, each with the fingerprint of
// what it read, as SetWriter::write.
Status WritePortraits(const SetPaths& paths, const PortraitWrite& write, const WriteOptions& options,
                      std::vector<ChangedEntry>* changed = nullptr);
// All three pictures of one portrait, with no fingerprint.
Status WritePortraits(const SetPaths& paths, int cg, const std::array<Picture, 3>& pictures, const WriteOptions& options);
// Open, then restore.
Result<RestoreReport> RestoreOriginals(const SetPaths& paths, const std::vector<int>& cgs, const WriteOptions& options);

// "L、M": the sizes of a changed entry, for messages.
std::string DescribeSizes(const std::vector<PortraitSize>& sizes);

// "CG 12 (L M S), CG 20 (L)": the others of a shared entry, for messages and kaotool's output.
std::string DescribeShared(const SharedEntry& shared);

}  // namespace kao::library
