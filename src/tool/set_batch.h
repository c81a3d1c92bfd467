#pragma once
// Whole sets at a time: every portrait of a set exported as pictures, and a folder of pictures
// checked and imported back in one all-or-nothing save.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_writer.h"

namespace kao::tool {

using Progress = std::function<void(int done, int total)>;

// "<cg>_L.png", "<cg>_M.png", "<cg>_S.png".
QString SetPictureName(int cg, PortraitSize size, const QString& suffix = QStringLiteral("png"));

struct ExportSummary {
    int portraits = 0;                     // CG numbers with at least one picture written
    int files = 0;
    std::vector<std::string> unreadable;   // "CG 12 M: width-invalid"
};

// Every readable entry of the three files as DIR/<cg>_<size>.png, upright at its visible size,
// on all cores. Existing files are refused, all of them named, unless overwrite.
Result<ExportSummary> ExportSet(const library::SetPaths& paths, const QString& dir, bool overwrite,
                                const Progress& progress = {});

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
