#pragma once
// How programs get at a library set safely. A writer locks the set's files exclusively and first
// repairs what an interrupted save left (its journal, and what earlier versions left in a program
// folder); a reader locks the files it reads shared, after any journal of theirs is rolled back.
// Where a journal cannot be rolled back (read-only files or folder), readers refuse to read a
// half-written set and say why.

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/journal.h"
#include "library/set_lock.h"

namespace kao::library {

struct AccessOptions {
    std::chrono::milliseconds wait = DefaultLockWait();
    LockWait lockWait;  // told when the wait for the set's lock begins, and asked whether to stop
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
// The CG numbers whose original the set's store keeps for any of its three files, ascending:
// one listing of the store per file, no record read.
std::vector<int> KeptOriginals(const SetPaths& paths);

// KeptOriginals for a reader that asks again and again (a page at a time): the store is listed
// again only when one of its folders has changed since. A change shows in the folder's
// modification time; a listing is kept only once that time is old enough that any later change
// must give another time, whatever the file system's clock steps.
class KeptOriginalsCache {
public:
    const std::vector<int>& kept(const SetPaths& paths);

private:
    using Stamp = std::array<std::optional<std::filesystem::file_time_type>, 3>;
    Stamp stampOf(const SetPaths& paths) const;

    SetPaths paths_;
    std::optional<Stamp> stamp_;  // nothing: list again next time
    std::vector<int> cgs_;
};

// For a writer, who keeps the result until its own journal is gone.
Result<SetAccess> LockSetForWriting(const SetPaths& paths, const AccessOptions& options);

// For a reader of some library files (one file, or a set's three), for the time of one read.
Result<SetAccess> LockForReading(const std::vector<std::string>& files, const AccessOptions& options = {});

// Rolls back whatever interrupted save concerns a set, and nothing else (the editor's start).
Result<bool> RollBackInterruptedSaves(const SetPaths& paths, const AccessOptions& options);

}  // namespace kao::library
