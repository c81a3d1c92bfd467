#pragma once
// A batch into its set: every row in one journaled, all-or-nothing write through the library
// writer (the set's exclusive lock, each entry compared with what the row read, originals kept),
// with progress and a stop that is heard until the write's journal begins.

#include <atomic>
#include <functional>
#include <vector>

#include "common/result.h"
#include "library/library_writer.h"

namespace kao::batch {

struct ApplyOptions {
    library::WriteOptions write;  // the program's: lock wait, legacy journal and originals
    // Set from elsewhere (the window's cancel): the apply stops before its journal and leaves
    // nothing; it also ends a wait for the lock.
    const std::atomic<bool>* stop = nullptr;
    std::function<void(int done, int total)> progress;
};

struct ApplyOutcome {
    int written = 0;                          // portraits written
    std::vector<library::SharedEntry> shared;  // other CGs the write changed too
    bool rolledBack = false;                  // an interrupted save was rolled back first
};

// Writes the batch. Refused, with nothing written: "cancelled"; "entry-changed" where another
// program changed an entry since the row read it (changed, when given, receives them, with what
// they hold now); any problem of the writer's checks, every one listed.
Result<ApplyOutcome> ApplyBatch(const library::SetPaths& set, const std::vector<library::PortraitWrite>& writes,
                                const ApplyOptions& options, std::vector<library::ChangedEntry>* changed = nullptr);

// After the user chose to write over another program's change: each changed entry is expected
// as it is now, so that a third program's write in between is still caught.
void ExpectAsFound(std::vector<library::PortraitWrite>& writes, const std::vector<library::ChangedEntry>& changed);

// "CG 12（L、M），CG 20（S）": the changed entries, for the question.
std::string DescribeChanged(const std::vector<library::ChangedEntry>& changed);

}  // namespace kao::batch
