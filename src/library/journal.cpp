/*
 * Makes a save of byte ranges across several files undoable after a crash. WriteJournaled reads
 * the old bytes of every range and writes them as a journal under a temporary name. It then
 * flushes, renames the journal into place, writes the new bytes, flushes again, and removes or
 * marks the journal. A failure after the journal is named writes the old bytes back through
 * RestoreRecords. RollBackJournal and RollBackFoundJournal deal with a journal left behind by an
 * earlier run: they take exclusive locks on every file it names and write its old bytes back
 * unless it is marked finished. JournalsNaming finds such journals from the file names joined into
 * the journal's own name.
 */
#include "library/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "library/file.h"
#include "library/flush_group.h"
#include "library/record_file.h"

namespace kao::library {
namespace {

// Both markers are 8 bytes long. MarkJournalFinished overwrites the first 8 bytes of a live
// journal with the second marker, so a single small write turns it into one that ReadJournal
// reports as finished without parsing it.
constexpr char kMagic[8] = {'K', 'A', 'O', 'J', 'R', 'N', 'L', '1'};
constexpr char kFinishedMagic[8] = {'K', 'A', 'O', 'J', 'D', 'O', 'N', 'E'};
// A journal holds at most the payloads and size tables of one batch of saves.
constexpr int64_t kMaxJournalBytes = int64_t{4} << 30;
// The most a record's path may hold, passed to r.text while reading.
constexpr std::size_t kMaxPathLength = 4096;
constexpr char kPrefix[] = "kaoedit-";
constexpr char kSuffix[] = ".journal";

// The journal is left where it is: neither ReadJournal nor the rollbacks remove a journal that
// could not be read.
Error Corrupt(const std::string& path)
{
    return MakeError("journal-corrupt", "保存日志已损坏，无法恢复，已保留以便检查：" + path);
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The journal lies in the first file's folder and names all three files joined with '+', which
// JournalsNaming splits again. Example: paths a/L.bin, b/M.bin and a/S.bin give a/ + prefix +
// L.bin+M.bin+S.bin + suffix.
std::string SetJournalPath(const SetPaths& paths)
{
    return FolderOf(paths[0]) + "/" + kPrefix + NameOf(paths[0]) + "+" + NameOf(paths[1]) + "+" + NameOf(paths[2]) + kSuffix;
}

std::vector<std::string> JournalsNaming(const std::vector<std::string>& files)
{
    // Each folder is listed once, however many of the files lie in it: a set's three files
    // usually share one, and a page of the browser asks for them all.
    std::vector<std::string> found;
    std::vector<std::string> listed;
    for (const std::string& file : files) {
        const std::string folder = FolderOf(file);
        if (std::find(listed.begin(), listed.end(), folder) != listed.end()) continue;
        listed.push_back(folder);
        std::vector<std::string> names;
        for (const std::string& other : files)
            if (FolderOf(other) == folder) names.push_back(NameOf(other));
        for (const std::string& entry : os::FolderNames(folder)) {
            if (entry.rfind(kPrefix, 0) != 0 || !EndsWith(entry, kSuffix)) continue;
            // Strips the prefix and suffix. sizeof counts each literal's terminating zero, hence
            // the minus one.
            const std::string named = entry.substr(sizeof kPrefix - 1, entry.size() - (sizeof kPrefix - 1) - (sizeof kSuffix - 1));
            std::size_t start = 0;
            // Splits the name on '+'. The <= lets the last piece be checked too: that is the piece
            // after the final '+', or the whole name when it has none. After the last piece, start
            // becomes size + 1, which ends the loop.
            while (start <= named.size()) {
                const std::size_t plus = std::min(named.find('+', start), named.size());
                const std::string_view one(named.data() + start, plus - start);
                // A journal matches when any one of its names is among the listed files in this
                // folder. It is recorded once, however many of its names match.
                if (std::find(names.begin(), names.end(), one) != names.end()) {
                    found.push_back(folder + "/" + entry);
                    break;
                }
                start = plus + 1;
            }
        }
    }
    // The result is sorted with duplicates dropped, so callers get each journal once and in a
    // stable order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::string> JournalsNaming(const std::string& file) { return JournalsNaming(std::vector<std::string>{file}); }

namespace {

// The journal's record, its old bytes borrowed from the records.
void FillJournal(RecordWriter& w, const std::vector<JournalRecord>& records)
{
    // Reserves 4 bytes for the count, plus 4 + path length + 16 for the two u64 fields of each
    // record. The old bytes are left out because they are passed by borrow, so the records must
    // stay alive until the sealed pieces are written.
    std::size_t size = 4;
    for (const auto& r : records) size += 4 + r.path.size() + 16;
    w.reserve(size);
    w.u32(static_cast<uint32_t>(records.size()));
    for (const auto& r : records) {
        w.text(r.path);
        w.u64(static_cast<uint64_t>(r.position));
        w.u64(r.bytes.size());
        w.borrow(r.bytes.data(), r.bytes.size());
    }
}

}  // namespace

Status WriteJournal(const std::string& journalPath, const std::vector<JournalRecord>& records, JournalOptions options)
{
    RecordWriter w(kMagic);
    FillJournal(w, records);
    return WriteFileAtomically(journalPath, w.sealPieces(), options.flush);
}

Result<Journal> ReadJournal(const std::string& journalPath)
{
    auto bytes = ReadWholeFile(journalPath, kMaxJournalBytes);
    if (!bytes) return bytes.error();
    Journal journal;
    // A finished marker makes the rest of the file irrelevant, so no records are parsed.
    if (bytes->size() >= sizeof kFinishedMagic && std::memcmp(bytes->data(), kFinishedMagic, sizeof kFinishedMagic) == 0) {
        journal.finished = true;
        return journal;
    }
    RecordReader r;
    if (!r.open(*bytes, {kMagic})) return Corrupt(journalPath);
    uint32_t count = 0;
    if (!r.u32(count)) return Corrupt(journalPath);
    // count comes from the file itself. A damaged count still ends in Corrupt, at the first record
    // that runs out of bytes.
    for (uint32_t i = 0; i < count; ++i) {
        JournalRecord rec;
        uint64_t position = 0, length = 0;
        // length is checked against what is left before r.bytes takes it, and position must fit
        // int64_t before the cast.
        if (!r.text(rec.path, kMaxPathLength) || !r.u64(position) || !r.u64(length) || length > r.left() ||
            position > static_cast<uint64_t>(INT64_MAX) || !r.bytes(static_cast<std::size_t>(length), rec.bytes))
            return Corrupt(journalPath);
        rec.position = static_cast<int64_t>(position);
        journal.records.push_back(std::move(rec));
    }
    // Bytes left over after the last record also count as damage.
    if (!r.atEnd()) return Corrupt(journalPath);
    return journal;
}

Status MarkJournalFinished(const std::string& journalPath)
{
    os::FileHandle fd = os::kNoFile;
    if (const int err = os::OpenFile(journalPath, os::Access::Write, fd); err != 0)
        return MakeError("journal-unmarked", "无法标记保存日志：" + journalPath + "（" + os::ErrorText(err) + "）");
    File file = File::Adopt(fd, 0, journalPath);
    // Overwrites only the first 8 bytes, then flushes and closes with the close's error checked,
    // so success means the marker has reached the disk.
    if (auto s = file.writeAt(0, kFinishedMagic, sizeof kFinishedMagic); !s) return s;
    if (auto s = file.sync(); !s) return s;
    return file.closeChecked();
}

Status RestoreRecords(const std::vector<JournalRecord>& records)
{
    // Records of one file follow each other; keep it open across them.
    File file;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const JournalRecord& r = records[i];
        // Each file is flushed before the next one is opened. A later failure therefore still
        // leaves the earlier files' old bytes on disk.
        if (!file.isOpen() || file.path() != r.path) {
            if (file.isOpen())
                if (auto s = file.sync(); !s) return s;
            auto opened = File::OpenReadWrite(r.path);
            if (!opened) return opened.error();
            file = std::move(*opened);
        }
        // A failed write stops the restore at once and leaves the later records unwritten. The
        // callers then keep the journal for another try.
        if (auto s = file.writeAt(r.position, r.bytes.data(), r.bytes.size()); !s) return s;
    }
    if (file.isOpen())
        if (auto s = file.sync(); !s) return s;
    return Ok();
}

Status WriteJournaled(const std::vector<JournalRecord>& changes, const std::string& journalPath,
                      const JournaledWriteOptions& options)
{
    if (journalPath.empty()) return MakeError("no-journal", "没有保存日志的位置，不能写入");
    // Any existing journal, even a finished one, blocks a new save with this journal path until it
    // is rolled back or removed.
    if (FileExists(journalPath))
        return MakeError("journal-pending", "上次中断的保存还没有恢复，请先恢复再保存：" + journalPath);

    // The files in the order they first appear, each opened for writing before anything is written.
    std::vector<File> files;
    std::vector<std::size_t> fileOf(changes.size());
    // Every file is opened before any journal exists, so a file that cannot be opened fails the
    // save with nothing written. fileOf maps each change to the index of its file in files.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        std::size_t f = 0;
        while (f < files.size() && files[f].path() != changes[i].path) ++f;
        if (f == files.size()) {
            auto opened = File::OpenReadWrite(changes[i].path);
            if (!opened) return opened.error();
            files.push_back(std::move(*opened));
        }
        fileOf[i] = f;
    }
    std::vector<JournalRecord> old;
    old.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        JournalRecord r{changes[i].path, changes[i].position, std::vector<uint8_t>(changes[i].bytes.size())};
        // The old bytes of each range are read before anything is written, so a range that lies
        // past a file's end fails here.
        if (!files[fileOf[i]].readAt(r.position, r.bytes.data(), r.bytes.size()))
            return MakeError("region-outside", "要写入的位置超出文件：" + r.path);
        old.push_back(std::move(r));
    }

