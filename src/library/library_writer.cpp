#include "library/library_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <span>
#include <system_error>
#include <thread>

#include "library/block_decoder.h"
#include "library/block_encoder.h"
#include "library/corner_mask.h"
#include "library/entry_region.h"
#include "library/file.h"
#include "library/file_structure.h"
#include "library/kept_structures.h"
#include "library/format.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "library/originals_store.h"

namespace kao::library {
namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// One of the three files, open for the checks and for reading what a write replaces, with its
// structure from the ones the program keeps; the structure goes back to them when done.
class Target {
public:
    static Result<Target> Open(const std::string& path, PortraitSize size, bool writable)
    {
        // Taken before the open: whatever writes after this gets later times.
        const auto openedAt = std::chrono::system_clock::now();
        auto file = writable ? File::OpenReadWrite(path) : File::OpenRead(path);
        if (!file) return file.error();
        auto structure = ProcessStructures().take(*file, size, openedAt);
        if (!structure) return structure.error();
        return Target(std::move(*file), std::move(*structure));
    }
    Target(Target&& other) noexcept : file(std::move(other.file)), structure_(std::move(other.structure_)), path_(std::move(other.path_))
    {
        other.structure_.reset();
    }
    Target& operator=(Target&&) = delete;
    ~Target()
    {
        if (structure_) ProcessStructures().keep(path_, std::move(*structure_));
    }

    const FileStructure& structure() const { return *structure_; }
    const LibraryTables& tables() const { return structure_->tables(); }

    File file;

private:
    Target(File f, FileStructure structure) : file(std::move(f)), structure_(std::move(structure)), path_(file.path()) {}
    std::optional<FileStructure> structure_;
    std::string path_;
};

// Whether the blocks of a block entry, as read, show picture already as CG cg: the same visible
// size, and every visible pixel as decoded, or on S a masked corner that shows white (which a
// write would make it).
bool ShowsAlready(const LibraryTables& tables, int cg, PortraitSize size, const Picture& picture, const std::vector<uint8_t>& blocks)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    if (tables.width(cg) != d.width || tables.height(cg) != d.height) return false;
    std::vector<uint8_t> shown(static_cast<std::size_t>(RawPayloadBytes(d.side)));
    DecodeBlocks(blocks.data(), d.side, shown.data());
    const bool masked = size == PortraitSize::S;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * d.width + x) * kPixelBytes;
            const uint8_t* q = shown.data() + (static_cast<std::size_t>(y) * d.side + x) * kPixelBytes;
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
            if (masked && IsTotalZero(x, y) == 0 && q[0] == 255 && q[1] == 255 && q[2] == 255) continue;
            return false;
        }
    return true;
}

// A block payload to encode: the grid a raw write would store, into the colour halves of the
// blocks read from the file (changes[change].bytes), whose alpha halves stay.
struct EncodeJob {
    const Picture* picture = nullptr;
    PortraitSize size = PortraitSize::L;
    std::size_t change = 0;
};

void Encode(const EncodeJob& job, std::vector<JournalRecord>& changes)
{
    EncodePayloadBlocks(job.size, *job.picture, changes[job.change].bytes.data());
}

// Encodes on every core: a portrait's three sizes side by side, so that a save takes about as
// long as its L alone, and a batch's portraits a few at a time (each grid lives only while it
// is encoded).
// Encodes every job, unless stop is set meanwhile: then the jobs left are not begun.
void EncodeAll(const std::vector<EncodeJob>& jobs, std::vector<JournalRecord>& changes, const std::atomic<bool>* stop)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < jobs.size() && !(stop && *stop); k = next++) Encode(jobs[k], changes);
    };
    const std::size_t helpers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t h = 1; h < helpers; ++h) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to spare: this one does the rest
        }
    }
    work();
    for (std::thread& t : threads) t.join();
}

// Whether a kept original is the payload a write of its size takes in CG cg's entry as it is now:
// the same start and length for the entry's kind, inside the file. (Not the other checks of a
// write: putting back what an earlier version overran repairs its neighbour.)
bool OriginalFits(const Target& t, int cg, PortraitSize size, const OriginalEntry& e)
{
    if (!t.structure().has(cg)) return false;
    const int64_t pos = t.tables().entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    if (pos < 0 || !t.file.readAt(pos, header, sizeof header)) return false;
    const WriteRegion region = PayloadRegion(header, pos, size);
    return e.position == region.begin && static_cast<int64_t>(e.payload.size()) == region.bytes && region.end() <= t.file.size();
}

