#pragma once
// Library entries exported as picture files, many at a time: a whole set (export-set) or every
// entry of one file (export-all). Entries are read in batches, each under a shared lock of its
// own that is released before the pictures are compressed, so that a writer waits at most for
// one batch to be read; the three sizes of a portrait are always read under one lock.

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/file_batch.h"
#include "library/library_writer.h"
#include "library/set_access.h"
#include "picture/picture_io.h"
#include "common/parallel_for.h"

namespace kao::tool {

// "<cg>_L.png", "<cg>_M.png", "<cg>_S.png".
QString SetPictureName(int cg, PortraitSize size, const QString& suffix = QStringLiteral("png"));

struct ExportSummary {
    int portraits = 0;                     // CG numbers with at least one picture written
    int files = 0;
    std::vector<std::string> unreadable;   // "CG 12 M: width-invalid" ("CG 12: ..." for one file)
};

// How exported files reach the disk.
enum class ExportFlush {
    Batch,    // written unflushed under temporary names, flushed together, then renamed into place
    PerFile,  // each flushed and renamed on its own as it is written: the earlier way, for comparison
};

// Portraits read under one lock: a few tens of milliseconds of reading.
inline constexpr int kExportBatchPortraits = 32;

struct ExportOptions {
    bool overwrite = false;  // otherwise existing files are refused, all of them named
    picture::PngCompression compression = picture::PngCompression::Standard;
    picture::PngWriter pngWriter = picture::PngWriter::Ours;
    ExportFlush flush = ExportFlush::Batch;
    library::FileBatch::Flush batchFlush = library::FileBatch::Flush::FileSystem;
    int workers = 0;  // threads; 0: one per core
    int batchPortraits = kExportBatchPortraits;
    // How each batch takes its lock; a leftover journal it rolls back is told to onRollBack.
    library::AccessOptions access;
    std::function<void()> onRollBack;
    Progress progress;
    // Set from elsewhere (an interrupt): the export stops before its renames and leaves nothing.
    const std::atomic<bool>* stop = nullptr;
};

// Every readable entry of the three files as DIR/<cg>_<size>.png, upright at its visible size.
// A failure never leaves a half-written file under a final name; one before the renames (a full
// disk) leaves no file of this export there at all.
Result<ExportSummary> ExportSet(const library::SetPaths& paths, const QString& dir, const ExportOptions& options);

// Every readable entry of one library file as DIR/<cg>.png, in the same way.
Result<ExportSummary> ExportFile(const std::string& path, const QString& dir, const ExportOptions& options);

}  // namespace kao::tool
