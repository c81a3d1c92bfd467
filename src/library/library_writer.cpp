#include "library/library_writer.h"

#include <algorithm>

#include "library/file.h"
#include "library/format.h"
#include "library/journal.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "library/originals_store.h"

namespace kao::library {
namespace {

const char* const kSizeNames[3] = {"L", "M", "S"};

std::string Num(int64_t v) { return std::to_string(v); }

// One of the three files, open for writing, with its tables and the sorted entry starts that
// bound how far a payload may reach.
struct Target {
    File file;
    LibraryTables tables;
    std::vector<int64_t> starts;
};

bool Overlaps(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1; }

// Where the raw pixels of CG cg go, after every check that the write stays inside its entry.
Result<int64_t> CheckWritableEntry(const Target& t, int cg, PortraitSize size)
{
    const std::string& path = t.file.path();
    const LibraryHeader& hd = t.tables.header;
    const std::string what = std::string(kSizeNames[static_cast<int>(size)]) + " 库中的 CG " + Num(cg);
    if (cg < 0 || cg >= hd.entryCount || cg >= hd.sizeCount)
        return MakeError("cg-out-of-range", what + " 超出范围（EntryCount=" + Num(hd.entryCount) + "，SizeCount=" +
                                                Num(hd.sizeCount) + "）：" + path);
    const int64_t pos = t.tables.entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    if (pos < 0 || !t.file.readAt(pos, header, sizeof header))
        return MakeError("entry-outside", what + " 的条目位置 " + Num(pos) + " 超出文件：" + path);
    if (ReadU16(header + kEntryKindOffset) == kBlockKind)
        return MakeError("entry-compressed", what + " 是压缩格式的头像，不能写入（只能写入未压缩的头像）：" + path);

    const int64_t begin = pos + kRawPixelsOffset;
    const int64_t end = begin + RawPayloadBytes(kPortraitDims[static_cast<int>(size)].side);
    if (end > t.file.size())
        return MakeError("payload-outside", what + " 的像素数据会超出文件末尾：" + path);
    const auto next = std::upper_bound(t.starts.begin(), t.starts.end(), pos);
    const int64_t offsetTableEnd = hd.offsetTablePos + int64_t{hd.entryCount} * kOffsetElementSize;
    const int64_t sizeTableEnd = hd.sizeTablePos + int64_t{hd.sizeCount} * kSizeElementSize;
    if ((next != t.starts.end() && *next < end) || Overlaps(begin, end, 0, kHeaderSize) ||
        Overlaps(begin, end, hd.offsetTablePos, offsetTableEnd) || Overlaps(begin, end, hd.sizeTablePos, sizeTableEnd))
        return MakeError("payload-overlaps", what + " 的空间不够写入未压缩的头像，会覆盖其他数据：" + path);
    return begin;
}

Result<Target> OpenTarget(const std::string& path)
{
    auto file = File::OpenReadWrite(path);
    if (!file) return file.error();
    auto tables = ReadTables(*file);
    if (!tables) return tables.error();
    Target t{std::move(*file), std::move(*tables), {}};
    t.starts.assign(t.tables.entryPos.begin(), t.tables.entryPos.end());
    std::sort(t.starts.begin(), t.starts.end());
    return t;
}

// Opens the three files and checks every write; positions[size][i] is where write i goes.
struct Checked {
    std::array<std::optional<Target>, 3> targets;
    std::array<std::vector<int64_t>, 3> positions;
    std::vector<Error> errors;
};

Checked CheckAll(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    Checked c;
    for (int s = 0; s < 3; ++s) {
        auto t = OpenTarget(paths[s]);
        if (!t) {
            c.errors.push_back(t.error());
            continue;
        }
        c.targets[s] = std::move(*t);
    }
    for (const PortraitWrite& w : writes) {
        for (int s = 0; s < 3; ++s) {
            const auto size = static_cast<PortraitSize>(s);
            if (w.pictures[s])
                if (auto ok = CheckPictureSize(size, *w.pictures[s]); !ok)
                    c.errors.push_back(MakeError(ok.error().tag, "CG " + Num(w.cg) + "：" + ok.error().message));
            if (!c.targets[s]) continue;
            if (w.pictures[s]) {
                auto pos = CheckWritableEntry(*c.targets[s], w.cg, size);
                if (!pos) c.errors.push_back(pos.error());
                c.positions[s].push_back(pos ? *pos : -1);
            } else {
                // Every portrait must exist in all three files, even where a size stays as it is.
                const LibraryHeader& hd = c.targets[s]->tables.header;
                if (w.cg < 0 || w.cg >= hd.entryCount || w.cg >= hd.sizeCount)
                    c.errors.push_back(MakeError("cg-out-of-range", std::string(kSizeNames[s]) + " 库中没有 CG " +
                                                                        Num(w.cg) + "：" + paths[s]));
                c.positions[s].push_back(-1);
            }
        }
    }
    return c;
}

Error Combine(const std::vector<Error>& errors)
{
    std::string message;
    for (const Error& e : errors) {
        if (!message.empty()) message += '\n';
        message += e.message;
    }
    return MakeError(errors.front().tag, message);
}

// The writer's options for a journaled write: the size's hook after each file.
JournaledWriteOptions JournaledFor(const SetPaths& paths, const WriteOptions& options)
{
    JournaledWriteOptions o;
    o.flush = options.flush;
    if (options.afterSize)
        o.afterFile = [paths, hook = options.afterSize](const std::string& path) {
            for (int s = 0; s < 3; ++s)
                if (paths[s] == path) hook(static_cast<PortraitSize>(s));
        };
    return o;
}

}  // namespace

std::vector<Error> CheckPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    return CheckAll(paths, writes).errors;
}

