#pragma once
// The save journal: before a save writes into a library, the bytes it will overwrite are put into
// a journal file beside the program, flushed. A journal found at the next start means the save
// was interrupted, and its bytes are written back.
//
// File layout (little-endian): "KAOJRNL1", u32 record count, then per record u32 path length,
// the path (UTF-8), u64 position, u64 length, the old bytes; last a u32 FNV-1a checksum of all
// that precedes it. The file is written whole and renamed into place, so it is complete or absent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

struct JournalRecord {
    std::string path;
    int64_t position = 0;
    std::vector<uint8_t> bytes;
};

struct JournalOptions {
    bool flush = true;  // fsync the journal (off only for measurements)
};

Status WriteJournal(const std::string& journalPath, const std::vector<JournalRecord>& records,
                    JournalOptions options = {});
Result<std::vector<JournalRecord>> ReadJournal(const std::string& journalPath);

// Writes the records' bytes back, in order, each file flushed.
Status RestoreRecords(const std::vector<JournalRecord>& records);

// An error while a journal is on disk: it holds the only copy of an interrupted write's old
// bytes, and the files hold a half-written change until it is rolled back.
Status CheckNoPendingJournal(const std::string& journalPath);

struct JournaledWriteOptions {
    bool flush = true;  // fsync the journal and the files (off only for measurements)
    // Called after each file's changes are written and flushed, with the file's path (tests stop
    // a write there).
    std::function<void(const std::string& path)> afterFile;
};

// Writes byte regions into existing files, all-or-nothing: the regions' old bytes go to the
// journal first (flushed), then the new bytes are written file by file, each file flushed, and
// the journal is removed. A failure on the way writes the old bytes back. A journal already on
// disk is an error (CheckNoPendingJournal).
Status WriteJournaled(const std::vector<JournalRecord>& changes, const std::string& journalPath,
                      const JournaledWriteOptions& options = {});

enum class RollBack { NothingToDo, RolledBack };

// Rolls back an interrupted save, then removes the journal. A journal that cannot be read or
// applied is kept, and the error says so.
Result<RollBack> RollBackJournal(const std::string& journalPath);

}  // namespace kao::library