// The three files opened and every write checked; regions[size][i] is where write i goes, and
// repeats[size][i] marks a write of the same pixels into an entry an earlier write already takes.
struct Checked {
    std::array<std::optional<Target>, 3> targets;
    std::array<std::vector<std::optional<WriteRegion>>, 3> regions;
    std::array<std::vector<bool>, 3> repeats;
    std::vector<Error> fileProblems;
    std::vector<std::vector<Error>> problems;  // per write
    std::vector<ChangedEntry> changed;
};

std::string ChangedText(const std::vector<ChangedEntry>& changed)
{
    std::string which;
    for (const ChangedEntry& e : changed) which += (which.empty() ? "CG " : "，CG ") + Num(e.cg) + "（" + DescribeSizes(e.sizes) + "）";
    return "另一个程序在读取之后修改了 " + which + "，什么都没有写入";
}

// Every problem of a batch: the entries that changed first, then the files', then each write's.
std::vector<Error> AllProblems(const Checked& c)
{
    std::vector<Error> all;
    if (!c.changed.empty()) all.push_back(MakeError("entry-changed", ChangedText(c.changed)));
    all.insert(all.end(), c.fileProblems.begin(), c.fileProblems.end());
    for (const auto& p : c.problems)
        for (const Error& e : p)
            if (e.tag != "entry-changed") all.push_back(e);
    return all;
}

// Whether CG cg's entry of each size given a fingerprint still holds it.
void CompareFingerprints(Checked& c, const PortraitWrite& w, std::vector<Error>& problems)
{
    ChangedEntry e{w.cg, {}, {}};
    for (int s = 0; s < 3; ++s) {
        if (!w.expected[s] || !c.targets[s]) continue;
        const auto size = static_cast<PortraitSize>(s);
        auto now = FingerprintEntry(c.targets[s]->file, c.targets[s]->tables(), w.cg, size);
        if (now && *now == *w.expected[s]) continue;
        e.sizes.push_back(size);
        if (now) e.found[s] = *now;
    }
    if (e.sizes.empty()) return;
    problems.push_back(MakeError("entry-changed", ChangedText({e})));
    c.changed.push_back(std::move(e));
}

Checked CheckAll(const SetPaths& paths, const std::vector<PortraitWrite>& writes, bool writable)
{
    Checked c;
    for (int s = 0; s < 3; ++s) {
        auto t = Target::Open(paths[s], static_cast<PortraitSize>(s), writable);
        if (!t) c.fileProblems.push_back(t.error());
        else c.targets[s].emplace(std::move(*t));
        c.regions[s].assign(writes.size(), std::nullopt);
        c.repeats[s].assign(writes.size(), false);
    }
    c.problems.resize(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PortraitWrite& w = writes[i];
        std::vector<Error>& problems = c.problems[i];
        for (int s = 0; s < 3; ++s) {
            const auto size = static_cast<PortraitSize>(s);
            if (w.pictures[s])
                if (auto ok = CheckPictureSize(size, *w.pictures[s]); !ok)
                    problems.push_back(MakeError(ok.error().tag, "CG " + Num(w.cg) + "：" + ok.error().message));
            if (!c.targets[s]) continue;
            if (w.pictures[s]) {
                auto region = c.targets[s]->structure().writeRegion(c.targets[s]->file, w.cg, size);
                if (!region) problems.push_back(region.error());
                else c.regions[s][i] = *region;
            } else if (!c.targets[s]->structure().has(w.cg)) {
                // Every portrait must exist in all three files, even where a size stays as it is.
                problems.push_back(MakeError("cg-out-of-range", std::string(SizeLetter(size)) + " 库中没有 CG " + Num(w.cg) + "：" + paths[s]));
            }
        }
        CompareFingerprints(c, w, problems);
    }
    // Two writes into one shared entry: the same pixels are written once, different ones refused.
    for (int s = 0; s < 3; ++s) {
        std::map<int64_t, std::size_t> first;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!c.regions[s][i]) continue;
            const auto [it, isNew] = first.emplace(c.regions[s][i]->begin, i);
            if (isNew) continue;
            const auto size = static_cast<PortraitSize>(s);
            const PortraitWrite& a = writes[it->second];
            if (MakePayloadGrid(size, *a.pictures[s]) == MakePayloadGrid(size, *writes[i].pictures[s])) {
                c.repeats[s][i] = true;
            } else {
                c.problems[i].push_back(MakeError("entry-shared", std::string(SizeLetter(size)) + " 库中的 CG " + Num(a.cg) + " 和 CG " +
                                                                      Num(writes[i].cg) + " 共用同一条目，不能写入不同的图片：" + paths[s]));
            }
        }
    }
    return c;
}

