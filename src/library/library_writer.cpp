#include "library/library_writer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <system_error>
#include <thread>

#include "library/block_decoder.h"
#include "library/block_encoder.h"
#include "library/corner_mask.h"
#include "library/entry_region.h"
#include "library/file.h"
#include "library/format.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "library/originals_store.h"

namespace kao::library {
namespace {

const char* const kSizeNames[3] = {"L", "M", "S"};

std::string Num(int64_t v) { return std::to_string(v); }

// The longest an entry can be: its header, the 12 bytes before raw pixels, a raw 256 x 256 texture.
constexpr int64_t kMaxEntryBytes = kRawPixelsOffset + RawPayloadBytes(kMaxWidth);

// The bytes an entry occupies, as its header and its size elements say.
struct Extent {
    int64_t begin = 0;
    int64_t end = 0;
};

// One of the three files with its tables, the CGs that point at each entry position (those
// inside both tables), and each entry's extent.
struct Target {
    File file;
    LibraryTables tables;
    std::map<int64_t, std::vector<int>> entries;
    std::map<int64_t, Extent> extents;
};

bool Overlaps(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1; }

std::string CgList(const std::vector<int>& cgs)
{
    std::string s;
    for (int cg : cgs) s += (s.empty() ? "" : "、") + Num(cg);
    return s;
}

Result<Target> OpenTarget(const std::string& path, bool writable)
{
    auto file = writable ? File::OpenReadWrite(path) : File::OpenRead(path);
    if (!file) return file.error();
    auto tables = ReadTables(*file);
    if (!tables) return tables.error();
    Target t{std::move(*file), std::move(*tables), {}, {}};
    const LibraryHeader& hd = t.tables.header;
    for (int cg = 0; cg < hd.entryCount; ++cg) {
        auto& members = t.entries[t.tables.entryPos[static_cast<std::size_t>(cg)]];
        if (cg < hd.sizeCount) members.push_back(cg);
    }
    for (const auto& [pos, members] : t.entries) {
        if (pos < 0) continue;
        Extent e{pos, pos + kEntryHeaderSize};
        uint8_t header[kEntryHeaderSize];
        if (t.file.readAt(pos, header, sizeof header)) {
            int side = 0;
            for (int cg : members) side = std::max(side, TextureSide(t.tables.width(cg)));
            if (side > 0)
                e.end = ReadU16(header + kEntryKindOffset) == kBlockKind ? pos + kEntryHeaderSize + BlockPayloadBytes(side)
                                                                       : pos + kRawPixelsOffset + RawPayloadBytes(side);
        }
        t.extents[pos] = e;
    }
    return t;
}

// Where the payload of CG cg goes, after every check that the write stays inside its entry.
Result<WriteRegion> EntryWriteRegion(const Target& t, int cg, PortraitSize size)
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
    const WriteRegion region = PayloadRegion(header, pos, size);
    const std::string kind = region.block ? "压缩格式的头像" : "未压缩的头像";
    const int64_t begin = region.begin, end = region.begin + region.bytes;
    if (end > t.file.size())
        return MakeError("payload-outside", what + " 的像素数据会超出文件末尾：" + path);
    const int64_t offsetTableEnd = hd.offsetTablePos + int64_t{hd.entryCount} * kOffsetElementSize;
    const int64_t sizeTableEnd = hd.sizeTablePos + int64_t{hd.sizeCount} * kSizeElementSize;
    if (Overlaps(begin, end, 0, kHeaderSize) || Overlaps(begin, end, hd.offsetTablePos, offsetTableEnd) ||
        Overlaps(begin, end, hd.sizeTablePos, sizeTableEnd))
        return MakeError("payload-overlaps", what + " 的空间不够写入" + kind + "，会覆盖文件的表：" + path);
    // Every other entry whose header or payload the region would reach: only those that start
    // less than one longest entry before it can.
    std::vector<int> hit;
    for (auto it = t.extents.lower_bound(end); it != t.extents.begin();) {
        --it;
        if (it->second.begin + kMaxEntryBytes <= begin) break;
        if (it->first != pos && Overlaps(begin, end, it->second.begin, it->second.end)) {
            const auto& members = t.entries.at(it->first);
            hit.insert(hit.end(), members.begin(), members.end());
            if (members.empty()) hit.push_back(-1);
        }
    }
    if (!hit.empty()) {
        std::sort(hit.begin(), hit.end());
        hit.erase(std::remove(hit.begin(), hit.end(), -1), hit.end());
        return MakeError("payload-overlaps", what + " 的空间不够写入" + kind + "，会覆盖其他条目" +
                                                 (hit.empty() ? std::string() : "（CG " + CgList(hit) + "）") + "的数据：" + path);
    }
    return region;
}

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

const std::vector<int>& SharingCgs(const Target& t, int cg)
{
    return t.entries.at(t.tables.entryPos[static_cast<std::size_t>(cg)]);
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
    const PortraitDims& d = kPortraitDims[static_cast<int>(job.size)];
    const std::vector<uint8_t> grid = MakePayloadGrid(job.size, *job.picture);
    EncodeColourHalves(grid.data(), d.side, d.width, d.height, changes[job.change].bytes.data());
}

// Encodes on every core: a portrait's three sizes side by side, so that a save takes about as
// long as its L alone, and a batch's portraits a few at a time (each grid lives only while it
// is encoded).
void EncodeAll(const std::vector<EncodeJob>& jobs, std::vector<JournalRecord>& changes)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < jobs.size(); k = next++) Encode(jobs[k], changes);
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
    const LibraryHeader& hd = t.tables.header;
    if (cg < 0 || cg >= hd.entryCount || cg >= hd.sizeCount) return false;
    const int64_t pos = t.tables.entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    if (pos < 0 || !t.file.readAt(pos, header, sizeof header)) return false;
    const WriteRegion region = PayloadRegion(header, pos, size);
    return e.position == region.begin && static_cast<int64_t>(e.payload.size()) == region.bytes &&
           region.begin + region.bytes <= t.file.size();
}