    // Phase 1: the journal's bytes under a temporary name, flushed together with what the caller
    // keeps before it; only then does the journal get its name, flushed alone. A crash before
    // that leaves the set as it was and no journal to mistrust.
    FlushGroup own(FolderOf(journalPath));
    FlushGroup& group = options.kept ? *options.kept : own;
    // Every failure before the journal is named comes out as journal-unwritable with the system
    // code kept. EACCES and EPERM add a request to check that the folder can be written.
    const auto journalFailed = [&](const Error& e) -> Error {
        const int code = e.code;
        const bool rights = code == EACCES || code == EPERM;
        return SystemError("journal-unwritable",
                           "无法在头像库所在的文件夹里写入保存日志（" + (code ? CauseText(code) : e.message) + "），什么都没有写入" +
                               (rights ? "。请确认这个文件夹可以写入：" : "：") + FolderOf(journalPath),
                           code);
    };
    {
        std::size_t named = 0;
        std::vector<std::string> removeOnFailure;
        // Undoes what phase 1 made: the caller's temporaries from index named onward, which are
        // not yet renamed, the journal's temporary, and the caller's files already renamed into
        // place.
        const auto failed = [&](const Error& e) -> Error {
            for (std::size_t k = named; k < options.namedWithJournal.size(); ++k) (void)RemoveFile(options.namedWithJournal[k].temp, false);
            for (const std::string& path : removeOnFailure) (void)RemoveFile(path, false);
            return journalFailed(e);
        };
        RecordWriter w(kMagic);
        FillJournal(w, old);
        auto temp = WriteTemporary(journalPath, w.sealPieces(), false);
        if (!temp) return failed(temp.error());
        removeOnFailure.push_back(*temp);
        if (options.flush) {
            group.addFile(*temp);
            if (auto s = group.flush(); !s) return failed(s.error());
        }
        // The caller's files named with the journal are renamed after the journal's bytes are
        // flushed and before the journal gets its name. Their folders join the group so that the
        // following flush covers these renames.
        for (; named < options.namedWithJournal.size(); ++named) {
            const NamedWithJournal& n = options.namedWithJournal[named];
            if (auto s = RenameIntoPlace(n.temp, n.path, true); !s) return failed(s.error());
            removeOnFailure.push_back(n.path);
            if (options.flush) group.addFolder(FolderOf(n.path));
        }
        if (auto s = RenameIntoPlace(*temp, journalPath, true); !s) {
            removeOnFailure.erase(removeOnFailure.begin());  // gone with the failed rename
            return failed(s.error());
        }
        // From here on, a failure removes the journal under its own name, taking the slot its
        // temporary held.
        removeOnFailure.front() = journalPath;
        if (options.flush) {
            group.addFolder(FolderOf(journalPath));
            if (auto s = group.flush(); !s) return failed(s.error());
        }
    }

