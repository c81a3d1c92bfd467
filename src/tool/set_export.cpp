/*
 * Exports library entries as picture files, either the three size files of a set or a single file,
 * through one shared routine driven by an ExportSource that lists the files and names each
 * picture. Export first takes the entry count under a lock, creates the folder and refuses
 * existing names. It then walks the CGs in batches: each batch takes a read lock, reopens every
 * worker's readers and decodes in parallel, then releases the lock before encoding and saving in
 * parallel. Saved bytes go into a FileBatch that is committed only when no error occurred and no
 * stop was asked for.
 */
#include "tool/set_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <optional>

#include "library/library_reader.h"
#include "platform/native_path.h"

using namespace Qt::StringLiterals;

namespace kao::tool {
namespace {

const char* const kSizeLetters[3] = {"L", "M", "S"};

// What an export reads and where each picture goes.
struct ExportSource {
    std::vector<std::string> files;                 // a portrait's entries in all of them are read under one lock
    std::vector<std::string> labels;                // per file, for the list of unreadable entries ("" for one file)
    std::function<QString(int cg, int file)> name;  // the picture's name in the folder
};

// The source's files as one worker reads them: kept open between batches while unchanged.
using Readers = std::vector<library::Library>;

// A file that failed to open counts as having no entries, so its CGs are skipped rather than read.
int EntryCount(const library::Library& lib) { return lib.isOpen() ? lib.tables().header.entryCount : 0; }

Result<library::SetAccess> LockBatch(const ExportSource& source, const ExportOptions& options)
{
    auto access = library::LockForReading(source.files, options.access);
    // The rollback callback runs only when the lock was taken and a leftover save was rolled back
    // while taking it.
    if (access && access->rolledBack && options.onRollBack) options.onRollBack();
    return access;
}

// Under the batch's lock: the tables as they are now, which a writer may have changed since
// the last batch.
Status Reopen(Readers& readers, const ExportSource& source)
{
    // On a worker's first batch this creates one Library per source file; on later batches the
    // same objects are reopened.
    readers.resize(source.files.size());
    for (std::size_t f = 0; f < readers.size(); ++f)
        if (auto s = readers[f].reopen(source.files[f]); !s) return s;
    return Ok();
}

// Checks every name that any CG below count could produce, whether or not its entry turns out
// readable, and reports the total with the first name found.
Status RefuseExisting(const ExportSource& source, const QString& dir, int count)
{
    QStringList existing;
    for (int cg = 0; cg < count; ++cg)
        for (int f = 0; f < static_cast<int>(source.files.size()); ++f) {
            const QString name = source.name(cg, f);
            if (QFileInfo::exists(QDir(dir).filePath(name))) existing << name;
        }
    if (existing.isEmpty()) return Ok();
    return MakeError("file-exists", (u"文件夹里已有 "_s + QString::number(existing.size()) + u" 个同名文件（如 "_s +
                                     existing.front() + u"），要替换请加 --overwrite"_s).toStdString());
}

Result<ExportSummary> Export(const ExportSource& source, const QString& dir, const ExportOptions& options)
{
    // A workers option of zero or below means one thread per core.
    const int workers = options.workers > 0 ? options.workers : DefaultWorkers();
    const int fileCount = static_cast<int>(source.files.size());
    std::vector<Readers> readers(static_cast<std::size_t>(workers));
    int count = 0;
    {
        auto lock = LockBatch(source, options);
        if (!lock) return lock.error();
        if (auto s = Reopen(readers[0], source); !s) return s.error();
        // The count is the largest among the files: with 1200, 1200 and 1180 entries, CGs 0 to
        // 1199 are visited, and reads past the shorter file are skipped.
        for (const library::Library& lib : readers[0]) count = std::max(count, EntryCount(lib));
    }
    // The folder is created only after the count was read under a lock, so a locking failure
    // leaves no folder behind.
    if (!QDir().mkpath(dir)) return MakeError("folder-unwritable", (u"无法创建文件夹："_s + dir).toStdString());
    if (!options.overwrite)
        if (auto s = RefuseExisting(source, dir, count); !s) return s.error();

    const bool batched = options.flush == ExportFlush::Batch;
    library::FileBatch batch(platform::NativePath(dir), options.batchFlush, options.overwrite);
    std::mutex mutex;
    std::optional<Error> failure;
    // failed is atomic so that stopped() can be checked without the mutex; failure is set under
    // the mutex and only once, so the first error is the one reported.
    std::atomic<bool> failed{false};
    // Per-CG slots let workers record unreadable entries and counts without a lock, since each CG
    // index is handled by one call.
    std::vector<std::vector<std::string>> unreadable(static_cast<std::size_t>(count));
    std::vector<int> written(static_cast<std::size_t>(count), 0);
    const auto stopped = [&] { return failed || (options.stop && *options.stop); };
    const auto fail = [&](const Error& e) {
        std::lock_guard lock(mutex);
        if (!failure) failure = e;
        failed = true;
    };
    // At least one portrait per batch, so a zero or negative option cannot stall the loop.
    const int perBatch = std::max(1, options.batchPortraits);
    // Per portrait of the batch, per file: its picture, null where there is none.
    std::vector<std::vector<QImage>> pictures(static_cast<std::size_t>(perBatch));
    // One decode grid per worker, reused for each CG that worker reads.
    std::vector<library::PixelGrid> grids(static_cast<std::size_t>(workers));

    const auto read = [&](int first, int i, int w) {
        const int cg = first + i;
        std::vector<QImage>& row = pictures[static_cast<std::size_t>(i)];
        // Reset so that a slot reused from the previous batch never keeps an older picture.
        row.assign(static_cast<std::size_t>(fileCount), QImage());
        library::PixelGrid& grid = grids[static_cast<std::size_t>(w)];
        for (int f = 0; f < fileCount; ++f) {
            library::Library& lib = readers[static_cast<std::size_t>(w)][static_cast<std::size_t>(f)];
            if (cg >= EntryCount(lib)) continue;
            auto got = lib.read(cg, grid);
            // A read that succeeds with zero width or height is listed as picture-empty, and a
            // failed read lists its error tag, giving "CG 12 M: <tag>" for a set and "CG 12:
            // <tag>" for one file.
            if (!got || grid.width == 0 || grid.height == 0) {
                const std::string& label = source.labels[static_cast<std::size_t>(f)];
                unreadable[static_cast<std::size_t>(cg)].push_back("CG " + std::to_string(cg) + (label.empty() ? "" : " " + label) +
                                                                   ": " + (got ? "picture-empty" : got.error().tag));
                continue;
            }
            row[static_cast<std::size_t>(f)] = picture::ImageFromGrid(grid);
        }
    };
    const auto save = [&](int first, int i) {
        if (stopped()) return;  // nothing more is kept
        const int cg = first + i;
        std::vector<QImage>& row = pictures[static_cast<std::size_t>(i)];
        for (int f = 0; f < fileCount; ++f) {
            const QImage& image = row[static_cast<std::size_t>(f)];
            if (image.isNull()) continue;
            const QString name = source.name(cg, f);
            const QString out = QDir(dir).filePath(name);
            Status saved = Ok();
            // Per-file flushing saves directly; otherwise the picture is encoded in memory and
            // handed to the batch under its bare name, relative to the folder.
            if (!batched) {
                saved = picture::SavePicture(image, out, true);
            } else if (auto bytes = picture::EncodePicture(image, out, options.compression, options.pngWriter); !bytes) {
                saved = bytes.error();
            } else {
                saved = batch.add(platform::NativePath(name), reinterpret_cast<const uint8_t*>(bytes->constData()),
                                  static_cast<std::size_t>(bytes->size()));
            }
            // The first failed save ends this CG's remaining files and, through stopped(), every
            // later save.
            if (!saved) {
                fail(saved.error());
                return;
            }
            ++written[static_cast<std::size_t>(cg)];
        }
        // Frees the decoded pictures once they are saved.
        row.clear();
    };

    // With 70 CGs and 32 per batch, batches start at 0, 32 and 64, and the last one holds 6.
    for (int first = 0; first < count && !stopped(); first += perBatch) {
        const int n = std::min(perBatch, count - first);
        {
            auto lock = LockBatch(source, options);
            if (!lock) return lock.error();  // the batch removes what it holds
            for (Readers& r : readers)
                if (auto s = Reopen(r, source); !s) return s.error();
            // Reading stays inside the lock's scope; the lock is released at the closing brace,
            // before the slower encoding.
            ParallelFor(n, workers, [&](int i, int w) { read(first, i, w); });
        }
        Progress progress;
        // Progress counts CGs over the whole export: 5 done in the batch starting at 32 reports 37
        // of count.
        if (options.progress) progress = [&](int done, int) { options.progress(first + done, count); };
        ParallelFor(n, workers, [&](int i, int) { save(first, i); }, progress);
    }
    // The error is checked before the stop flag, so a real failure is reported in place of an
    // interrupt.
    if (failure) return *failure;
    if (options.stop && *options.stop)
        return MakeError("interrupted", (u"导出被中断，没有留下任何图片："_s + dir).toStdString());
    // Only the commit gives files their final names; a failure or stop before this leaves none of
    // them there.
    if (auto s = batch.commit(); !s) return s.error();

    ExportSummary summary;
    // portraits counts CGs with at least one file written, and files counts every written file.
    for (int cg = 0; cg < count; ++cg) {
        summary.files += written[static_cast<std::size_t>(cg)];
        summary.portraits += written[static_cast<std::size_t>(cg)] > 0;
        for (auto& u : unreadable[static_cast<std::size_t>(cg)]) summary.unreadable.push_back(std::move(u));
    }
    return summary;
}

}  // namespace

QString SetPictureName(int cg, PortraitSize size, const QString& suffix)
{
    // CG 12 at size M with the default suffix gives "12_M.png"; the size indexes the L, M, S
    // letters.
    return QString::number(cg) + u'_' + QLatin1String(kSizeLetters[static_cast<int>(size)]) + u'.' + suffix;
}

Result<ExportSummary> ExportSet(const library::SetPaths& paths, const QString& dir, const ExportOptions& options)
{
    // The size letters double as labels, so unreadable entries read "CG 12 M: ...".
    return Export({{paths.begin(), paths.end()},
                   {kSizeLetters[0], kSizeLetters[1], kSizeLetters[2]},
                   [](int cg, int file) { return SetPictureName(cg, static_cast<PortraitSize>(file)); }},
                  dir, options);
}

Result<ExportSummary> ExportFile(const std::string& path, const QString& dir, const ExportOptions& options)
{
    // One file with an empty label, so unreadable entries read "CG 12: ..." and pictures are named
    // "12.png".
    return Export({{path}, {std::string()}, [](int cg, int) { return QString::number(cg) + u".png"_s; }}, dir, options);
}

}  // namespace kao::tool