Error Cancelled() { return MakeError("cancelled", "已取消，什么都没有写入"); }

Error Combine(const std::vector<Error>& errors)
{
    std::string message;
    for (const Error& e : errors) {
        if (!message.empty()) message += '\n';
        message += e.message;
    }
    return MakeError(errors.front().tag, message);
}

// Adds size s to the others of shared for every CG of members but the written ones (ascending).
void NoteShared(SharedEntry& shared, std::span<const int> members, const std::vector<int>& written, int s)
{
    for (int m : members) {
        if (std::binary_search(written.begin(), written.end(), m)) continue;
        auto it = std::find_if(shared.others.begin(), shared.others.end(), [m](const auto& o) { return o.first == m; });
        if (it == shared.others.end()) it = shared.others.insert(shared.others.end(), {m, {}});
        it->second.push_back(static_cast<PortraitSize>(s));
    }
}

std::vector<SharedEntry> SharedOf(const Checked& c, const std::vector<PortraitWrite>& writes)
{
    std::vector<int> written;
    for (const PortraitWrite& w : writes) written.push_back(w.cg);
    std::sort(written.begin(), written.end());
    std::vector<SharedEntry> out;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SharedEntry e{writes[i].cg, {}};
        for (int s = 0; s < 3; ++s)
            if (c.regions[s][i]) NoteShared(e, c.targets[s]->structure().sharing(writes[i].cg), written, s);
        if (!e.others.empty()) out.push_back(std::move(e));
    }
    return out;
}

// The size elements of cgs set to a portrait's width and height, the rest of each as it is: one
// record per run of neighbouring elements. Nothing else of the size table is written.
void AddSizeElements(std::vector<JournalRecord>& changes, const std::string& path, const FileStructure& structure,
                     std::vector<int> cgs, const PortraitDims& d)
{
    std::sort(cgs.begin(), cgs.end());
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    const std::vector<uint8_t>& table = structure.tables().sizeTable;
    for (std::size_t i = 0; i < cgs.size();) {
        std::size_t j = i + 1;
        while (j < cgs.size() && cgs[j] == cgs[j - 1] + 1) ++j;
        const auto from = table.begin() + static_cast<std::ptrdiff_t>(cgs[i]) * kSizeElementSize;
        JournalRecord r{path, structure.sizeElementPos(cgs[i]), std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(j - i) * kSizeElementSize)};
        for (std::size_t k = 0; k < j - i; ++k) {
            uint8_t* e = r.bytes.data() + k * kSizeElementSize;
            WriteU16(e + kSizeElementHeight, static_cast<uint16_t>(d.height));
            WriteU16(e + kSizeElementWidth, static_cast<uint16_t>(d.width));
        }
        changes.push_back(std::move(r));
        i = j;
    }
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

std::string DescribeSizes(const std::vector<PortraitSize>& sizes)
{
    std::string out;
    for (PortraitSize size : sizes) out += (out.empty() ? "" : "、") + std::string(SizeLetter(size));
    return out;
}

std::string DescribeShared(const SharedEntry& shared)
{
    std::string out;
    for (const auto& [cg, sizes] : shared.others) {
        out += (out.empty() ? "CG " : ", CG ") + Num(cg) + " (";
        for (std::size_t k = 0; k < sizes.size(); ++k) out += (k ? " " : "") + std::string(SizeLetter(sizes[k]));
        out += ")";
    }
    return out;
}

Result<SetWriter> SetWriter::Open(const SetPaths& paths, const WriteOptions& options)
{
    auto access = LockSetForWriting(paths, options);
    if (!access) return access.error();
    return SetWriter(paths, options, std::move(*access));
}

