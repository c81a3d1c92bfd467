#include "library/journal.h"

#include <cstring>

#include "library/file.h"
#include "library/le.h"

namespace kao::library {
namespace {

constexpr char kMagic[8] = {'K', 'A', 'O', 'J', 'R', 'N', 'L', '1'};
// A journal holds at most the payloads and size tables of one batch of saves.
constexpr int64_t kMaxJournalBytes = int64_t{4} << 30;

uint32_t Fnv1a(const uint8_t* data, std::size_t n)
{
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

Error Corrupt(const std::string& path)
{
    return MakeError("journal-corrupt", "保存日志已损坏，无法恢复，已保留以便检查：" + path);
}

}  // namespace

Status WriteJournal(const std::string& journalPath, const std::vector<JournalRecord>& records, JournalOptions options)
{
    std::size_t total = sizeof kMagic + 4 + 4;
    for (const auto& r : records) total += 4 + r.path.size() + 16 + r.bytes.size();
    std::vector<uint8_t> out(total);
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, sizeof kMagic);
    p += sizeof kMagic;
    WriteU32(p, static_cast<uint32_t>(records.size()));
    p += 4;
    for (const auto& r : records) {
        WriteU32(p, static_cast<uint32_t>(r.path.size()));
        p += 4;
        std::memcpy(p, r.path.data(), r.path.size());
        p += r.path.size();
        WriteU64(p, static_cast<uint64_t>(r.position));
        WriteU64(p + 8, r.bytes.size());
        p += 16;
        if (!r.bytes.empty()) std::memcpy(p, r.bytes.data(), r.bytes.size());
        p += r.bytes.size();
    }
    WriteU32(p, Fnv1a(out.data(), total - 4));
    return WriteFileAtomically(journalPath, out, options.flush);
}

Result<std::vector<JournalRecord>> ReadJournal(const std::string& journalPath)
{
    auto bytes = ReadWholeFile(journalPath, kMaxJournalBytes);
    if (!bytes) return bytes.error();
    const std::vector<uint8_t>& b = *bytes;
    if (b.size() < sizeof kMagic + 8 || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return Corrupt(journalPath);
    const std::size_t end = b.size() - 4;
    if (Fnv1a(b.data(), end) != ReadU32(b.data() + end)) return Corrupt(journalPath);
    std::size_t pos = sizeof kMagic;
    const uint32_t count = ReadU32(b.data() + pos);
    pos += 4;
    std::vector<JournalRecord> records;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < 4) return Corrupt(journalPath);
        const uint32_t pathLen = ReadU32(b.data() + pos);
        pos += 4;
        if (end - pos < pathLen + std::size_t{16}) return Corrupt(journalPath);
        JournalRecord r;
        r.path.assign(reinterpret_cast<const char*>(b.data() + pos), pathLen);
        pos += pathLen;
        r.position = static_cast<int64_t>(ReadU64(b.data() + pos));
        const uint64_t len = ReadU64(b.data() + pos + 8);
        pos += 16;
        if (r.position < 0 || len > end - pos) return Corrupt(journalPath);
        r.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
        records.push_back(std::move(r));
    }
    if (pos != end) return Corrupt(journalPath);
    return records;
}

Status RestoreRecords(const std::vector<JournalRecord>& records)
{
    // Records of one file follow each other; keep it open across them.
    File file;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const JournalRecord& r = records[i];
        if (!file.isOpen() || file.path() != r.path) {
            if (file.isOpen())
                if (auto s = file.sync(); !s) return s;
            auto opened = File::OpenReadWrite(r.path);
            if (!opened) return opened.error();
            file = std::move(*opened);
        }
        if (auto s = file.writeAt(r.position, r.bytes.data(), r.bytes.size()); !s) return s;
    }
    if (file.isOpen())
        if (auto s = file.sync(); !s) return s;
    return Ok();
}

Status CheckNoPendingJournal(const std::string& journalPath)
{
    if (journalPath.empty()) return MakeError("no-journal", "没有保存日志的位置，不能写入");
    if (FileExists(journalPath))
        return MakeError("journal-pending", "上次中断的保存还没有恢复，请先恢复再保存：" + journalPath);
    return Ok();
}

Status WriteJournaled(const std::vector<JournalRecord>& changes, const std::string& journalPath,
                      const JournaledWriteOptions& options)
{
    if (auto s = CheckNoPendingJournal(journalPath); !s) return s;

    // The files in the order they first appear, each opened for writing before anything is written.
    std::vector<File> files;
    std::vector<std::size_t> fileOf(changes.size());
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
        if (!files[fileOf[i]].readAt(r.position, r.bytes.data(), r.bytes.size()))
            return MakeError("region-outside", "要写入的位置超出文件：" + r.path);
        old.push_back(std::move(r));
    }
    if (auto s = WriteJournal(journalPath, old, JournalOptions{options.flush}); !s) return s;

    auto fail = [&](const Error& e) -> Status {
        for (File& f : files) f.close();
        if (auto restored = RestoreRecords(old); !restored)
            return MakeError(e.tag, e.message + "\n恢复原内容也失败了，下次启动时会再次恢复：" + restored.error().message);
        (void)RemoveFile(journalPath);
        return MakeError(e.tag, e.message + "\n文件已恢复为写入前的内容。");
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (fileOf[i] == f)
                if (auto w = files[f].writeAt(changes[i].position, changes[i].bytes.data(), changes[i].bytes.size()); !w)
                    return fail(w.error());
        if (options.flush)
            if (auto s = files[f].sync(); !s) return fail(s.error());
        const std::string path = files[f].path();
        files[f].close();
        if (options.afterFile) options.afterFile(path);
    }
    return RemoveFile(journalPath);
}

Result<RollBack> RollBackJournal(const std::string& journalPath)
{
    if (!FileExists(journalPath)) return RollBack::NothingToDo;
    auto records = ReadJournal(journalPath);
    if (!records) return records.error();
    if (auto s = RestoreRecords(*records); !s)
        return MakeError("rollback-failed", "恢复中断的保存失败，保存日志已保留：" + journalPath + "（" +
                                                s.error().message + "）");
    if (auto s = RemoveFile(journalPath); !s) return s.error();
    return RollBack::RolledBack;
}

}  // namespace kao::library
