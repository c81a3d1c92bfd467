#pragma once
// The save journal: before a save writes into a library set, the bytes it will overwrite are put
// into a journal file beside the set, flushed. A journal found later means the save was
// interrupted, and whoever holds the set's exclusive lock writes its bytes back.
//
// Record (see record_file.h), magic "KAOJRNL1": u32 record count, then per record u32 path
// length, the path (UTF-8), u64 position, u64 length, the old bytes. A journal whose files were
// all written but that could not be removed is marked finished in place: its magic becomes
// "KAOJDONE", and it is removed without writing anything back.
//
// The journal of a set is "kaoedit-<L>+<M>+<S>.journal" in the folder of its L file, so that a
// reader of any one file finds it by name; the journal written by earlier versions,
// "kaoedit-save.journal" in a program folder, is still read and rolled back.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/set_lock.h"

namespace kao::library {

// The L, M and S files of a set, in that order.
using SetPaths = std::array<std::string, 3>;

struct JournalRecord {
    std::string path;
    int64_t position = 0;
    std::vector<uint8_t> bytes;
    int64_t end() const { return position + static_cast<int64_t>(bytes.size()); }
};

struct Journal {
    std::vector<JournalRecord> records;
    bool finished = false;  // every file was written: nothing to write back
};

struct JournalOptions {
    bool flush = true;  // fsync the journal (off only for measurements)
};

// The journal of a set, beside its files.
std::string SetJournalPath(const SetPaths& paths);
// The set journals in the folder of file whose name lists the file's name.
std::vector<std::string> JournalsNaming(const std::string& file);
// Those naming any of files, each once, ascending.
std::vector<std::string> JournalsNaming(const std::vector<std::string>& files);

// Written whole under a temporary name of this writer's own, then renamed into place.
Status WriteJournal(const std::string& journalPath, const std::vector<JournalRecord>& records,
                    JournalOptions options = {});
Result<Journal> ReadJournal(const std::string& journalPath);
// Turns a journal into a finished one, flushed; its bytes are never written back.
Status MarkJournalFinished(const std::string& journalPath);

// Writes the records' bytes back, in order, each file flushed.
Status RestoreRecords(const std::vector<JournalRecord>& records);

class FlushGroup;

// A whole file written under a temporary name, to be renamed into place with the journal.
struct NamedWithJournal {
    std::string temp;
    std::string path;
};

struct JournaledWriteOptions {
    bool flush = true;  // flush the journal and the files (off only for measurements)
    // Called after each file's changes are written, with the file's path (tests stop a write
    // there). The files are flushed together after the last one.
    std::function<void(const std::string& path)> afterFile;
    // What the caller keeps beside the set before the write (originals, pack records), written
    // unflushed and told to this group: made durable together with the journal's bytes, before
    // the journal gets its name. The group then serves the write's own phases.
    FlushGroup* kept = nullptr;
    // Files the caller wrote with what it keeps (temporaries of the kept group): renamed into
    // place once they are on disk, just before the journal gets its name, and flushed with it.
    // Where the write stops before that, they are removed.
    std::vector<NamedWithJournal> namedWithJournal;
};

// Writes byte regions into existing files, all-or-nothing, for a caller that holds the
// exclusive lock on every file, in phases of one flush each (group commit): the regions' old
// bytes go into the journal, flushed with whatever the caller keeps, then the journal gets its
// name (flushed); the new bytes are written into every file, then flushed together; then the
// journal is removed (flushed). A failure on the way writes the old bytes back. Once every file
// is flushed the save stands: a journal that cannot be removed is marked finished instead. A
// journal already on disk is an error.
Status WriteJournaled(const std::vector<JournalRecord>& changes, const std::string& journalPath,
                      const JournaledWriteOptions& options = {});

enum class RollBack { NothingToDo, RolledBack };

// Rolls back an interrupted save whose files the caller holds locked exclusively, then removes
// the journal. A journal that cannot be read or applied, or that names a file the caller does
// not hold, is kept, and the error says so.
Result<RollBack> RollBackJournal(const std::string& journalPath, const FileLocks& held);

// Rolls back a journal found by name (an earlier version's, or another set's): takes the
// exclusive lock on the files it names, then as above.
Result<RollBack> RollBackFoundJournal(const std::string& journalPath, std::chrono::milliseconds wait = DefaultLockWait());

}  // namespace kao::library
