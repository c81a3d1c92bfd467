/*
 * Keeps, for each library file of a set, the bytes an entry held before its first change, as one
 * record file per CG, so a later restore can put them back. A save first writes its records into a
 * pending folder beside the file's folder, then either renames them into place once its bytes
 * stand or discards them when it fails. resolvePending settles records a stopped save left behind
 * by comparing them with what the library file holds now. mergeLegacy copies records from an
 * earlier per-program store, then renames that store so it is merged only once. Every writer is
 * expected to hold the set's exclusive lock, which is what keeps a look and the rename after it
 * together.
 */
#include "library/originals_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "library/file.h"
#include "library/flush_group.h"
#include "library/format.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "library/record_file.h"
#include "os/files.h"
#include "os/paths.h"

namespace kao::library {
namespace {

namespace fs = std::filesystem;

// ParseOriginalRecord accepts no other magic, so a foreign file under a record's name reads as
// damaged.
constexpr char kMagic[8] = {'K', 'A', 'O', 'O', 'R', 'I', 'G', '1'};
// A record holds one raw L region (256 x 256 x 4 bytes) and little more.
constexpr int64_t kMaxRecordBytes = 1 << 20;
// The store folder sits beside the set; the two suffixes mark a legacy folder already merged and a
// library file's pending folder.
constexpr char kStoreName[] = "kaoedit-originals";
constexpr char kMergedSuffix[] = ".merged";
constexpr char kPendingSuffix[] = ".pending";

// The one error for every record that cannot be parsed or names another CG than its file.
Error Damaged(const std::string& path)
{
    return MakeError("original-damaged", "原始头像记录已损坏：" + path);
}

// Device and inode are compared, so two spellings of one file match; a path that cannot be
// examined never matches.
bool SameFile(const std::string& a, const std::string& b)
{
    os::FileFacts fa, fb;
    return os::FactsOfPath(a, fa) == 0 && os::FactsOfPath(b, fb) == 0 && fa.device == fb.device && fa.inode == fb.inode;
}

// The CG of a record's file name "<cg>.orig"; nothing for any other name.
std::optional<int> RecordCg(const std::string& name)
{
    // At least 6 characters leaves room for one digit before ".orig"; at most 14 allows 9 digits,
    // so stoi cannot overflow. "12.orig" gives 12; "x.orig", "-1.orig" and ".orig" give nothing.
    if (name.size() < 6 || name.size() > 14 || name.compare(name.size() - 5, 5, ".orig") != 0) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 5);
    if (!std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoi(stem);
}

// The library file an earlier version's per-file folder was kept for: its source.txt.
std::string LegacySource(const fs::path& folder)
{
    auto bytes = ReadWholeFile(os::NarrowPath(folder / "source.txt"), 8192);
    if (!bytes) return {};
    // Trailing line ends are stripped so a file ending in a newline still names the library path;
    // a failed read gives an empty string.
    std::string s(bytes->begin(), bytes->end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::vector<uint8_t> OriginalRecordBytes(const OriginalEntry& e)
{
    // The order of fields here must match the reads in ParseOriginalRecord.
    RecordWriter w(kMagic);
    w.u32(static_cast<uint32_t>(e.cg));
    w.u64(static_cast<uint64_t>(e.position));
    w.u32(static_cast<uint32_t>(e.payload.size()));
    w.bytes(e.payload.data(), e.payload.size());
    w.bytes(e.sizeElement.data(), e.sizeElement.size());
    return std::move(w).seal();
}

Result<OriginalEntry> ParseOriginalRecord(const std::vector<uint8_t>& bytes, const std::string& path)
{
    RecordReader r;
    OriginalEntry e;
    uint32_t cg = 0, length = 0;
    uint64_t position = 0;
    std::vector<uint8_t> size;
    // Every field must read in turn, the size element exactly its fixed length, with no bytes left
    // over, and cg and position must fit the signed types they are cast to below; any failure
    // gives Damaged.
    if (!r.open(bytes, {kMagic}) || !r.u32(cg) || !r.u64(position) || !r.u32(length) || !r.bytes(length, e.payload) ||
        !r.bytes(e.sizeElement.size(), size) || !r.atEnd() || cg > 0x7FFFFFFFu || position > static_cast<uint64_t>(INT64_MAX))
        return Damaged(path);
    e.cg = static_cast<int>(cg);
    e.position = static_cast<int64_t>(position);
    // size was read at exactly the element's length, so the copy fills it.
    std::copy(size.begin(), size.end(), e.sizeElement.begin());
    return e;
}

std::string OriginalsStore::FolderBeside(const std::string& setFolder) { return setFolder + "/" + kStoreName; }

std::string OriginalsStore::fileFolder(const std::string& libraryPath) const
{
    return folder_ + "/" + NameOf(libraryPath);
}

// For CG 12 this is <store>/<library file name>/12.orig.
std::string OriginalsStore::recordPath(const std::string& libraryPath, int cg) const
{
    return fileFolder(libraryPath) + "/" + std::to_string(cg) + ".orig";
}

bool OriginalsStore::has(const std::string& libraryPath, int cg) const
{
    return FileExists(recordPath(libraryPath, cg));
}

Status OriginalsStore::keep(const std::string& libraryPath, const OriginalEntry& e)
{
    // A second keep of a CG returns Ok and writes nothing, so the earliest original stays.
    if (has(libraryPath, e.cg)) return Ok();
    const std::string dir = fileFolder(libraryPath);
    std::error_code ec;
    fs::create_directories(os::FsPath(dir), ec);
    if (ec) return MakeError("originals-unwritable", "无法创建原始头像文件夹：" + dir + "（" + ec.message() + "）");
    return WriteFileAtomically(recordPath(libraryPath, e.cg), OriginalRecordBytes(e));
}

std::string OriginalsStore::pendingPath(const std::string& libraryPath, int cg) const
{
    // ".pending" is added to the file folder's own name, making a sibling folder that has(),
    // find() and kept() never list.
    return fileFolder(libraryPath) + kPendingSuffix + "/" + std::to_string(cg) + ".orig";
}

Status OriginalsStore::keepPending(const std::string& libraryPath, const OriginalEntry& e, FlushGroup* group)
{
    const std::string path = pendingPath(libraryPath, e.cg);
    std::error_code ec;
    fs::create_directories(os::FsPath(FolderOf(path)), ec);
    if (ec)
        return SystemError("originals-unwritable", "无法创建原始头像文件夹：" + FolderOf(path) + "（" + CauseText(ec.value()) + "）", ec.value());
    // Without a group the record is flushed by itself; with one it is written unflushed and left
    // to the group's flush.
    if (auto s = WriteFileAtomically(path, OriginalRecordBytes(e), group == nullptr); !s) return s;
    if (group) {
        // The record, its folder and the store folder (which gained the pending folder's name) are
        // flushed together in the group's phase.
        group->addFile(path);
        group->addFolder(FolderOf(path));
        group->addFolder(folder_);
    }
    return Ok();
}

Status OriginalsStore::commitPending(const std::string& libraryPath, int cg, FlushGroup* group)
{
    const std::string pending = pendingPath(libraryPath, cg);
    const std::string kept = recordPath(libraryPath, cg);
    std::error_code ec;
    fs::create_directories(os::FsPath(fileFolder(libraryPath)), ec);
    if (ec) return MakeError("originals-unwritable", "无法创建原始头像文件夹：" + fileFolder(libraryPath) + "（" + ec.message() + "）");
    // The first original of an entry counts: a kept one is never replaced. Every writer of the
    // store holds the set's exclusive lock, so nothing comes between the look and the rename.
    if (FileExists(kept)) {
        // The kept record wins; only the pending copy goes, and its folder is still synced or
        // handed to the group.
        discardPending(libraryPath, cg);
        if (group) group->addFolder(FolderOf(pending));
        else SyncFolderOf(pending);
        return Ok();
    }
    // A rename moves the record whole, so the kept name shows a complete record or none.
    if (const int err = os::Rename(pending, kept, true); err != 0) {
        return SystemError("originals-unwritable", "无法保留原始头像：" + kept + "（" + CauseText(err) + "）", err);
    }
    // Both folders changed their listings, so both are flushed, along with the store folder.
    if (group) {
        group->addFolder(FolderOf(kept));
        group->addFolder(FolderOf(pending));
        group->addFolder(folder_);
    } else {
        SyncFolderOf(kept);
        SyncFolderOf(pending);
    }
    return Ok();
}

void OriginalsStore::discardPending(const std::string& libraryPath, int cg)
{
    // Unflushed: one that comes back after a crash is decided again by the next writer.
    (void)RemoveFile(pendingPath(libraryPath, cg), false);
}

void OriginalsStore::removeEmptyPending(const std::string& libraryPath) const
{
    RemoveFolderIfEmpty(fileFolder(libraryPath) + kPendingSuffix);
}

Status OriginalsStore::resolvePending(const std::string& libraryPath)
{
    const std::string folder = fileFolder(libraryPath) + kPendingSuffix;
    // Records a killed writer left half-written never got their name: no save stood on them.
    RemoveLeftoverTemporaries(folder);
    std::vector<int> cgs;
    std::error_code ec;
    // A missing folder sets ec and yields no CGs, which ends in the empty-folder path below.
    for (const auto& entry : fs::directory_iterator(os::FsPath(folder), ec))
        if (auto cg = RecordCg(os::NarrowPath(entry.path().filename()))) cgs.push_back(*cg);
    if (cgs.empty()) {
        removeEmptyPending(libraryPath);  // as earlier versions left it after every save
        return Ok();
    }
    // The tables give where the size table starts, needed to compare each record's size element.
    auto file = File::OpenRead(libraryPath);
    if (!file) return file.error();
    auto tables = ReadTables(*file);
    if (!tables) return tables.error();
    FlushGroup group(folder_);
    for (int cg : cgs) {
        const std::string path = pendingPath(libraryPath, cg);
        auto bytes = ReadWholeFile(path, kMaxRecordBytes);
        auto record = bytes ? ParseOriginalRecord(*bytes, path) : Result<OriginalEntry>(bytes.error());
        // An unreadable record, a damaged one, or one naming another CG was never committed whole,
        // so it is removed.
        if (!record || record->cg != cg) {
            discardPending(libraryPath, cg);  // never committed whole: no save stood on it
            group.addFolder(folder);
            continue;
        }
        std::vector<uint8_t> now(record->payload.size());
        std::array<uint8_t, kSizeElementSize> element{};
        // Held means the file still has the record's payload at its position and its element at
        // sizeTablePos + cg × 12 (CG 12 → sizeTablePos + 144): the save never reached the file or
        // was rolled back, so the record goes; otherwise the save stood and the record is kept.
        const bool held = file->readAt(record->position, now.data(), now.size()) && now == record->payload &&
                          file->readAt(tables->header.sizeTablePos + int64_t{cg} * kSizeElementSize, element.data(), element.size()) &&
                          element == record->sizeElement;
        if (held) {
            discardPending(libraryPath, cg);
            group.addFolder(folder);
        } else if (auto s = commitPending(libraryPath, cg, &group); !s) {
            return s;
        }
    }
    removeEmptyPending(libraryPath);
    // One flush covers every folder touched above.
    return group.flush();
}

void PendingOriginals::removeEmptyFolders() const
{
    std::vector<std::string> files;
    // A library path may appear once per CG; each pending folder is tried once.
    for (const auto& [path, cg] : pending_)
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    for (const std::string& path : files) store_.removeEmptyPending(path);
}

PendingOriginals::~PendingOriginals()
{
    // The save went without them.
    for (const auto& [path, cg] : pending_) store_.discardPending(path, cg);
    removeEmptyFolders();
}

Status PendingOriginals::keep(const std::string& libraryPath, const OriginalEntry& entry)
{
    if (auto s = store_.keepPending(libraryPath, entry, group_); !s) return s;
    // Listed only after the write succeeded, so the destructor never removes a record it did not
    // write.
    pending_.emplace_back(libraryPath, entry.cg);
    return Ok();
}

void PendingOriginals::commit()
{
    // Errors are dropped: a record that cannot be renamed stays pending, and resolvePending
    // decides it later.
    for (const auto& [path, cg] : pending_) (void)store_.commitPending(path, cg, group_);
    removeEmptyFolders();
    // Clearing keeps the destructor from discarding the records that were just committed or left
    // pending.
    pending_.clear();
}

Result<std::optional<OriginalEntry>> OriginalsStore::find(const std::string& libraryPath, int cg) const
{
    const std::string path = recordPath(libraryPath, cg);
    // No record is an empty result, not an error.
    if (!FileExists(path)) return std::optional<OriginalEntry>();
    auto bytes = ReadWholeFile(path, kMaxRecordBytes);
    if (!bytes) return bytes.error();
    auto e = ParseOriginalRecord(*bytes, path);
    if (!e) return e.error();
    // The CG inside must match the file's name, or the record counts as damaged.
    if (e->cg != cg) return Damaged(path);
    return std::optional<OriginalEntry>(std::move(*e));
}

std::vector<int> OriginalsStore::kept(const std::string& libraryPath) const
{
    std::vector<int> cgs;
    std::error_code ec;
    // A missing folder gives an empty list; only "<digits>.orig" names count, sorted because
    // directory order is not.
    for (const auto& entry : fs::directory_iterator(os::FsPath(fileFolder(libraryPath)), ec))
        if (auto cg = RecordCg(os::NarrowPath(entry.path().filename()))) cgs.push_back(*cg);
    std::sort(cgs.begin(), cgs.end());
    return cgs;
}

Status OriginalsStore::mergeLegacy(const std::string& legacyFolder, const std::string& libraryPath)
{
    std::error_code ec;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(os::FsPath(legacyFolder), ec)) {
        const std::string name = os::NarrowPath(entry.path().filename());
        const std::string merged = kMergedSuffix;
        // Plain files and folders already ending in ".merged" are skipped.
        if (!entry.is_directory() || (name.size() > merged.size() && name.compare(name.size() - merged.size(), merged.size(), merged) == 0))
            continue;
        // Only a legacy folder whose source.txt names the same file as libraryPath is merged.
        if (SameFile(LegacySource(entry.path()), libraryPath)) sources.push_back(entry.path());
    }
    for (const fs::path& source : sources) {
        for (const auto& entry : fs::directory_iterator(source, ec)) {
            const auto cg = RecordCg(os::NarrowPath(entry.path().filename()));
            if (!cg) continue;
            const std::string from = os::NarrowPath(entry.path());
            auto bytes = ReadWholeFile(from, kMaxRecordBytes);
            if (!bytes) continue;
            auto record = ParseOriginalRecord(*bytes, from);
            // Unreadable, damaged or mismatched records are skipped and left where they are.
            if (!record || record->cg != *cg) continue;
            const std::string to = recordPath(libraryPath, *cg);
            const auto age = fs::last_write_time(entry.path(), ec);
            if (ec) continue;
            // A record already in the store stays unless it is strictly newer than the legacy one;
            // equal ages keep ours.
            if (FileExists(to)) {
                const auto ours = fs::last_write_time(os::FsPath(to), ec);
                if (ec || ours <= age) continue;
            }
            // A failure here is not checked; the write below reports it.
            fs::create_directories(os::FsPath(fileFolder(libraryPath)), ec);
            if (auto s = WriteFileAtomically(to, *bytes); !s) return s;
            // The record keeps its age, so that a later merge still finds the older one.
            fs::last_write_time(os::FsPath(to), age, ec);
        }
        // The folder is renamed even if some of its records were skipped, and a failed rename is
        // ignored.
        fs::rename(source, os::FsPath(os::NarrowPath(source) + kMergedSuffix), ec);
    }
    return Ok();
}

}  // namespace kao::library
