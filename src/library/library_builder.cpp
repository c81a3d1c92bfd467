/*
 * Builds library files in memory or on disk from one writer, writeParts, which sends bytes to a
 * sink in file order. First comes a head holding the header, offset table and size table, built in
 * one pass that also gives each entry its position. Then each non-alias entry's header and payload
 * follow. bytes() collects the output into a vector; writeTo streams it to a temporary file and
 * renames that over the path.
 */
#include "library/library_builder.h"

#include <cstring>
#include <fstream>

#include "library/block_encoder.h"
#include "library/file.h"
#include "library/format.h"
#include "library/le.h"
#include "os/files.h"
#include "os/paths.h"

namespace kao::library {
namespace {

// The texture of an upright visible picture: side x side, zero outside it.
std::vector<uint8_t> Texture(int width, int height, const std::vector<uint8_t>& bgrx, uint8_t fourth)
{
    // The grid is side by side whatever the height; rows below side are dropped and the area
    // outside the picture stays zero.
    const int side = TextureSide(width);
    std::vector<uint8_t> grid(static_cast<std::size_t>(RawPayloadBytes(side)), 0);
    for (int y = 0; y < height && y < side; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = bgrx.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            uint8_t* d = grid.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = fourth;
        }
    return grid;
}

}  // namespace

BuilderEntry RawEntry(int width, int height, const std::vector<uint8_t>& bgrx)
{
    return BuilderEntry{width, height, 0, Texture(width, height, bgrx, 255)};
}

BuilderEntry BlockEntry(int width, int height, const std::vector<uint8_t>& bgrx)
{
    const int side = TextureSide(width);
    // Blocks are encoded from a texture whose fourth byte is 0, where a raw entry uses 255.
    return BuilderEntry{width, height, kBlockKind, EncodeBlocks(Texture(width, height, bgrx, 0).data(), side)};
}

template <typename Sink>
void LibraryBuilder::writeParts(Sink&& sink) const
{
    const int64_t count = static_cast<int64_t>(entries_.size());
    const int64_t offsetTablePos = kHeaderSize;
    const int64_t sizeTablePos = offsetTablePos + count * kOffsetElementSize;
    // Entries start right after the size table: with count entries, the first lands at kHeaderSize
    // + count × (kOffsetElementSize + kSizeElementSize).
    int64_t pos = sizeTablePos + count * kSizeElementSize;

    std::vector<uint8_t> head(static_cast<std::size_t>(pos), 0);
    // At most four tag bytes are copied; a shorter tag leaves the rest of the field zero.
    std::memcpy(head.data(), tag_.data(), std::min<std::size_t>(4, tag_.size()));
    WriteU32(head.data() + kHeaderEntryCount, static_cast<uint32_t>(count));
    WriteU32(head.data() + kHeaderOffsetTablePos, static_cast<uint32_t>(offsetTablePos));
    WriteU32(head.data() + kHeaderSizeCount, static_cast<uint32_t>(count));
    WriteU32(head.data() + kHeaderSizeTablePos, static_cast<uint32_t>(sizeTablePos));
    std::vector<int64_t> positions(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const bool alias = entries_[i].width < 0;
        // An alias keeps its target CG in height, and addAlias always stores an earlier non-alias
        // index there, so positions[own] is already set.
        const std::size_t own = alias ? static_cast<std::size_t>(entries_[i].height) : i;
        const BuilderEntry& e = entries_[own];
        positions[i] = alias ? positions[own] : pos;
        WriteU32(head.data() + offsetTablePos + static_cast<int64_t>(i) * kOffsetElementSize,
                 static_cast<uint32_t>(positions[i]));
        uint8_t* s = head.data() + sizeTablePos + static_cast<int64_t>(i) * kSizeElementSize;
        // An alias's size element repeats its target's width and height.
        WriteU16(s + kSizeElementWidth, static_cast<uint16_t>(e.width));
        WriteU16(s + kSizeElementHeight, static_cast<uint16_t>(e.height));
        if (!alias)
            pos += (e.kind == kBlockKind ? kEntryHeaderSize : kRawPixelsOffset) + static_cast<int64_t>(e.payload.size());
    }
    sink(head.data(), head.size());

    for (const BuilderEntry& e : entries_) {
        if (e.width < 0) continue;
        uint8_t header[kRawPixelsOffset] = {};
        std::memcpy(header, "KAOENTRY", 8);
        WriteU16(header + kEntryKindOffset, e.kind);
        // The header buffer is zeroed and sized for raw entries; block entries send only its first
        // kEntryHeaderSize bytes.
        sink(header, e.kind == kBlockKind ? kEntryHeaderSize : kRawPixelsOffset);
        sink(e.payload.data(), e.payload.size());
    }
}

std::vector<uint8_t> LibraryBuilder::bytes() const
{
    std::vector<uint8_t> out;
    writeParts([&](const uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

Status LibraryBuilder::writeTo(const std::string& path) const
{
    const std::string temp = path + ".part";
    std::ofstream f(os::FsPath(temp), std::ios::binary | std::ios::trunc);
    if (!f) return MakeError("file-unwritable", "无法创建文件：" + temp);
    writeParts([&](const uint8_t* p, std::size_t n) { f.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n)); });
    f.close();
    // A failed write, close or rename removes the temporary file.
    if (!f || os::Rename(temp, path, true) != 0) {
        os::Remove(temp);
        return MakeError("write-failed", "写入文件失败：" + path);
    }
    return Ok();
}

}  // namespace kao::library