Status WritePortraitBatch(const SetPaths& paths, const std::vector<PortraitWrite>& writes, const WriteOptions& options)
{
    // Before anything else, originals included: a pending journal means half-written files.
    if (auto s = CheckNoPendingJournal(options.journalPath); !s) return s;
    Checked c = CheckAll(paths, writes);
    if (!c.errors.empty()) return Combine(c.errors);

    // The new bytes: each raw payload, then each file's size table, rewritten whole.
    std::vector<JournalRecord> changes;
    OriginalsStore originals(options.originalsFolder);
    for (int s = 0; s < 3; ++s) {
        Target& t = *c.targets[s];
        const auto size = static_cast<PortraitSize>(s);
        bool touched = false;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!writes[i].pictures[s]) continue;
            const int cg = writes[i].cg;
            if (!options.originalsFolder.empty() && !originals.has(paths[s], cg)) {
                OriginalEntry e{cg, c.positions[s][i], std::vector<uint8_t>(static_cast<std::size_t>(RawPayloadBytes(kPortraitDims[s].side))), {}};
                if (!t.file.readAt(e.position, e.payload.data(), e.payload.size()))
                    return MakeError("file-unreadable", "读取原有头像数据失败：" + paths[s]);
                std::copy_n(t.tables.sizeTable.begin() + static_cast<std::ptrdiff_t>(cg) * kSizeElementSize, kSizeElementSize,
                            e.sizeElement.begin());
                if (auto kept = originals.keep(paths[s], e); !kept)
                    return MakeError(kept.error().tag, "无法保留原始头像，没有写入：" + kept.error().message);
            }
            changes.push_back({paths[s], c.positions[s][i], MakePayloadGrid(size, *writes[i].pictures[s])});
            t.tables.setSize(cg, kPortraitDims[s].width, kPortraitDims[s].height);
            touched = true;
        }
        if (touched) changes.push_back({paths[s], t.tables.header.sizeTablePos, t.tables.sizeTable});
        t.file.close();
    }
    return WriteJournaled(changes, options.journalPath, JournaledFor(paths, options));
}

Status WritePortraits(const SetPaths& paths, int cg, const std::array<Picture, 3>& pictures, const WriteOptions& options)
{
    PortraitWrite w;
    w.cg = cg;
    for (int s = 0; s < 3; ++s) w.pictures[s] = pictures[s];
    return WritePortraitBatch(paths, {std::move(w)}, options);
}

Result<RestoreReport> RestoreOriginals(const SetPaths& paths, const std::vector<int>& cgs, const WriteOptions& options)
{
    if (auto s = CheckNoPendingJournal(options.journalPath); !s) return s.error();
    OriginalsStore store(options.originalsFolder);
    std::vector<int> wanted = cgs;
    if (wanted.empty()) {
        for (const std::string& path : paths)
            for (int cg : store.kept(path)) wanted.push_back(cg);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    }
    RestoreReport report;
    std::vector<JournalRecord> changes;
    std::vector<Error> errors;
    for (int s = 0; s < 3; ++s) {
        auto file = File::OpenRead(paths[s]);
        if (!file) return file.error();
        auto tables = ReadTables(*file);
        if (!tables) return tables.error();
        for (int cg : wanted) {
            auto original = store.find(paths[s], cg);
            if (!original) {
                errors.push_back(original.error());
                continue;
            }
            if (!*original) continue;
            const OriginalEntry& e = **original;
            const bool inside = cg >= 0 && cg < tables->header.entryCount && cg < tables->header.sizeCount;
            if (!inside || tables->entryPos[static_cast<std::size_t>(cg)] + kRawPixelsOffset != e.position) {
                errors.push_back(MakeError("original-mismatch", "CG " + Num(cg) + " 的条目位置已变，不能恢复原始头像：" + paths[s]));
                continue;
            }
            changes.push_back({paths[s], e.position, e.payload});
            changes.push_back({paths[s], tables->header.sizeTablePos + int64_t{cg} * kSizeElementSize,
                               std::vector<uint8_t>(e.sizeElement.begin(), e.sizeElement.end())});
            if (std::find(report.restored.begin(), report.restored.end(), cg) == report.restored.end())
                report.restored.push_back(cg);
        }
    }
    if (!errors.empty()) return Combine(errors);
    for (int cg : wanted)
        if (std::find(report.restored.begin(), report.restored.end(), cg) == report.restored.end())
            report.noOriginal.push_back(cg);
    std::sort(report.restored.begin(), report.restored.end());
    if (changes.empty()) return report;
    if (auto s = WriteJournaled(changes, options.journalPath, JournaledFor(paths, options)); !s) return s.error();
    return report;
}

}  // namespace kao::library
