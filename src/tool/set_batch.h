#pragma once
// A folder of pictures checked and imported into a set in one all-or-nothing save (the export
// is set_export.h).

#include <QString>

#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_writer.h"
#include "common/parallel_for.h"

namespace kao::tool {

struct ImportPlan {
    std::vector<library::PortraitWrite> writes;         // valid portraits with a changed size
    std::vector<std::string> changes;                   // "CG 12: L M" per write
    std::vector<std::string> encodes;                   // per write, "CG 12: L" for the sizes that go
                                                        // into block entries, encoded; else empty
    std::vector<int> unchanged;                         // every picture equals what the set shows
    std::vector<std::pair<int, std::string>> refused;   // CG and every reason
    std::vector<library::SharedEntry> shared;           // the other CGs the writes change
    std::vector<std::pair<int, std::string>> framed;    // with fit: CG and "face", "no-face" or "exact"
};

// How the folder's pictures become portraits.
enum class ImportFit {
    Exact,  // <cg>_L/M/S pictures of exactly their portrait's size
    Frame,  // also <cg>.<suffix> for all three sizes; any size, framed by the framing rule (a
            // picture already of its portrait's exact size is taken as it is)
};

// Reads every <cg>_L/M/S picture of the folder (any format Qt reads) and checks it: readable,
// the exact size, the CG inside all three files, and then every write as the writer checks it
// (the entry's place in each file, shared entries). A size without a picture, and a picture equal
// to what the set shows (decoded, for a block entry), stay as they are; a changed picture for a
// block entry is encoded by the writer. For a caller that holds the set's lock: a dry run plans
// under a shared one, a write under the exclusive one it then writes under, so both plan alike.
Result<ImportPlan> PlanImport(const library::SetPaths& paths, const QString& dir, const Progress& progress = {},
                              ImportFit fit = ImportFit::Exact);

}  // namespace kao::tool
