#pragma once
// Whole sets at a time: every portrait of a set exported as pictures, and a folder of pictures
// checked and imported back in one all-or-nothing save.

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/file_batch.h"
#include "library/library_writer.h"
#include "picture/picture_io.h"

namespace kao::tool {

using Progress = std::function<void(int done, int total)>;

// "<cg>_L.png", "<cg>_M.png", "<cg>_S.png".
QString SetPictureName(int cg, PortraitSize size, const QString& suffix = QStringLiteral("png"));

struct ExportSummary {
    int portraits = 0;                     // CG numbers with at least one picture written
    int files = 0;
    std::vector<std::string> unreadable;   // "CG 12 M: width-invalid"
};

// How exported files reach the disk.
enum class ExportFlush {
    Batch,    // written unflushed under temporary names, flushed together, then renamed into place
    PerFile,  // each flushed and renamed on its own as it is written: the earlier way, for comparison
};

struct ExportOptions {
    bool overwrite = false;  // otherwise existing files are refused, all of them named
    picture::PngCompression compression = picture::PngCompression::Standard;
    ExportFlush flush = ExportFlush::Batch;
    library::FileBatch::Flush batchFlush = library::FileBatch::Flush::FileSystem;
    int workers = 0;  // threads; 0: the default
    Progress progress;
    // Set from elsewhere (an interrupt): the export stops before its renames and leaves nothing.
    const std::atomic<bool>* stop = nullptr;
};

// The threads an export runs on unless told otherwise.
int DefaultExportWorkers();

// Every readable entry of the three files as DIR/<cg>_<size>.png, upright at its visible size.
// A failure never leaves a half-written file under a final name; one before the renames (a full
// disk) leaves no file of this export there at all.
Result<ExportSummary> ExportSet(const library::SetPaths& paths, const QString& dir, const ExportOptions& options);

struct ImportPlan {
    std::vector<library::PortraitWrite> writes;         // valid portraits with a changed size
    std::vector<std::string> changes;                   // "CG 12: L M" per write
    std::vector<std::string> encodes;                   // per write, "CG 12: L" for the sizes that go
                                                        // into block entries, encoded; else empty
    std::vector<int> unchanged;                         // every picture equals what the set shows
    std::vector<std::pair<int, std::string>> refused;   // CG and every reason
    std::vector<library::SharedEntry> shared;           // the other CGs the writes change
};

// Reads every <cg>_L/M/S picture of the folder (any format Qt reads) and checks it: readable,
// the exact size, the CG inside all three files, and then every write as the writer checks it
// (the entry's place in each file, shared entries). A size without a picture, and a picture equal
// to what the set shows (decoded, for a block entry), stay as they are; a changed picture for a
// block entry is encoded by the writer. For a caller that holds the set's lock: a dry run plans
// under a shared one, a write under the exclusive one it then writes under, so both plan alike.
Result<ImportPlan> PlanImport(const library::SetPaths& paths, const QString& dir, const Progress& progress = {});

}  // namespace kao::tool