// Opens the three files and checks every write; regions[size][i] is where write i goes, and
// repeats[size][i] marks a write of the same pixels into an entry an earlier write already takes.
struct Checked {
    std::array<std::optional<Target>, 3> targets;
    std::array<std::vector<std::optional<WriteRegion>>, 3> regions;
    std::array<std::vector<bool>, 3> repeats;
    std::vector<Error> errors;  // an "entry-changed" one first
    std::vector<ChangedEntry> changed;
};

// The entries of the batch that no longer hold what their writes expected.
std::vector<ChangedEntry> ChangedSince(const Checked& c, const std::vector<PortraitWrite>& writes)
{
    std::vector<ChangedEntry> changed;
    for (const PortraitWrite& w : writes) {
        ChangedEntry e{w.cg, {}, {}};
        for (int s = 0; s < 3; ++s) {
            if (!w.expected[s] || !c.targets[s]) continue;
            const auto size = static_cast<PortraitSize>(s);
            auto now = FingerprintEntry(c.targets[s]->file, c.targets[s]->tables, w.cg, size);
            if (now && *now == *w.expected[s]) continue;
            e.sizes.push_back(size);
            if (now) e.found[s] = *now;
        }
        if (!e.sizes.empty()) changed.push_back(std::move(e));
    }
    return changed;
}

Error ChangedError(const std::vector<ChangedEntry>& changed)
{
    std::string which;
    for (const ChangedEntry& e : changed) which += (which.empty() ? "CG " : "，CG ") + Num(e.cg) + "（" + DescribeSizes(e.sizes) + "）";
    return MakeError("entry-changed", "另一个程序在读取之后修改了 " + which + "，什么都没有写入");
}

