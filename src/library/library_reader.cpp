/*
 * Reads a portrait library's header and its offset and size tables, checks them against the file's
 * length, and turns any entry into a square pixel grid. ReadTables builds the tables once, and
 * LocateEntry uses them to find and check one entry, choosing block or raw payload from the
 * entry's Kind field. Library keeps one file and its tables open between reads, and on reopen
 * decides whether those tables can be kept. read copies or decodes an entry into a grid, and
 * VisiblePixels cuts the visible top-left part out of it.
 */
#include "library/library_reader.h"

#include <algorithm>
#include <cstring>

#include "library/block_decoder.h"
#include "library/format.h"
#include "library/le.h"

namespace kao::library {
namespace {

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

int LibraryTables::width(int cg) const
{
    // Nothing here bounds cg: callers must keep it below the size count, as LocateEntry checks
    // before calling. The field is read back as signed 16-bit.
    return ReadI16(sizeTable.data() + static_cast<std::size_t>(cg) * kSizeElementSize + kSizeElementWidth);
}

int LibraryTables::height(int cg) const
{
    return ReadI16(sizeTable.data() + static_cast<std::size_t>(cg) * kSizeElementSize + kSizeElementHeight);
}

void LibraryTables::setSize(int cg, int w, int h)
{
    // Only the height and width fields of the element change; its other bytes stay as read. Values
    // are cut to 16 bits by the casts.
    uint8_t* e = sizeTable.data() + static_cast<std::size_t>(cg) * kSizeElementSize;
    WriteU16(e + kSizeElementHeight, static_cast<uint16_t>(h));
    WriteU16(e + kSizeElementWidth, static_cast<uint16_t>(w));
}

Result<LibraryTables> ReadTables(const File& file)
{
    uint8_t h[kHeaderSize];
    // A file shorter than the header fails here, before any field is trusted.
    if (!file.readAt(0, h, sizeof h))
        return MakeError("header-truncated", "头像库文件太短，没有完整的文件头：" + file.path());
    LibraryTables t;
    std::memcpy(t.header.tag.data(), h, 4);
    t.header.entryCount = ReadI32(h + kHeaderEntryCount);
    t.header.offsetTablePos = ReadI32(h + kHeaderOffsetTablePos);
    t.header.sizeCount = ReadI32(h + kHeaderSizeCount);
    t.header.sizeTablePos = ReadI32(h + kHeaderSizeTablePos);
    const LibraryHeader& hd = t.header;

    // Zero or negative counts are refused, so the byte counts below are positive and every resize
    // has a real size.
    if (hd.entryCount <= 0 || hd.sizeCount <= 0)
        return MakeError("table-empty", "头像库的表项数无效（EntryCount=" + Num(hd.entryCount) +
                                            "，SizeCount=" + Num(hd.sizeCount) + "，应大于 0）：" + file.path());
    // The largest count a file of this size can hold bounds every allocation below.
    const int64_t offsetBytes = int64_t{hd.entryCount} * kOffsetElementSize;
    // Both products are taken in 64 bits, so even a count near the int32 maximum cannot overflow
    // before the comparison with the file size.
    const int64_t sizeBytes = int64_t{hd.sizeCount} * kSizeElementSize;
    // A negative position is rejected before the sum, which is also 64-bit. For example, a table
    // at 100 needing 400 bytes in a 450-byte file gives 500 > 450 and is refused.
    if (hd.offsetTablePos < 0 || hd.offsetTablePos + offsetBytes > file.size())
        return MakeError("offset-table-outside", "头像库的偏移表超出文件末尾（OffsetTablePos=" +
                                                     Num(hd.offsetTablePos) + "，EntryCount=" + Num(hd.entryCount) +
                                                     "，文件长度 " + Num(file.size()) + "）：" + file.path());
    if (hd.sizeTablePos < 0 || hd.sizeTablePos + sizeBytes > file.size())
        return MakeError("size-table-outside", "头像库的尺寸表超出文件末尾（SizeTablePos=" + Num(hd.sizeTablePos) +
                                                   "，SizeCount=" + Num(hd.sizeCount) + "，文件长度 " +
                                                   Num(file.size()) + "）：" + file.path());

    // This allocation happens only after the bounds check, so it never exceeds the file's length.
    std::vector<uint8_t> offsets(static_cast<std::size_t>(offsetBytes));
    if (!file.readAt(hd.offsetTablePos, offsets.data(), offsets.size()))
        return MakeError("offset-table-unreadable", "读取头像库偏移表失败：" + file.path());
    t.entryPos.resize(static_cast<std::size_t>(hd.entryCount));
    // Entry positions are not checked here; LocateEntry checks each one when its CG is asked for.
    for (std::size_t i = 0; i < t.entryPos.size(); ++i) t.entryPos[i] = ReadI32(offsets.data() + i * kOffsetElementSize);

    t.sizeTable.resize(static_cast<std::size_t>(sizeBytes));
    if (!file.readAt(hd.sizeTablePos, t.sizeTable.data(), t.sizeTable.size()))
        return MakeError("size-table-unreadable", "读取头像库尺寸表失败：" + file.path());
    return t;
}

Result<EntryInfo> LocateEntry(const File& file, const LibraryTables& tables, int cg)
{
    const LibraryHeader& hd = tables.header;
    // The two tables have separate counts, so cg must lie inside both.
    if (cg < 0 || cg >= hd.entryCount || cg >= hd.sizeCount)
        return MakeError("cg-out-of-range", "CG 编号 " + Num(cg) + " 超出头像库的范围（EntryCount=" +
                                                Num(hd.entryCount) + "，SizeCount=" + Num(hd.sizeCount) + "）：" +
                                                file.path());
    EntryInfo e;
    e.cg = cg;
    e.pos = tables.entryPos[static_cast<std::size_t>(cg)];
    e.width = tables.width(cg);
    e.height = tables.height(cg);
    e.side = TextureSide(e.width);
    if (e.side == 0)
        return MakeError("width-invalid", "CG " + Num(cg) + " 的宽度 " + Num(e.width) + " 无效（应为 0 到 256）：" +
                                              file.path());
    // The visible height must fit inside the square texture chosen from the width.
    if (e.height < 0 || e.height > e.side)
        return MakeError("height-invalid", "CG " + Num(cg) + " 的高度 " + Num(e.height) + " 无效（应为 0 到 " +
                                               Num(e.side) + "）：" + file.path());
    uint8_t header[kEntryHeaderSize];
    // A negative position is refused before reading; readAt failing covers an entry header that
    // runs past the end.
    if (e.pos < 0 || !file.readAt(e.pos, header, sizeof header))
        return MakeError("entry-outside", "CG " + Num(cg) + " 的条目位置 " + Num(e.pos) + " 超出文件：" + file.path());
    e.kind = ReadI16(header + kEntryKindOffset);
    // Only this exact Kind value means blocks; any other value is treated as raw pixels.
    if (static_cast<uint16_t>(e.kind) == kBlockKind) {
        e.payload = PayloadKind::Block;
        e.payloadPos = e.pos + kEntryHeaderSize;
        e.payloadBytes = BlockPayloadBytes(e.side);
    } else {
        e.payload = PayloadKind::Raw;
        e.payloadPos = e.pos + kRawPixelsOffset;
        e.payloadBytes = RawPayloadBytes(e.side);
    }
    // The payload must end inside the file, so read can fetch it without a short read.
    if (e.payloadPos + e.payloadBytes > file.size())
        return MakeError("payload-truncated", "CG " + Num(cg) + " 的像素数据超出文件末尾：" + file.path());
    return e;
}

Status Library::open(const std::string& path) { return openSettling(path, kTimestampSettle); }

Status Library::reopen(const std::string& path, std::chrono::milliseconds settle)
{
    // The tables are reused only if they had settled when opened, the path is the same, and the
    // current stamp equals the stored one. If the stamp cannot be read, the file is opened afresh.
    if (isOpen() && settled_ && file_.path() == path) {
        auto now = StampOf(path);
        if (now && *now == file_.stamp()) return Ok();
    }
    return openSettling(path, settle);
}

Status Library::openSettling(const std::string& path, std::chrono::milliseconds settle)
{
    // Closing first means a failure below leaves nothing open and settled_ false.
    close();
    // Taken before the file's times are read: whatever writes after this gets later times.
    const auto now = std::chrono::system_clock::now();
    auto file = File::OpenRead(path);
    if (!file) return file.error();
    auto tables = ReadTables(*file);
    if (!tables) return tables.error();
    // The stamp is judged against the time taken before opening.
    settled_ = file->stamp().settledAt(now, settle);
    // Members change only after the open and the tables both succeeded.
    file_ = std::move(*file);
    tables_ = std::move(*tables);
    return Ok();
}

void Library::close()
{
    file_.close();
    tables_ = {};
    settled_ = false;
}

Result<EntryInfo> Library::entry(int cg) const
{
    if (!file_.isOpen()) return MakeError("library-closed", "没有打开的头像库");
    return LocateEntry(file_, tables_, cg);
}

Status Library::read(int cg, PixelGrid& grid, EntryInfo* located)
{
    // The grid is emptied first, so every early return leaves side 0.
    grid.side = grid.width = grid.height = 0;
    auto e = entry(cg);
    if (!e) return e.error();
    if (located) *located = *e;
    // Both kinds fill a full side x side grid; only the way the bytes arrive differs.
    const std::size_t gridBytes = static_cast<std::size_t>(RawPayloadBytes(e->side));
    if (e->payload == PayloadKind::Raw) {
        grid.pixels.resize(gridBytes);
        if (!file_.readAt(e->payloadPos, grid.pixels.data(), gridBytes))
            return MakeError("payload-unreadable", "读取 CG " + Num(cg) + " 失败：" + file_.path());
    } else {
        // blocks_ is a scratch buffer reused across reads, which is why read is not const.
        blocks_.resize(static_cast<std::size_t>(e->payloadBytes));
        if (!file_.readAt(e->payloadPos, blocks_.data(), blocks_.size()))
            return MakeError("payload-unreadable", "读取 CG " + Num(cg) + " 失败：" + file_.path());
        grid.pixels.resize(gridBytes);  // every pixel is written by the decoder
        DecodeBlocks(blocks_.data(), e->side, grid.pixels.data());
    }
    grid.side = e->side;
    grid.width = e->width;
    grid.height = e->height;
    return Ok();
}

Result<EntryFingerprint> Library::fingerprint(int cg, PortraitSize size) const
{
    if (!file_.isOpen()) return MakeError("library-closed", "没有打开的头像库");
    return FingerprintEntry(file_, tables_, cg, size);
}

std::vector<uint8_t> VisiblePixels(const PixelGrid& grid)
{
    // A width or height of 0 yields an empty vector.
    std::vector<uint8_t> out(static_cast<std::size_t>(grid.width) * grid.height * 4);
    for (int y = 0; y < grid.height; ++y) {
        // Source rows step by the grid's side and output rows by the width. With side 256 and
        // width 200, row y starts at byte y*1024 in the grid and y*800 in the output.
        const uint8_t* src = grid.row(y);
        uint8_t* dst = out.data() + static_cast<std::size_t>(y) * grid.width * 4;
        for (int x = 0; x < grid.width; ++x) {
            dst[4 * x + 0] = src[4 * x + 0];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 2];
            dst[4 * x + 3] = 255;  // the fourth byte is not shown
        }
    }
    return out;
}

}  // namespace kao::library
