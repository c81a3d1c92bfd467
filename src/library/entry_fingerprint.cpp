#include "library/entry_fingerprint.h"

#include <vector>

#include "library/entry_region.h"
#include "library/format.h"
#include "library/le.h"
#include "library/library_reader.h"

namespace kao::library {
namespace {

// FNV-1a, 64 bits, taken over 8-byte little-endian words (the tail byte by byte): one multiply
// per word, so that an L portrait is digested in a fraction of the time it takes to decode.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Digest(uint64_t h, const uint8_t* p, std::size_t n)
{
    for (; n >= 8; p += 8, n -= 8) h = (h ^ ReadU64(p)) * kFnvPrime;
    for (; n > 0; ++p, --n) h = (h ^ *p) * kFnvPrime;
    return h;
}

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

Result<EntryFingerprint> FingerprintEntry(const File& file, const LibraryTables& tables, int cg, PortraitSize size)
{
    const LibraryHeader& hd = tables.header;
    if (cg < 0 || cg >= hd.entryCount || cg >= hd.sizeCount)
        return MakeError("cg-out-of-range", "CG 编号 " + Num(cg) + " 超出头像库的范围：" + file.path());
    const int64_t pos = tables.entryPos[static_cast<std::size_t>(cg)];
    uint8_t header[kEntryHeaderSize];
    if (pos < 0 || !file.readAt(pos, header, sizeof header))
        return MakeError("entry-outside", "CG " + Num(cg) + " 的条目位置 " + Num(pos) + " 超出文件：" + file.path());
    const WriteRegion region = PayloadRegion(header, pos, size);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(region.bytes + kSizeElementSize));
    if (!file.readAt(region.begin, bytes.data(), static_cast<std::size_t>(region.bytes)) ||
        !file.readAt(hd.sizeTablePos + int64_t{cg} * kSizeElementSize, bytes.data() + region.bytes, kSizeElementSize))
        return MakeError("payload-outside", "CG " + Num(cg) + " 的像素数据超出文件末尾：" + file.path());
    return EntryFingerprint{region.begin, region.bytes, Digest(kFnvOffset, bytes.data(), bytes.size())};
}

}  // namespace kao::library
