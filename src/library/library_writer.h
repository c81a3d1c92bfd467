#pragma once
// Writing portraits into the three files (L, M, S) of one library set, in place, as raw payloads.
//
// All-or-nothing: every check (CG number inside the tables of all three files, a raw entry, the
// payload inside the file and clear of other entries and of the tables, each file writable) runs
// before the first byte is written. The bytes to be overwritten go to the journal first; the
// journal is removed once all three files are flushed.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/portrait_grid.h"

namespace kao::library {

// The L, M and S files of the set being written, in that order.
using SetPaths = std::array<std::string, 3>;

// One portrait to write; a size without a picture is left as it is in its file.
struct PortraitWrite {
    int cg = 0;
    std::array<std::optional<Picture>, 3> pictures;
};

struct WriteOptions {
    std::string journalPath;  // required
    // Where the first original of every changed entry is kept; empty keeps none.
    std::string originalsFolder;
    bool flush = true;        // fsync the journal and the libraries (off only for measurements)
    // Called after each size's file has been written and flushed (tests stop a save here).
    std::function<void(PortraitSize)> afterSize;
};

// Checks a batch against the three files without writing anything: every problem, one per line.
std::vector<Error> CheckPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes);

// Writes a batch of portraits in one journaled, all-or-nothing save.
Status WritePortraitBatch(const SetPaths& paths, const std::vector<PortraitWrite>& writes, const WriteOptions& options);

// The editor's save: the three pictures of one portrait.
Status WritePortraits(const SetPaths& paths, int cg, const std::array<Picture, 3>& pictures,
                      const WriteOptions& options);

struct RestoreReport {
    std::vector<int> restored;     // CG numbers put back (in at least one size)
    std::vector<int> noOriginal;   // asked for, but never changed
};

// Puts the kept originals of the given CG numbers (all kept ones when cgs is empty) back into
// the three files, in one journaled write. An original whose position no longer matches its
// entry is refused, and nothing is written.
Result<RestoreReport> RestoreOriginals(const SetPaths& paths, const std::vector<int>& cgs, const WriteOptions& options);

}  // namespace kao::library