    // Every file is closed before the old bytes are written back, since RestoreRecords opens each
    // one again. The journal is removed only when the restore succeeds; otherwise it stays so the
    // next start rolls back.
    auto undo = [&](const Error& e) -> Status {
        for (File& f : files) f.close();
        if (auto restored = RestoreRecords(old); !restored)
            return Retold(e, e.message + "\n恢复原内容也失败了，下次启动时会再次恢复：" + restored.error().message);
        (void)RemoveFile(journalPath);
        return Retold(e, e.message + "\n文件已恢复为写入前的内容。");
    };
    // Phase 2: every file's new bytes, then one flush for them all.
    for (std::size_t f = 0; f < files.size(); ++f) {
        // A file's changes are written in their order in changes. The file is then closed with its
        // error checked before the next one, and afterFile is called once per file.
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (fileOf[i] == f)
                if (auto w = files[f].writeAt(changes[i].position, changes[i].bytes.data(), changes[i].bytes.size()); !w)
                    return undo(w.error());
        const std::string path = files[f].path();
        if (auto s = files[f].closeChecked(); !s) return undo(s.error());
        if (options.flush) group.addFile(path);
        if (options.afterFile) options.afterFile(path);
    }
    if (options.flush)
        if (auto s = group.flush(); !s) return undo(s.error());
    // Phase 3: every file is on disk; once the journal's removal is, the save stands, whatever
    // happens to what the caller commits after it.
    if (RemoveFile(journalPath)) return Ok();
    if (MarkJournalFinished(journalPath)) return Ok();
    // A journal that stays whole would undo this save later: undo it now, and say so.
    return undo(MakeError("journal-unremovable", "保存日志无法删除，也无法标记为已完成：" + journalPath));
}

Result<RollBack> RollBackJournal(const std::string& journalPath, const FileLocks& held)
{
    if (!FileExists(journalPath)) return RollBack::NothingToDo;
    auto journal = ReadJournal(journalPath);
    if (!journal) return journal.error();
    // Every record's file must be held, and the locks must be exclusive, before any byte is
    // restored; a single unheld path refuses the whole rollback.
    if (!journal->finished) {
        for (const JournalRecord& r : journal->records)
            if (!held.holds(r.path) || held.kind() != LockKind::Exclusive)
                return MakeError("journal-foreign", "保存日志涉及的文件没有被锁定，不能恢复：" + r.path);
        if (auto s = RestoreRecords(journal->records); !s)
            return MakeError("rollback-failed", "恢复中断的保存失败，保存日志已保留：" + journalPath + "（" +
                                                    s.error().message + "）");
    }
    // Written back (or nothing to write back): a journal left behind now only repeats bytes the
    // files already hold, so a failed removal is no error.
    if (!RemoveFile(journalPath) && !journal->finished) (void)MarkJournalFinished(journalPath);
    // A finished journal was only removed, so it reports NothingToDo.
    return journal->finished ? RollBack::NothingToDo : RollBack::RolledBack;
}

Result<RollBack> RollBackFoundJournal(const std::string& journalPath, std::chrono::milliseconds wait)
{
    if (!FileExists(journalPath)) return RollBack::NothingToDo;
    auto journal = ReadJournal(journalPath);
    if (!journal) return journal.error();
    // Collects each distinct file once. The locks are taken with wait, and the journal is then
    // read again under them by RollBackJournal.
    std::vector<std::string> files;
    for (const JournalRecord& r : journal->records)
        if (std::find(files.begin(), files.end(), r.path) == files.end()) files.push_back(r.path);
    auto locks = FileLocks::Take(files, LockKind::Exclusive, wait);
    if (!locks) return locks.error();
    // Whoever held the files before us may have dealt with it meanwhile.
    return RollBackJournal(journalPath, *locks);
}

}  // namespace kao::library