WritePlan SetWriter::plan(const std::vector<PortraitWrite>& writes) const { return PlanPortraitWrites(paths_, writes); }

std::vector<Error> SetWriter::check(const std::vector<PortraitWrite>& writes) const
{
    return AllProblems(CheckAll(paths_, writes, false));
}

std::vector<SharedEntry> SetWriter::shared(const std::vector<PortraitWrite>& writes) const
{
    return SharedEntries(paths_, writes);
}

Result<EntryFingerprint> PlannedWrite::fingerprintAfter(int cg, PortraitSize size) const
{
    const auto s = static_cast<std::size_t>(size);
    return FingerprintEntry(*files_[s], *tables_[s], cg, size, changes_);
}

Status SetWriter::write(const std::vector<PortraitWrite>& writes, std::vector<ChangedEntry>* changed, const BeforeWrite& before)
{
    Checked c = CheckAll(paths_, writes, true);
    if (changed) *changed = c.changed;
    if (auto problems = AllProblems(c); !problems.empty()) return Combine(problems);

    // The new bytes: each payload, and the size elements of the CGs whose entries it fills. The
    // originals of entries changed for the first time are kept pending, and count only once
    // the save stands.
    std::vector<JournalRecord> changes;
    std::vector<EncodeJob> encodes;
    PendingOriginals originals(SetOriginalsFolder(paths_));
    const auto stopped = [this] { return options_.stop && *options_.stop; };
    for (int s = 0; s < 3; ++s) {
        Target& t = *c.targets[s];
        const auto size = static_cast<PortraitSize>(s);
        std::vector<int> sized;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (stopped()) return Cancelled();
            if (!c.regions[s][i] || c.repeats[s][i]) continue;
            const WriteRegion& region = *c.regions[s][i];
            const Picture& picture = *writes[i].pictures[s];
            const std::span<const int> members = t.structure().sharing(writes[i].cg);
            const bool keep = options_.keepOriginals && std::any_of(members.begin(), members.end(), [&](int cg) {
                                  return !originals.store().has(paths_[s], cg);
                              });
            // What the region holds now: the original to keep, and the blocks whose alpha halves stay.
            std::vector<uint8_t> held;
            if (keep || region.block) {
                held.resize(static_cast<std::size_t>(region.bytes));
                if (!t.file.readAt(region.begin, held.data(), held.size()))
                    return MakeError("file-unreadable", "读取原有头像数据失败：" + paths_[s]);
            }
            // Encoding again what a block entry shows already would only lose detail.
            if (region.block && ShowsAlready(t.tables(), writes[i].cg, size, picture, held)) continue;
            for (int cg : members) {
                if (!keep || originals.store().has(paths_[s], cg)) continue;
                OriginalEntry e{cg, region.begin, held, {}};
                std::copy_n(t.tables().sizeTable.begin() + static_cast<std::ptrdiff_t>(cg) * kSizeElementSize, kSizeElementSize,
                            e.sizeElement.begin());
                if (auto kept = originals.keep(paths_[s], e); !kept) {
                    const Error& why = kept.error();
                    return Retold(why, "无法保留原始头像" + (why.code ? "（" + CauseText(why.code) + "）" : std::string()) +
                                           "，什么都没有写入：" + why.message);
                }
            }
            if (region.block) {
                encodes.push_back({&picture, size, changes.size()});
                changes.push_back({paths_[s], region.begin, std::move(held)});
            } else {
                changes.push_back({paths_[s], region.begin, MakePayloadGrid(size, picture)});
            }
            sized.insert(sized.end(), members.begin(), members.end());
        }
        AddSizeElements(changes, paths_[s], t.structure(), std::move(sized), kPortraitDims[s]);
    }
    EncodeAll(encodes, changes, options_.stop);
    if (stopped()) return Cancelled();
    if (before) {
        const PlannedWrite planned({&c.targets[0]->file, &c.targets[1]->file, &c.targets[2]->file},
                                   {&c.targets[0]->tables(), &c.targets[1]->tables(), &c.targets[2]->tables()}, changes);
        if (auto s = before(planned); !s) return s;
    }
    for (auto& t : c.targets) t->file.close();
    if (changes.empty()) return Ok();
    // The last moment a stop leaves nothing: from the journal on, the write goes to its end.
    if (stopped()) return Cancelled();
    if (auto written = WriteJournaled(changes, SetJournalPath(paths_), JournaledFor(paths_, options_)); !written) return written;
    originals.commit();
    return Ok();
}

