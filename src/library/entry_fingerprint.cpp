#include "library/entry_fingerprint.h"

#include <algorithm>
#include <vector>

#include "library/entry_region.h"
#include "library/format.h"
#include "library/le.h"
#include "library/library_reader.h"

namespace kao::library {
namespace {

// FNV-1a, 64 bits, taken over 8-byte little-endian words (the tail byte by byte): one multiply
// per word, so that an L portrait is digested in a fraction of the time it takes to decode. Fed
// in pieces, the words are still counted from the first byte.
class Digest {
public:
    void add(const uint8_t* p, std::size_t n)
    {
        while (n > 0 && held_ > 0) {
            word_[held_++] = *p++;
            --n;
            if (held_ == 8) {
                h_ = (h_ ^ ReadU64(word_)) * kPrime;
                held_ = 0;
            }
        }
        for (; n >= 8; p += 8, n -= 8) h_ = (h_ ^ ReadU64(p)) * kPrime;
        for (; n > 0; ++p, --n) word_[held_++] = *p;
    }
    uint64_t value() const
    {
        uint64_t h = h_;
        for (std::size_t k = 0; k < held_; ++k) h = (h ^ word_[k]) * kPrime;
        return h;
    }

private:
    static constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t h_ = 14695981039346656037ull;
    uint8_t word_[8] = {};
    std::size_t held_ = 0;
};

std::string Num(int64_t v) { return std::to_string(v); }

// Bytes of one file as they will read once the pending changes are written (none: as they are).
class Overlaid {
public:
    Overlaid(const File& file, const PendingBytes* pending) : file_(file), pending_(pending) {}

    // Feeds n bytes at pos to the digest; false where they lie outside the file.
    bool feed(int64_t pos, std::size_t n, Digest& digest) const
    {
        // The common case, a payload the write replaces whole (inside the file, which a write
        // never grows): digested where it lies.
        const auto end = pos + static_cast<int64_t>(n);
        const auto changes = touching(pos, end);
        if (changes.size() == 1 && changes[0]->position <= pos && changes[0]->end() >= end && end <= file_.size()) {
            digest.add(changes[0]->bytes.data() + (pos - changes[0]->position), n);
            return true;
        }
        std::vector<uint8_t> bytes(n);
        if (!read(pos, bytes.data(), n)) return false;
        digest.add(bytes.data(), n);
        return true;
    }
    bool read(int64_t pos, uint8_t* out, std::size_t n) const
    {
        if (!file_.readAt(pos, out, n)) return false;
        const auto end = pos + static_cast<int64_t>(n);
        for (const JournalRecord* r : touching(pos, end)) {
            const int64_t from = std::max(pos, r->position), to = std::min(end, r->end());
            std::copy(r->bytes.begin() + (from - r->position), r->bytes.begin() + (to - r->position), out + (from - pos));
        }
        return true;
    }

private:
    std::span<const JournalRecord* const> touching(int64_t pos, int64_t end) const
    {
        return pending_ ? pending_->touching(file_.path(), pos, end) : std::span<const JournalRecord* const>{};
    }

    const File& file_;
    const PendingBytes* pending_;
};

Result<EntryFingerprint> Fingerprint(const Overlaid& bytes, const File& file, const LibraryTables& tables, int cg, PortraitSize size)
{
    const LibraryHeader& hd = tables.header;
    if (cg < 0 || cg >= hd.entryCount || cg >= hd.sizeCount)
        return MakeError("cg-out-of-range", "CG 编号 " + Num(cg) + " 超出头像库的范围：" + file.path());
    const int64_t pos = tables.entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    if (pos < 0 || !bytes.read(pos, header, sizeof header))
        return MakeError("entry-outside", "CG " + Num(cg) + " 的条目位置 " + Num(pos) + " 超出文件：" + file.path());
    const WriteRegion region = PayloadRegion(header, pos, size);
    Digest digest;
    if (!bytes.feed(region.begin, static_cast<std::size_t>(region.bytes), digest) ||
        !bytes.feed(hd.sizeTablePos + int64_t{cg} * kSizeElementSize, kSizeElementSize, digest))
        return MakeError("payload-outside", "CG " + Num(cg) + " 的像素数据超出文件末尾：" + file.path());
    return EntryFingerprint{region.begin, region.bytes, digest.value()};
}

}  // namespace

PendingBytes::PendingBytes(const std::vector<JournalRecord>& changes)
{
    for (const JournalRecord& r : changes) byFile_[r.path].push_back(&r);
    for (auto& [path, records] : byFile_)
        std::sort(records.begin(), records.end(), [](const JournalRecord* a, const JournalRecord* b) { return a->position < b->position; });
}

std::span<const JournalRecord* const> PendingBytes::touching(const std::string& path, int64_t pos, int64_t end) const
{
    const auto found = byFile_.find(path);
    if (found == byFile_.end()) return {};
    // Apart from each other, the changes end in the order they start.
    const std::vector<const JournalRecord*>& records = found->second;
    const auto first = std::partition_point(records.begin(), records.end(), [pos](const JournalRecord* r) { return r->end() <= pos; });
    const auto last = std::partition_point(first, records.end(), [end](const JournalRecord* r) { return r->position < end; });
    return {first, last};
}

Result<EntryFingerprint> FingerprintEntry(const File& file, const LibraryTables& tables, int cg, PortraitSize size)
{
    return Fingerprint(Overlaid(file, nullptr), file, tables, cg, size);
}

Result<EntryFingerprint> FingerprintEntry(const File& file, const LibraryTables& tables, int cg, PortraitSize size,
                                          const PendingBytes& pending)
{
    return Fingerprint(Overlaid(file, &pending), file, tables, cg, size);
}

EntryFingerprint FingerprintOf(int64_t position, std::span<const uint8_t> region, std::span<const uint8_t> sizeElement)
{
    Digest digest;
    digest.add(region.data(), region.size());
    digest.add(sizeElement.data(), sizeElement.size());
    return {position, static_cast<int64_t>(region.size()), digest.value()};
}

}  // namespace kao::library
