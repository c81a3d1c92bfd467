#pragma once
// How programs get at a library set safely. A writer locks the set's files exclusively and first
// repairs what an interrupted save left (its journal, and what earlier versions left in a program
// folder); a reader locks the files it reads shared, after any journal of theirs is rolled back.
// Where a journal cannot be rolled back (read-only files or folder), readers refuse to read a
// half-written set and say why.

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/journal.h"
#include "library/set_lock.h"

namespace kao::library {

struct AccessOptions {
    std::chrono::milliseconds wait = DefaultLockWait();
    // What earlier versions kept in a program folder: the journal of an interrupted save and the
    // originals store. Empty: none.
    std::string legacyJournal;
    std::string legacyOriginals;
};

struct SetAccess {
    FileLocks locks;
    bool rolledBack = false;  // an interrupted save was rolled back first
};

// The originals store of a set: beside its files.
std::string SetOriginalsFolder(const SetPaths& paths);

// For a writer, who keeps the result until its own journal is gone.
Result<SetAccess> LockSetForWriting(const SetPaths& paths, const AccessOptions& options);

// For a reader of some library files (one file, or a set's three), for the time of one read.
Result<SetAccess> LockForReading(const std::vector<std::string>& files, const AccessOptions& options = {});

// Rolls back whatever interrupted save concerns a set, and nothing else (the editor's start).
Result<bool> RollBackInterruptedSaves(const SetPaths& paths, const AccessOptions& options);

}  // namespace kao::library