Checked CheckAll(const SetPaths& paths, const std::vector<PortraitWrite>& writes, bool writable)
{
    Checked c;
    for (int s = 0; s < 3; ++s) {
        auto t = OpenTarget(paths[s], writable);
        if (!t) {
            c.errors.push_back(t.error());
            continue;
        }
        c.targets[s] = std::move(*t);
    }
    for (int s = 0; s < 3; ++s) {
        c.regions[s].assign(writes.size(), std::nullopt);
        c.repeats[s].assign(writes.size(), false);
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PortraitWrite& w = writes[i];
        for (int s = 0; s < 3; ++s) {
            const auto size = static_cast<PortraitSize>(s);
            if (w.pictures[s])
                if (auto ok = CheckPictureSize(size, *w.pictures[s]); !ok)
                    c.errors.push_back(MakeError(ok.error().tag, "CG " + Num(w.cg) + "：" + ok.error().message));
            if (!c.targets[s]) continue;
            if (w.pictures[s]) {
                auto region = EntryWriteRegion(*c.targets[s], w.cg, size);
                if (!region) c.errors.push_back(region.error());
                else c.regions[s][i] = *region;
            } else {
                // Every portrait must exist in all three files, even where a size stays as it is.
                const LibraryHeader& hd = c.targets[s]->tables.header;
                if (w.cg < 0 || w.cg >= hd.entryCount || w.cg >= hd.sizeCount)
                    c.errors.push_back(MakeError("cg-out-of-range", std::string(kSizeNames[s]) + " 库中没有 CG " +
                                                                        Num(w.cg) + "：" + paths[s]));
            }
        }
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
                c.errors.push_back(MakeError("entry-shared", std::string(kSizeNames[s]) + " 库中的 CG " + Num(a.cg) + " 和 CG " +
                                                                 Num(writes[i].cg) + " 共用同一条目，不能写入不同的图片：" + paths[s]));
            }
        }
    }
    c.changed = ChangedSince(c, writes);
    if (!c.changed.empty()) c.errors.insert(c.errors.begin(), ChangedError(c.changed));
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

// Adds size s to the others of shared for every CG of members but the written ones.
void NoteShared(SharedEntry& shared, const std::vector<int>& members, const std::vector<int>& written, int s)
{
    for (int m : members) {
        if (std::find(written.begin(), written.end(), m) != written.end()) continue;
        auto it = std::find_if(shared.others.begin(), shared.others.end(), [m](const auto& o) { return o.first == m; });
        if (it == shared.others.end()) it = shared.others.insert(shared.others.end(), {m, {}});
        it->second.push_back(static_cast<PortraitSize>(s));
    }
}

std::vector<SharedEntry> SharedOf(const Checked& c, const std::vector<PortraitWrite>& writes)
{
    std::vector<int> written;
    for (const PortraitWrite& w : writes) written.push_back(w.cg);
    std::vector<SharedEntry> out;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SharedEntry e{writes[i].cg, {}};
        for (int s = 0; s < 3; ++s)
            if (c.regions[s][i]) NoteShared(e, SharingCgs(*c.targets[s], writes[i].cg), written, s);
        if (!e.others.empty()) out.push_back(std::move(e));
    }
    return out;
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
    for (PortraitSize size : sizes) out += (out.empty() ? "" : "、") + std::string(kSizeNames[static_cast<int>(size)]);
    return out;
}