Result<RestoreReport> SetWriter::restore(const std::vector<int>& cgs)
{
    OriginalsStore store(SetOriginalsFolder(paths_));
    const std::vector<int> wanted = cgs.empty() ? KeptOriginals(paths_) : cgs;
    RestoreReport report;
    std::vector<JournalRecord> changes;
    std::vector<Error> errors;
    std::map<int, SharedEntry> shared;
    for (int s = 0; s < 3; ++s) {
        auto target = Target::Open(paths_[s], static_cast<PortraitSize>(s), false);
        if (!target) return target.error();
        const FileStructure& structure = target->structure();
        auto sizeElement = [&](int cg, const OriginalEntry& e) {
            return JournalRecord{paths_[s], structure.sizeElementPos(cg), std::vector<uint8_t>(e.sizeElement.begin(), e.sizeElement.end())};
        };
        for (int cg : wanted) {
            auto original = store.find(paths_[s], cg);
            if (!original) {
                errors.push_back(original.error());
                continue;
            }
            if (!*original) continue;
            const OriginalEntry& e = **original;
            if (!OriginalFits(*target, cg, static_cast<PortraitSize>(s), e)) {
                errors.push_back(MakeError("original-mismatch", "CG " + Num(cg) + " 的条目位置或格式已变，不能恢复原始头像：" + paths_[s]));
                continue;
            }
            changes.push_back({paths_[s], e.position, e.payload});
            changes.push_back(sizeElement(cg, e));
            // The pixels are those of every CG sharing the entry: their size elements go back too.
            std::vector<int> others;
            for (int m : structure.sharing(cg)) {
                if (m == cg || std::find(wanted.begin(), wanted.end(), m) != wanted.end()) continue;
                auto theirs = store.find(paths_[s], m);
                if (theirs && *theirs && (*theirs)->position == e.position) changes.push_back(sizeElement(m, **theirs));
                others.push_back(m);
            }
            auto& entry = shared.try_emplace(cg, SharedEntry{cg, {}}).first->second;
            NoteShared(entry, others, {}, s);
            if (std::find(report.restored.begin(), report.restored.end(), cg) == report.restored.end())
                report.restored.push_back(cg);
        }
    }
    if (!errors.empty()) return Combine(errors);
    for (int cg : wanted)
        if (std::find(report.restored.begin(), report.restored.end(), cg) == report.restored.end())
            report.noOriginal.push_back(cg);
    std::sort(report.restored.begin(), report.restored.end());
    for (auto& [cg, entry] : shared)
        if (!entry.others.empty()) report.shared.push_back(std::move(entry));
    if (changes.empty()) return report;
    if (auto s = WriteJournaled(changes, SetJournalPath(paths_), JournaledFor(paths_, options_)); !s) return s.error();
    return report;
}

WritePlan PlanPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    Checked c = CheckAll(paths, writes, false);
    WritePlan plan;
    plan.fileProblems = c.fileProblems;
    plan.problems = c.problems;
    plan.changed = c.changed;
    if (c.fileProblems.empty()) plan.shared = SharedOf(c, writes);
    return plan;
}

std::vector<Error> CheckPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    auto access = LockForReading({paths.begin(), paths.end()});
    if (!access) return {access.error()};
    return AllProblems(CheckAll(paths, writes, false));
}

std::vector<SharedEntry> SharedEntries(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    return PlanPortraitWrites(paths, writes).shared;
}

Status WritePortraitBatch(const SetPaths& paths, const std::vector<PortraitWrite>& writes, const WriteOptions& options,
                          std::vector<ChangedEntry>* changed)
{
    if (changed) changed->clear();
    auto writer = SetWriter::Open(paths, options);
    if (!writer) return writer.error();
    return writer->write(writes, changed);
}

Status WritePortraits(const SetPaths& paths, const PortraitWrite& write, const WriteOptions& options, std::vector<ChangedEntry>* changed)
{
    return WritePortraitBatch(paths, {write}, options, changed);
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
    auto writer = SetWriter::Open(paths, options);
    if (!writer) return writer.error();
    return writer->restore(cgs);
}

}  // namespace kao::library
