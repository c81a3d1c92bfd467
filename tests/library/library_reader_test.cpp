/*
 * Tests for reading library files into PixelGrid: the mapping from a picture's width to its square
 * texture side, reading raw and block payloads upright, refusing CG indexes outside the entry
 * count, and replacing one open file with another. Reopen must notice a file that another program
 * changed, even at the same length or with its old times kept. A table of single edits to a valid
 * two-entry file states, for each edit, whether open or a later read fails and which error tag it
 * reports. LibraryBuilder makes every input in memory, and WriteBytes puts edited bytes on disk.
 */
#include "library/library_reader.h"

#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "library/format.h"
#include "library/le.h"
#include "library_fixture.h"

namespace kao::library {
namespace {

using testing::Pattern;
using testing::TempDir;

// Creates or truncates the file and writes the bytes in binary mode.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(TextureSide, FollowsTheWidth)
{
    // Widths from 1 to 64 take a 64 texture, widths up to 128 take 128 (0 is listed there too),
    // and widths up to 256 take 256; negative widths and 257 give 0.
    const std::pair<int, int> cases[] = {{1, 64},    {60, 64},   {63, 64},   {64, 128}, {0, 128}, {96, 128},
                                         {128, 128}, {129, 256}, {240, 256}, {256, 256}, {-1, 0}, {257, 0}};
    for (auto [width, side] : cases) EXPECT_EQ(TextureSide(width), side) << "width " << width;
}

TEST(LibraryReader, ReadsBothPayloadKindsUpright)
{
    TempDir dir;
    LibraryBuilder b;
    // Entry 0 is raw, entry 1 is block-encoded, and entry 2 has kind 0x1234, which the reader must
    // treat as raw; its payload is the byte 7 across a 64 texture, since width 60 maps to side 64.
    b.add(RawEntry(96, 120, Pattern(96, 120, 5)));
    b.add(BlockEntry(96, 120, Pattern(96, 120, 9)));
    b.add(BuilderEntry{60, 60, 0x1234, std::vector<uint8_t>(RawPayloadBytes(64), 7)});  // any other kind is raw
    ASSERT_TRUE(b.writeTo(dir.path("m")));

    Library lib;
    ASSERT_TRUE(lib.open(dir.path("m")));
    PixelGrid grid;
    ASSERT_TRUE(lib.read(0, grid));
    // A width of 96 maps to a texture side of 128.
    EXPECT_EQ(grid.side, 128);
    EXPECT_EQ(VisiblePixels(grid), Pattern(96, 120, 5));
    // Pattern sets the fourth byte of every pixel to 255, and the last visible pixel (95, 119)
    // keeps it.
    EXPECT_EQ(grid.row(119)[95 * 4 + 3], 255);
    // The picture is 120 rows tall, so row 120 is the first padding row of the 128 texture.
    EXPECT_EQ(grid.row(120)[0], 0) << "rows below the picture are zero";

    auto block = lib.entry(1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->payload, PayloadKind::Block);
    // For a 128 side, the test expects a block payload of 16384 bytes.
    EXPECT_EQ(block->payloadBytes, 16384);
    ASSERT_TRUE(lib.read(1, grid));
    EXPECT_EQ(grid.side, 128);
    // Unlike raw pixels, which keep their fourth byte, decoded block pixels carry 0 there.
    EXPECT_EQ(grid.row(0)[3], 0) << "decoded pixels have fourth byte 0";

    ASSERT_TRUE(lib.read(2, grid));
    EXPECT_EQ(grid.side, 64);
    // The whole grid equals the stored bytes, which shows that the unknown kind was copied as raw.
    EXPECT_EQ(grid.pixels, std::vector<uint8_t>(RawPayloadBytes(64), 7));
}

TEST(LibraryReader, CgAtEntryCountOrNegativeIsUnreadable)
{
    TempDir dir;
    LibraryBuilder b;
    b.add(RawEntry(60, 60, Pattern(60, 60, 1)));
    ASSERT_TRUE(b.writeTo(dir.path("s")));
    Library lib;
    ASSERT_TRUE(lib.open(dir.path("s")));
    PixelGrid grid;
    // The file holds one entry, so 1 is one past the end and -1 is below the start; both are
    // refused.
    for (int cg : {1, -1}) {
        auto s = lib.read(cg, grid);
        ASSERT_FALSE(s) << cg;
        EXPECT_EQ(s.error().tag, "cg-out-of-range");
        // A failed read leaves the grid empty, with side 0.
        EXPECT_EQ(grid.side, 0);
    }
}

TEST(LibraryReader, OpeningAnotherFileClosesTheFirst)
{
    TempDir dir;
    for (int seed : {1, 2}) {
        LibraryBuilder b;
        b.add(RawEntry(60, 60, Pattern(60, 60, seed)));
        ASSERT_TRUE(b.writeTo(dir.path("f" + std::to_string(seed))));
    }
    Library lib;
    PixelGrid grid;
    ASSERT_TRUE(lib.open(dir.path("f1")));
    // The second open replaces the first, so CG 0 read next must come from f2 (seed 2).
    ASSERT_TRUE(lib.open(dir.path("f2")));
    ASSERT_TRUE(lib.read(0, grid));
    EXPECT_EQ(VisiblePixels(grid), Pattern(60, 60, 2));
    EXPECT_FALSE(lib.open(dir.path("missing")));
    EXPECT_FALSE(lib.isOpen()) << "a failed open leaves nothing open";
    EXPECT_FALSE(std::filesystem::exists(dir.path("missing"))) << "a missing library is never created";
}

// A library kept open between operations reads its file as it is now, tables included, after
// another program changed it: in place at the same length within the same timestamp tick,
// replaced under its name with the old times copied, rewritten at another length.
TEST(LibraryReader, ReopenReadsTheTablesAgainOnceTheFileChanged)
{
    // Builds the bytes of a file with one raw CG 0, 96 wide, of the given height and seed, then
    // adds zero bytes at the end so that only the length changes.
    auto file = [](int height, int seed, std::size_t padding) {
        LibraryBuilder b;
        b.add(RawEntry(96, height, Pattern(96, height, seed)));
        std::vector<uint8_t> bytes = b.bytes();
        bytes.resize(bytes.size() + padding);
        return bytes;
    };
    // Both CG 0 at 96 wide (a 128 texture): the same length, another height and other pixels.
    const std::vector<uint8_t> before = file(120, 1, 0), after = file(100, 2, 0);
    // Width 96 fixes the texture side at 128 whatever the height, so both files have the same
    // length; the in-place case depends on this.
    ASSERT_EQ(before.size(), after.size());

    struct Case {
        const char* name;
        std::chrono::milliseconds settle;  // zero: the file's times are trusted at once
        std::function<void(const std::string& path)> change;
    };
    // Only the in-place case passes kTimestampSettle, the case where the length and perhaps the
    // times stay the same; the other two cases pass zero.
    const Case cases[] = {
        {"written in place at the same length, at once", kTimestampSettle,
         [&](const std::string& path) {
             auto f = File::OpenReadWrite(path);
             ASSERT_TRUE(f);
             ASSERT_TRUE(f->writeAt(0, after.data(), after.size()));
         }},
        {"replaced under its name, the old times copied", std::chrono::milliseconds(0),
         [&](const std::string& path) {
             struct stat st {};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             WriteBytes(path + ".new", after);
             // The new file gets the old file's access and modification times, so its length and
             // times match the old file's.
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (path + ".new").c_str(), times, 0), 0);
             std::filesystem::rename(path + ".new", path);
         }},
        {"rewritten at another length", std::chrono::milliseconds(0),
         [&](const std::string& path) { WriteBytes(path, file(100, 2, 16)); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.path("m");
        WriteBytes(path, before);
        Library lib;
        PixelGrid grid;
        // The first reopen loads the tables of the file as "before" holds it, which the height of
        // 120 confirms.
        ASSERT_TRUE(lib.reopen(path, c.settle)) << c.name;
        ASSERT_TRUE(lib.read(0, grid)) << c.name;
        ASSERT_EQ(grid.height, 120) << c.name;
        c.change(path);
        // After the change, the same Library object must read the tables again: CG 0's height is
        // now 100 and its pixels are those of seed 2.
        ASSERT_TRUE(lib.reopen(path, c.settle)) << c.name;
        EXPECT_EQ(lib.tables().height(0), 100) << c.name;
        ASSERT_TRUE(lib.read(0, grid)) << c.name;
        EXPECT_EQ(VisiblePixels(grid), Pattern(96, 100, 2)) << c.name;
    }
}

// Malformed files: each edit of a good two-entry file, and where it must fail.
TEST(LibraryReader, MalformedFilesReadAsErrors)
{
    // Entry 0 is raw and entry 1 is a block entry, both 60 wide and therefore in 64 textures.
    LibraryBuilder b;
    b.add(RawEntry(60, 60, Pattern(60, 60, 1)));
    b.add(BlockEntry(60, 60, Pattern(60, 60, 2)));
    const std::vector<uint8_t> good = b.bytes();
    // The edits below use the table positions that the valid header holds.
    const int64_t sizeTable = ReadI32(good.data() + kHeaderSizeTablePos);
    const int64_t offsets = ReadI32(good.data() + kHeaderOffsetTablePos);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        // A case either fails at open with openTag, or opens and then fails reading entry 1 with
        // readTag.
        const char* openTag;  // nullptr: opens, and entry 1 fails with readTag
        const char* readTag;
    };
    // An entry count of 0x7FFFFFFF makes the offset table run past the file; 0xFFFFFFFF as a size
    // count and 0x80000000 as a position are negative when read as 32-bit signed values. sizeTable
    // + 12 is entry 1's size element, the same range the writer test treats as element 1. Width 64
    // maps to a 128 texture, larger than the 64 payload the file holds, so the read reports
    // truncation. A height of 65 is taller than the 64 texture. Cutting the last byte is expected
    // to truncate entry 1's payload.
    const Case cases[] = {
        {"file shorter than a header", [](auto& f) { f.resize(20); }, "header-truncated", nullptr},
        {"entry count of zero", [](auto& f) { WriteU32(f.data() + kHeaderEntryCount, 0); }, "table-empty", nullptr},
        {"negative size count", [](auto& f) { WriteU32(f.data() + kHeaderSizeCount, 0xFFFFFFFF); }, "table-empty", nullptr},
        {"huge entry count", [](auto& f) { WriteU32(f.data() + kHeaderEntryCount, 0x7FFFFFFF); }, "offset-table-outside", nullptr},
        {"offset table past the end", [](auto& f) { WriteU32(f.data() + kHeaderOffsetTablePos, static_cast<uint32_t>(f.size())); }, "offset-table-outside", nullptr},
        {"negative size table position", [](auto& f) { WriteU32(f.data() + kHeaderSizeTablePos, 0x80000000); }, "size-table-outside", nullptr},
        {"entry position past the end", [&](auto& f) { WriteU32(f.data() + offsets + 8, static_cast<uint32_t>(f.size())); }, nullptr, "entry-outside"},
        {"negative entry position", [&](auto& f) { WriteU32(f.data() + offsets + 8, 0xFFFFFFF0); }, nullptr, "entry-outside"},
        {"truncated payload", [](auto& f) { f.resize(f.size() - 1); }, nullptr, "payload-truncated"},
        {"width of 257", [&](auto& f) { WriteU16(f.data() + sizeTable + 12 + kSizeElementWidth, 257); }, nullptr, "width-invalid"},
        {"negative width", [&](auto& f) { WriteU16(f.data() + sizeTable + 12 + kSizeElementWidth, 0xFFFF); }, nullptr, "width-invalid"},
        {"height taller than the texture", [&](auto& f) { WriteU16(f.data() + sizeTable + 12 + kSizeElementHeight, 65); }, nullptr, "height-invalid"},
        {"width 64 takes a 128 texture the file does not hold", [&](auto& f) { WriteU16(f.data() + sizeTable + 12 + kSizeElementWidth, 64); }, nullptr, "payload-truncated"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        WriteBytes(dir.path("bad"), bytes);
        Library lib;
        auto opened = lib.open(dir.path("bad"));
        // An open that is meant to fail must fail with the expected tag, and the case then ends
        // without a read.
        if (c.openTag) {
            ASSERT_FALSE(opened) << c.name;
            EXPECT_EQ(opened.error().tag, c.openTag) << c.name;
            continue;
        }
        ASSERT_TRUE(opened) << c.name;
        PixelGrid grid;
        auto read = lib.read(1, grid);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().tag, c.readTag) << c.name;
        // A failed read leaves the grid empty.
        EXPECT_EQ(grid.side, 0) << c.name;
    }
}

}  // namespace
}  // namespace kao::library