std::string DescribeShared(const SharedEntry& shared)
{
    std::string out;
    for (const auto& [cg, sizes] : shared.others) {
        out += (out.empty() ? "CG " : ", CG ") + Num(cg) + " (";
        for (std::size_t k = 0; k < sizes.size(); ++k) out += (k ? " " : "") + std::string(kSizeNames[static_cast<int>(sizes[k])]);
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

std::vector<Error> SetWriter::check(const std::vector<PortraitWrite>& writes) const
{
    return CheckAll(paths_, writes, false).errors;
}

std::vector<SharedEntry> SetWriter::shared(const std::vector<PortraitWrite>& writes) const
{
    return SharedEntries(paths_, writes);
}

Status SetWriter::write(const std::vector<PortraitWrite>& writes, std::vector<ChangedEntry>* changed)
{
    Checked c = CheckAll(paths_, writes, true);
    if (changed) *changed = c.changed;
    if (!c.errors.empty()) return Combine(c.errors);

    // The new bytes: each payload, then each file's size table, rewritten whole.
    std::vector<JournalRecord> changes;
    std::vector<EncodeJob> encodes;
    OriginalsStore originals(SetOriginalsFolder(paths_));
    for (int s = 0; s < 3; ++s) {
        Target& t = *c.targets[s];
        const auto size = static_cast<PortraitSize>(s);
        const PortraitDims& d = kPortraitDims[s];
        bool touched = false;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!c.regions[s][i] || c.repeats[s][i]) continue;
            const WriteRegion& region = *c.regions[s][i];
            const Picture& picture = *writes[i].pictures[s];
            const std::vector<int>& members = SharingCgs(t, writes[i].cg);
            const bool keep = options_.keepOriginals && std::any_of(members.begin(), members.end(), [&](int cg) {
                                  return !originals.has(paths_[s], cg);
                              });
            // What the region holds now: the original to keep, and the blocks whose alpha halves stay.
            std::vector<uint8_t> held;
            if (keep || region.block) {
                held.resize(static_cast<std::size_t>(region.bytes));
                if (!t.file.readAt(region.begin, held.data(), held.size()))
                    return MakeError("file-unreadable", "读取原有头像数据失败：" + paths_[s]);
            }
            // Encoding again what a block entry shows already would only lose detail.
            if (region.block && ShowsAlready(t.tables, writes[i].cg, size, picture, held)) continue;
            if (keep) {
                for (int cg : members) {
                    if (originals.has(paths_[s], cg)) continue;
                    OriginalEntry e{cg, region.begin, held, {}};
                    std::copy_n(t.tables.sizeTable.begin() + static_cast<std::ptrdiff_t>(cg) * kSizeElementSize,
                                kSizeElementSize, e.sizeElement.begin());
                    if (auto kept = originals.keep(paths_[s], e); !kept)
                        return MakeError(kept.error().tag, "无法保留原始头像，什么都没有写入：" + kept.error().message);
                }
            }
            if (region.block) {
                encodes.push_back({&picture, size, changes.size()});
                changes.push_back({paths_[s], region.begin, std::move(held)});
            } else {
                changes.push_back({paths_[s], region.begin, MakePayloadGrid(size, picture)});
            }
            for (int cg : members) t.tables.setSize(cg, d.width, d.height);
            touched = true;
        }
        if (touched) changes.push_back({paths_[s], t.tables.header.sizeTablePos, t.tables.sizeTable});
        t.file.close();
    }
    if (changes.empty()) return Ok();
    EncodeAll(encodes, changes);
    return WriteJournaled(changes, SetJournalPath(paths_), JournaledFor(paths_, options_));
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
        auto target = OpenTarget(paths_[s], false);
        if (!target) return target.error();
        const LibraryTables& tables = target->tables;
        auto sizeElement = [&](int cg, const OriginalEntry& e) {
            return JournalRecord{paths_[s], tables.header.sizeTablePos + int64_t{cg} * kSizeElementSize,
                                 std::vector<uint8_t>(e.sizeElement.begin(), e.sizeElement.end())};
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
            for (int m : SharingCgs(*target, cg)) {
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

std::vector<Error> CheckPortraitWrites(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    auto access = LockForReading({paths.begin(), paths.end()});
    if (!access) return {access.error()};
    return CheckAll(paths, writes, false).errors;
}

std::vector<SharedEntry> SharedEntries(const SetPaths& paths, const std::vector<PortraitWrite>& writes)
{
    return SharedOf(CheckAll(paths, writes, false), writes);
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
