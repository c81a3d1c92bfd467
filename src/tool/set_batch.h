#pragma once
// A folder of pictures checked and imported into a set in one all-or-nothing save (the export
// is set_export.h).

#include <QString>

#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_writer.h"
#include "tool/parallel_for.h"

namespace kao::tool {

struct ImportPlan {
    std::vector<library::PortraitWrite> writes;         // valid portraits with a changed size
    std::vector<std::string> changes;                   // "CG 12: L M" per write
    std::vector<std::string> encodes;                   // per write, "CG 12: L" for the sizes that go
                                                        // into block entries, encoded; else empty
    std::vector<int> unchanged;                         // every picture equals what the set shows
    std::vector<std::pair<int, std::string>> refused;   // CG and every reason
};

// Reads every <cg>_L/M/S picture of the folder (any format Qt reads) and checks it: readable,
// the exact size, the CG inside all three files. A size without a picture, and a picture equal to
// what the set shows (decoded, for a block entry), stay as they are; a changed picture for a
// block entry is encoded by the writer.
Result<ImportPlan> PlanImport(const library::SetPaths& paths, const QString& dir, const Progress& progress = {});

}  // namespace kao::tool
