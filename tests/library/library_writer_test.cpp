/*
 * Tests for writing portraits into a set of three library files (L, M and S), which checks what is
 * written and what is kept. They cover the S corner mask, raw and block writes that change only an
 * entry's payload and size element, refusals before the first byte, and a journal that undoes a
 * killed save. They also cover fingerprints that refuse a save over entries changed meanwhile, a
 * store of kept originals with restore and listing, set locks, and taking over the folders of an
 * earlier program. Several tests fork a child that kills itself, runs into a file-size limit or
 * drops privileges during a save, and the parent then checks the files. Snapshot holds all three
 * files' bytes, so each check is a byte-for-byte comparison.
 */
#include "library/library_writer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <fstream>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/corner_mask.h"
#include "library/entry_region.h"
#include "library/format.h"
#include "library/journal.h"
#include "library/kept_originals.h"
#include "library/le.h"
#include "library/library_reader.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "library/set_lock.h"
#include "library_fixture.h"
#include "mode_bound_user.h"

namespace kao::library {
namespace {

using testing::MakeSet;
using testing::PatternPortrait;
using testing::ReadBytes;
using testing::TempDir;

// The entry kind that the tests pass to MakeSet for raw entries; kBlockKind marks block entries.
constexpr uint16_t kRaw = 0;

// Reads all three files at construction; comparing two snapshots shows exactly which bytes a step
// changed.
struct Snapshot {
    std::array<std::vector<uint8_t>, 3> files;
    explicit Snapshot(const SetPaths& p) : files{ReadBytes(p[0]), ReadBytes(p[1]), ReadBytes(p[2])} {}
};

TEST(CornerMask, FortyPointsStaircaseAndFourAtBottomRight)
{
    // IsTotalZero returns 0 at masked points, and exactly 40 of the 60 by 60 grid's 3600 points
    // must be masked.
    int masked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) masked += IsTotalZero(x, y) == 0;
    EXPECT_EQ(masked, 40);
    // Each case is (x, y, expected result). (4, 0) lies inside the top-left staircase and (5, 0)
    // outside it; (56, 59) and (58, 58) lie outside the bottom-right group. Points outside the
    // grid, such as (60, 0) and (-1, 0), return 99 like any unmasked point.
    const std::tuple<int, int, int> cases[] = {{0, 0, 0},   {59, 59, 0},  {4, 0, 0},   {5, 0, 99},  {59, 58, 0},
                                               {57, 59, 0}, {56, 59, 99}, {59, 55, 99}, {58, 58, 99}, {60, 0, 99},
                                               {-1, 0, 99}, {0, 55, 0},  {2, 58, 0}};
    for (auto [x, y, want] : cases) EXPECT_EQ(IsTotalZero(x, y), want) << x << "," << y;
}

TEST(LibraryWriter, WritesRawPayloadsAndSizesAndNothingElse)
{
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kRaw, kRaw, kRaw});
    const Snapshot before(paths);
    const auto portrait = PatternPortrait(40);
    // Writes CG 1 at all three sizes with default options; once the save returns, no journal is
    // left.
    ASSERT_TRUE(WritePortraits(paths, 1, portrait, {}));
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths)));

    for (int s = 0; s < 3; ++s) {
        const PortraitDims& d = kPortraitDims[s];
        const std::vector<uint8_t> after = ReadBytes(paths[s]);
        // The write is done in place, so the file length must not change.
        ASSERT_EQ(after.size(), before.files[s].size());
        File file = std::move(*File::OpenRead(paths[s]));
        const LibraryTables tables = *ReadTables(file);
        // A raw payload starts kRawPixelsOffset bytes after the entry's position and covers a
        // whole side by side texture.
        const int64_t payload = tables.entryPos[1] + kRawPixelsOffset;
        const int64_t payloadBytes = RawPayloadBytes(d.side);
        const int64_t sizeTable = tables.header.sizeTablePos;

        // Outside the payload and element 1 of the size table, not one byte changes.
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool inPayload = static_cast<int64_t>(i) >= payload && static_cast<int64_t>(i) < payload + payloadBytes;
            // Bytes 12 to 23 of the size table are element 1, which holds CG 1's width and height.
            const bool inSize = static_cast<int64_t>(i) >= sizeTable + 12 && static_cast<int64_t>(i) < sizeTable + 24;
            if (!inPayload && !inSize) {
                ASSERT_EQ(after[i], before.files[s][i]) << "size " << s << " byte " << i;
            }
        }
        EXPECT_EQ(tables.width(1), d.width);
        EXPECT_EQ(tables.height(1), d.height);

        // The texture is side pixels wide, while the source picture is width pixels wide. Padding
        // pixels must be 0 in all four bytes, masked S corners must be white with a fourth byte of
        // 0, and every other pixel must be the source colour with a fourth byte of 255.
        for (int y = 0; y < d.side; ++y)
            for (int x = 0; x < d.side; ++x) {
                const uint8_t* p = after.data() + payload + (static_cast<int64_t>(y) * d.side + x) * 4;
                const uint8_t* src = portrait[s].pixels.data() + (static_cast<std::size_t>(y) * d.width + x) * 4;
                if (x >= d.width || y >= d.height) {
                    ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) << "outside " << x << "," << y;
                } else if (s == 2 && IsTotalZero(x, y) == 0) {
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0) << "mask " << x << "," << y;
                } else {
                    ASSERT_TRUE(p[0] == src[0] && p[1] == src[1] && p[2] == src[2] && p[3] == 255) << x << "," << y;
                }
            }

        // The reader shows it upright.
        Library lib;
        ASSERT_TRUE(lib.open(paths[s]));
        PixelGrid grid;
        ASSERT_TRUE(lib.read(1, grid));
        // The reader's output should be the source picture with the masked S corners turned white
        // in their three colour bytes only.
        std::vector<uint8_t> expected = portrait[s].pixels;
        for (int y = 0; s == 2 && y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                if (IsTotalZero(x, y) == 0) std::fill_n(expected.begin() + (y * d.width + x) * 4, 3, 255);
        EXPECT_TRUE(VisiblePixels(grid) == expected) << "size " << s << " reads back upright, corners white on S";
    }
}

// Every refusal happens before the first byte: all three files stay byte-identical.
TEST(LibraryWriter, RefusalsLeaveEveryFileUntouched)
{
    // Each case builds a fresh set, lets prepare alter it, and tries a write that must fail with
    // the given tag.
    struct Case {
        const char* name;
        std::vector<uint16_t> kinds;
        int cg;
        std::function<void(const SetPaths&)> prepare;
        const char* tag;
    };
    // Lowers the S file's entry count by one, so CG 2 is past S's last entry while L and M still
    // hold it.
    auto shrinkS = [](const SetPaths& p) {
        // An S file with one entry less than the others.
        std::vector<uint8_t> f = ReadBytes(p[2]);
        WriteU32(f.data() + kHeaderEntryCount, ReadU32(f.data() + kHeaderEntryCount) - 1);
        std::ofstream(p[2], std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    };
    // Rewrites L with three entries. Entry cg is 96 by 120, so it has a 128 texture, and the
    // others are 240 by 240. A 256 payload written at entry cg runs into the next entry, or past
    // the end of the file when cg is the last entry.
    auto narrowL = [](int cg, uint16_t kind = kRaw) {
        // The L entry holds a 128-wide texture: a 256-wide payload would not fit.
        return [cg, kind](const SetPaths& p) {
            TempDir unused;
            LibraryBuilder b;
            for (int i = 0; i < 3; ++i) {
                const int w = i == cg ? 96 : 240, h = i == cg ? 120 : 240;
                const auto px = testing::Pattern(w, h, i);
                b.add(kind == kBlockKind ? BlockEntry(w, h, px) : RawEntry(w, h, px));
            }
            ASSERT_TRUE(b.writeTo(p[0]));
        };
    };
    auto intoCg0 = [](const SetPaths& p) {
        // A damaged L file: CG 1's offset points into the middle of CG 0's pixels, and nothing
        // starts between there and where a write of CG 1 would end.
        File f = std::move(*File::OpenReadWrite(p[0]));
        const LibraryTables t = *ReadTables(f);
        uint8_t pos[4];
        // The new position is 1000 bytes into CG 0's raw pixels, and it goes into element 1 of the
        // offset table.
        WriteU32(pos, static_cast<uint32_t>(t.entryPos[0] + kRawPixelsOffset + 1000));
        ASSERT_TRUE(f.writeAt(t.header.offsetTablePos + kOffsetElementSize, pos, 4));
    };
    const Case cases[] = {
        {"CG beyond the S file's tables", {kRaw, kRaw, kRaw}, 2, shrinkS, "cg-out-of-range"},
        {"payload over the middle of another entry's pixels", {kRaw, kRaw, kRaw}, 1, intoCg0, "payload-overlaps"},
        {"negative CG", {kRaw, kRaw, kRaw}, -1, nullptr, "cg-out-of-range"},
        {"blocks over the next entry", {kBlockKind, kBlockKind, kBlockKind}, 1, narrowL(1, kBlockKind), "payload-overlaps"},
        {"payload past the end of the file", {kRaw, kRaw, kRaw}, 2, narrowL(2), "payload-outside"},
        {"payload over the next entry", {kRaw, kRaw, kRaw}, 1, narrowL(1), "payload-overlaps"},
        {"missing M file", {kRaw, kRaw, kRaw}, 1, [](const SetPaths& p) { std::filesystem::remove(p[1]); }, "file-missing"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SetPaths paths = MakeSet(dir, c.kinds);
        if (c.prepare) c.prepare(paths);
        const Snapshot before(paths);
        // Recorded so the missing-M case can check that the failed write did not create M again.
        const bool mExisted = std::filesystem::exists(paths[1]);
        auto s = WritePortraits(paths, c.cg, PatternPortrait(3), {});
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.error().tag, c.tag) << c.name << ": " << s.error().message;
        // Only files that still exist are compared, because one case removes M.
        for (int i = 0; i < 3; ++i)
            if (std::filesystem::exists(paths[i])) {
                EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << c.name << " file " << i;
            }
        EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths))) << c.name;
        EXPECT_EQ(std::filesystem::exists(paths[1]), mExisted) << "a missing library is never created";
    }
}

TEST(LibraryWriter, WrongPictureSizesAndUnwritableFilesAreRefused)
{
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kRaw, kRaw});
    const Snapshot before(paths);
    auto portrait = PatternPortrait(1);
    // Swapping the M picture's width and height (120 by 96) gives a size the write must refuse.
    portrait[1] = testing::PatternPicture(120, 96, 1);
    auto s = WritePortraits(paths, 0, portrait, {});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().tag, "picture-size");

    // The S file is made read-only before the write, and the save must refuse it as unwritable.
    if (::geteuid() != 0) {  // root writes through a read-only mode
        ::chmod(paths[2].c_str(), 0444);
        s = WritePortraits(paths, 0, PatternPortrait(1), {});
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().tag, "file-unwritable");
    }
    // Neither refusal may change any of the three files.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]);
}

TEST(LibraryWriter, BatchReportsEveryProblemAndKeepsUnchangedSizes)
{
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kRaw, kBlockKind, kRaw});
    PortraitWrite bad1{1, {}, {}};
    bad1.pictures[0] = testing::PatternPicture(240, 240, 1);
    PortraitWrite bad2{7, {}, {}};
    bad2.pictures[2] = testing::PatternPicture(60, 60, 1);
    // CheckPortraitWrites reports problems without writing. The expected three errors are CG 7
    // missing from each of the three files, although bad2 gives only an S picture. bad1's 240 by
    // 240 L picture fits CG 1's block-kind L entry and adds no error.
    const auto errors = CheckPortraitWrites(paths, {bad1, bad2});
    ASSERT_EQ(errors.size(), 3u) << "CG 7 missing from all three files (CG 1's compressed L takes a write)";

    // Only M of CG 2: L and S keep their bytes.
    const Snapshot before(paths);
    PortraitWrite onlyM{2, {}, {}};
    onlyM.pictures[1] = testing::PatternPicture(96, 120, 99);
    // The L and S pictures are left empty, so only M is written; the L and S files must keep every
    // byte.
    ASSERT_TRUE(WritePortraitBatch(paths, {onlyM}, {}));
    EXPECT_EQ(ReadBytes(paths[0]), before.files[0]);
    EXPECT_EQ(ReadBytes(paths[2]), before.files[2]);
    EXPECT_NE(ReadBytes(paths[1]), before.files[1]);
}

TEST(LibraryWriter, SaveKilledBetweenLAndMRollsBackEveryByte)
{
    for (const uint16_t kind : {kRaw, kBlockKind}) {
        const char* name = kind == kRaw ? "raw entries" : "block entries";
        TempDir dir;
        const SetPaths paths = MakeSet(dir, {kind, kind, kind});
        const Snapshot before(paths);
        const std::string journal = SetJournalPath(paths);

        // The save runs in a child so that it can be killed with SIGKILL as soon as L has been
        // written.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            WriteOptions options;
            options.afterSize = [](PortraitSize size) {
                if (size == PortraitSize::L) ::raise(SIGKILL);
            };
            (void)WritePortraits(paths, 1, PatternPortrait(77), options);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFSIGNALED confirms that the child died from the signal and did not finish the save.
        ASSERT_TRUE(WIFSIGNALED(status)) << name;

        // The killed save leaves its journal, a changed L and an untouched M.
        ASSERT_TRUE(std::filesystem::exists(journal)) << name;
        EXPECT_NE(ReadBytes(paths[0]), before.files[0]) << name << ": L was written before the kill";
        EXPECT_EQ(ReadBytes(paths[1]), before.files[1]) << name;
        // Rolling back from the journal must return every file to its snapshot and delete the
        // journal; a second call then finds nothing to do.
        auto rolled = RollBackFoundJournal(journal);
        ASSERT_TRUE(rolled) << name << ": " << rolled.error().message;
        EXPECT_EQ(*rolled, RollBack::RolledBack) << name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << name << ", file " << i;
        EXPECT_FALSE(std::filesystem::exists(journal)) << name;
        EXPECT_EQ(*RollBackFoundJournal(journal), RollBack::NothingToDo) << name;
    }
}

// Per file, a set of block entries packed end to end (a raw payload at CG 1 would run far into
// CG 3's entry), CG 2 sharing CG 1's entry, CG 1's M stored at 96 x 100, and CG 1's alpha halves
// holding bytes of their own.
struct BlockSet {
    SetPaths paths;
    std::array<int64_t, 3> payload{};  // where CG 1's blocks start in each file

    // CG 2 is an alias of CG 1's entry, and M stores CG 1 at a height of 100. After building each
    // file, the first 8 bytes of every block in CG 1's payload are given distinct values (block
    // index times 37 plus k). A write that touched those alpha bytes would therefore show in the
    // byte comparison.
    explicit BlockSet(const TempDir& dir)
    {
        const char* const names[3] = {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"};
        for (int s = 0; s < 3; ++s) {
            const PortraitDims& d = kPortraitDims[s];
            const int h1 = s == 1 ? 100 : d.height;
            LibraryBuilder b;
            b.add(BlockEntry(d.width, d.height, testing::Pattern(d.width, d.height, 1)));
            b.add(BlockEntry(d.width, h1, testing::Pattern(d.width, h1, 8)));
            b.addAlias(1);
            b.add(BlockEntry(d.width, d.height, testing::Pattern(d.width, d.height, 22)));
            paths[s] = dir.path(names[s]);
            if (!b.writeTo(paths[s])) throw std::runtime_error("fixture not written");
            File f = std::move(*File::OpenReadWrite(paths[s]));
            const LibraryTables t = *ReadTables(f);
            // A block payload starts right after the entry header.
            payload[s] = t.entryPos[1] + kEntryHeaderSize;
            std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(d.side)));
            (void)f.readAt(payload[s], blocks.data(), blocks.size());
            for (std::size_t i = 0; i < blocks.size(); i += kBlockBytes)
                for (int k = 0; k < 8; ++k) blocks[i + k] = static_cast<uint8_t>(i / kBlockBytes * 37 + k);
            if (!f.writeAt(payload[s], blocks.data(), blocks.size())) throw std::runtime_error("alpha not written");
        }
    }
};

// True for bytes of CG 1's blocks at offset 8 or more within their block, which are the colour
// half; the first 8 bytes of each block are the alpha half.
bool InColourHalf(int64_t i, int64_t payload, int side)
{
    return i >= payload && i < payload + BlockPayloadBytes(side) && (i - payload) % kBlockBytes >= 8;
}

// The largest difference of any channel between a picture and what CG cg shows.
int LargestDifference(const std::string& file, int cg, const Picture& picture, PortraitSize size)
{
    Library lib;
    PixelGrid grid;
    if (!lib.open(file) || !lib.read(cg, grid)) return 256;
    const std::vector<uint8_t> shown = VisiblePixels(grid);
    if (shown.size() != picture.pixels.size()) return 256;
    int largest = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 4 + c;
                const bool corner = size == PortraitSize::S && IsTotalZero(x, y) == 0;
                largest = std::max(largest, std::abs(shown[i] - (corner ? 255 : picture.pixels[i])));
            }
    return largest;
}

TEST(BlockWrite, ColourHalvesEncodedInPlaceEverythingElseKeptAndRestoredByteForByte)
{
    TempDir dir;
    const BlockSet set(dir);
    const Snapshot before(set.paths);
    const auto portrait = PatternPortrait(40);
    // CG 2 shares CG 1's entry in every file, so the write reports it as shared in all three
    // sizes.
    auto shared = SharedEntries(set.paths, {{1, {portrait[0], portrait[1], portrait[2]}, {}}});
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(DescribeShared(shared.front()), "CG 2 (L M S)");
    ASSERT_TRUE(WritePortraits(set.paths, 1, portrait, {}));

    for (int s = 0; s < 3; ++s) {
        const PortraitDims& d = kPortraitDims[s];
        const std::vector<uint8_t> after = ReadBytes(set.paths[s]);
        ASSERT_EQ(after.size(), before.files[s].size()) << "size " << s;
        File file = std::move(*File::OpenRead(set.paths[s]));
        const LibraryTables tables = *ReadTables(file);
        // Alpha halves, Kind, the other entries and every table byte but CG 1's and CG 2's sizes
        // stay as they were.
        const int64_t sizes = tables.header.sizeTablePos + kSizeElementSize;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto at = static_cast<int64_t>(i);
            if (InColourHalf(at, set.payload[s], d.side) || (at >= sizes && at < sizes + 2 * kSizeElementSize)) continue;
            ASSERT_EQ(after[i], before.files[s][i]) << "size " << s << " byte " << i;
        }
        // Something in the colour halves or size elements must have changed.
        EXPECT_NE(after, before.files[s]) << "size " << s;
        for (int cg : {1, 2}) {
            EXPECT_EQ(tables.width(cg), d.width) << "size " << s << " CG " << cg;
            // Both CG 1 and CG 2 now carry each size's full dimensions; on M this changes the
            // height from 100 to 120.
            EXPECT_EQ(tables.height(cg), d.height) << "size " << s << " CG " << cg;
            // A gradient of one step per pixel; on S the masked corners show white.
            EXPECT_LE(LargestDifference(set.paths[s], cg, portrait[s], static_cast<PortraitSize>(s)), 6) << "size " << s << " CG " << cg;
        }
    }

    // Restoring CG 1 must return every byte to its state before the write, including both size
    // elements, with no journal left.
    auto restored = RestoreOriginals(set.paths, {1}, {});
    ASSERT_TRUE(restored) << restored.error().message;
    EXPECT_EQ(restored->restored, std::vector<int>{1});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(set.paths[i]), before.files[i]) << "file " << i;
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(set.paths)));
}

TEST(BlockWrite, SizesThatShowTheirPictureAlreadyAreNotEncodedAgain)
{
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kBlockKind, kBlockKind});
    // Reads CG 1 of size s back as a Picture, which is what an editor would hold after opening the
    // portrait.
    auto shown = [&](int s) {
        Library lib;
        PixelGrid grid;
        EXPECT_TRUE(lib.open(paths[s]) && lib.read(1, grid));
        return Picture{grid.width, grid.height, VisiblePixels(grid)};
    };
    // The files a save writes into.
    std::vector<PortraitSize> written;
    WriteOptions options;
    // afterSize is called for each size the save writes, so `written` lists the files the save
    // actually wrote.
    options.afterSize = [&](PortraitSize size) { written.push_back(size); };
    // A new L; M and S as the editor holds them after opening the portrait.
    const Snapshot before(paths);
    // L is new, while M and S are passed exactly as read, so only L must be encoded and written
    // and no original of M is kept.
    ASSERT_TRUE(WritePortraits(paths, 1, {testing::PatternPicture(240, 240, 50), shown(1), shown(2)}, options));
    EXPECT_EQ(written, std::vector<PortraitSize>{PortraitSize::L});
    EXPECT_NE(ReadBytes(paths[0]), before.files[0]);
    EXPECT_EQ(ReadBytes(paths[1]), before.files[1]) << "M untouched";
    EXPECT_EQ(ReadBytes(paths[2]), before.files[2]) << "S untouched";
    OriginalsStore store(SetOriginalsFolder(paths));
    EXPECT_FALSE(store.has(paths[1], 1)) << "nothing of M changed, nothing kept";

    // Once encoded, S shows white in its masked corners: a picture that differs from it only
    // there shows the same, and so does the whole portrait read back.
    ASSERT_TRUE(WritePortraits(paths, 1, PatternPortrait(60), {}));
    const Snapshot saved(paths);
    Picture s = shown(2);
    // Blacks out the colour of the masked corners; since S shows white there whatever it is given,
    // this picture still counts as already shown.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (IsTotalZero(x, y) == 0) std::fill_n(s.pixels.begin() + (y * 60 + x) * 4, 3, 0);
    written.clear();
    // Every size matches what it already shows, so nothing is written, no file changes and no
    // journal is created.
    ASSERT_TRUE(WritePortraits(paths, 1, {shown(0), shown(1), s}, options));
    EXPECT_TRUE(written.empty()) << "nothing written at all";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), saved.files[i]) << "file " << i;
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths)));
}

// Puts bytes over a file of the same length, in place.
void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The file is opened for writing in place, not truncated, so the bytes must be exactly as long
    // as the file.
    File f = std::move(*File::OpenReadWrite(path));
    ASSERT_TRUE(f.writeAt(0, bytes.data(), bytes.size()));
}

// Single-bit flips of a header's table positions and entry count, as a failing disk or a careless
// tool leaves them. Whatever a write then does, it changes no byte outside the entry's own payload
// and size element as the undamaged file has them; a file whose tables overlap each other, the
// header or an entry is refused as damaged, naming the file.
TEST(DamagedHeader, NoWriteChangesAByteOutsideItsOwnEntryWhateverBitIsFlipped)
{
    TempDir dir;
    // Twelve entries (clearing bit 2 of EntryCount leaves CG 4 inside a table clear of
    // everything), mostly small block ones, so that the files stay small.
    const uint16_t b = kBlockKind;
    // Twelve CGs of mixed kinds, with the write aimed at CG 4.
    const SetPaths paths = MakeSet(dir, {kRaw, b, b, b, kRaw, b, kRaw, b, b, b, b, kRaw});
    constexpr int kCg = 4;
    const Snapshot pristine(paths);
    // For each file, `allowed` marks the bytes a write of CG 4 may change: its payload region and
    // its size element, both taken from the undamaged tables.
    std::array<std::vector<bool>, 3> allowed;
    for (int s = 0; s < 3; ++s) {
        File f = std::move(*File::OpenRead(paths[s]));
        const LibraryTables t = *ReadTables(f);
        uint8_t header[kEntryHeaderSize];
        ASSERT_TRUE(f.readAt(t.entryPos[kCg], header, sizeof header));
        const WriteRegion payload = PayloadRegion(header, t.entryPos[kCg], static_cast<PortraitSize>(s));
        allowed[s].assign(pristine.files[s].size(), false);
        std::fill(allowed[s].begin() + payload.begin, allowed[s].begin() + payload.end(), true);
        const int64_t element = t.header.sizeTablePos + int64_t{kCg} * kSizeElementSize;
        std::fill(allowed[s].begin() + element, allowed[s].begin() + element + kSizeElementSize, true);
    }
    const std::pair<const char*, int64_t> fields[] = {
        {"EntryCount", kHeaderEntryCount}, {"OffsetTablePos", kHeaderOffsetTablePos}, {"SizeTablePos", kHeaderSizeTablePos}};
    WriteOptions options;
    // Flushing and keeping originals are both off for the 288 writes below (3 files, 3 fields, 32
    // bits).
    options.flush = false;
    options.keepOriginals = false;
    int written = 0, damaged = 0;
    Snapshot now = pristine;
    for (int s = 0; s < 3; ++s)
        for (const auto& [field, offset] : fields)
            for (int bit = 0; bit < 32; ++bit) {
                const std::string name = std::string(SizeLetter(static_cast<PortraitSize>(s))) + " " + field + " bit " + std::to_string(bit);
                Snapshot before = pristine;
                // Flips one bit of one header field in one file, starting from the undamaged set
                // each time.
                before.files[s][static_cast<std::size_t>(offset + bit / 8)] ^= static_cast<uint8_t>(1 << (bit % 8));
                // Only files that differ from what is on disk now are rewritten, so that each flip
                // starts from the undamaged set plus its single bit.
                for (int i = 0; i < 3; ++i)
                    if (now.files[i] != before.files[i]) WriteWhole(paths[i], before.files[i]);
                const Status saved = WritePortraits(paths, kCg, PatternPortrait(9), options);
                const Snapshot after(paths);
                now = after;
                if (!saved) {
                    // A refused write must leave every file exactly as damaged; a refusal tagged
                    // library-damaged must also carry the damaged-library prefix and the path of
                    // the flipped file.
                    for (int i = 0; i < 3; ++i) ASSERT_EQ(after.files[i], before.files[i]) << name << ": refused, yet file " << i << " changed";
                    if (saved.error().tag == "library-damaged") {
                        ++damaged;
                        EXPECT_NE(saved.error().message.find("库文件已损坏："), std::string::npos) << name << ": " << saved.error().message;
                        EXPECT_NE(saved.error().message.find(paths[s]), std::string::npos) << name << ": the file is named";
                    }
                    continue;
                }
                ++written;
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(after.files[i].size(), before.files[i].size()) << name;
                    // Walks every position where the file changed and checks that each one is an
                    // allowed byte of CG 4.
                    for (auto at = std::mismatch(before.files[i].begin(), before.files[i].end(), after.files[i].begin());
                         at.first != before.files[i].end(); at = std::mismatch(at.first + 1, before.files[i].end(), at.second + 1)) {
                        const auto j = static_cast<std::size_t>(at.first - before.files[i].begin());
                        ASSERT_TRUE(allowed[i][j]) << name << ": file " << i << " byte " << j << " lies outside CG " << kCg
                                                   << "'s payload and size element";
                    }
                }
            }
    // Both outcomes must occur among the flips: some writes go ahead and some are refused as
    // damaged.
    EXPECT_GT(written, 0) << "flips that leave the tables clear of everything still take a write";
    EXPECT_GT(damaged, 0);

    // The size table moved by 16384 bytes into CG 0's entry, as one flip of SizeTablePos does.
    for (int i = 0; i < 3; ++i) WriteWhole(paths[i], pristine.files[i]);
    std::vector<uint8_t> moved = pristine.files[2];
    // XOR 0x40 on the second byte of SizeTablePos flips bit 14, which moves the table by 16384
    // bytes.
    moved[kHeaderSizeTablePos + 1] ^= 0x40;
    WriteWhole(paths[2], moved);
    const Status saved = WritePortraits(paths, kCg, PatternPortrait(9), options);
    ASSERT_FALSE(saved);
    // The exact message names the overlap with CG 0's entry and the S file's path.
    EXPECT_EQ(saved.error().message, "库文件已损坏：尺寸表与 CG 0 的条目重叠：" + paths[2]);
}

// The fingerprints of CG cg's three sizes, read as a reader reads them: under the shared lock.
std::array<std::optional<EntryFingerprint>, 3> Fingerprints(const SetPaths& paths, int cg)
{
    // If the lock cannot be taken or a file does not open, that size's fingerprint stays empty.
    auto lock = LockForReading({paths.begin(), paths.end()});
    std::array<std::optional<EntryFingerprint>, 3> out;
    for (int s = 0; s < 3; ++s) {
        Library lib;
        if (!lock || !lib.open(paths[s])) continue;
        if (auto f = lib.fingerprint(cg, static_cast<PortraitSize>(s))) out[s] = *f;
    }
    return out;
}

void Poke(const std::string& path, int64_t pos, uint8_t byte)
{
    // Changes one byte in place, as another program would.
    File f = std::move(*File::OpenReadWrite(path));
    ASSERT_TRUE(f.writeAt(pos, &byte, 1));
}

// A save carries the fingerprints of what was read; whatever another program changed in those
// entries since refuses the whole save before its first byte, and says which sizes changed.
TEST(Fingerprint, SaveIsRefusedWhereAnExpectedEntryChangedAndOnlyThere)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> kinds;
        std::function<void(const SetPaths&)> meanwhile;
        // written picks the sizes the save gives pictures for, and expected picks the sizes whose
        // fingerprints it passes; a size can be expected without being written.
        std::array<bool, 3> written;   // the sizes the save writes
        std::array<bool, 3> expected;  // the sizes whose fingerprint it gives
        std::vector<PortraitSize> changed;
    };
    auto entryOf = [](const std::string& path, int cg) {
        File f = std::move(*File::OpenRead(path));
        return ReadTables(f)->entryPos[static_cast<std::size_t>(cg)];
    };
    auto sizeTableOf = [](const std::string& path) {
        File f = std::move(*File::OpenRead(path));
        return int64_t{ReadTables(f)->header.sizeTablePos};
    };
    const std::array<bool, 3> all{true, true, true};
    // Writing CG 2 meanwhile leaves CG 1's fingerprints as they were. Each single byte poke
    // changes only its own size. Another whole save of CG 1 changes all three sizes. A changed S
    // blocks the save only when S's fingerprint is among those expected.
    const Case cases[] = {
        {"nothing changed", {kRaw, kRaw, kRaw}, nullptr, all, all, {}},
        {"another portrait written", {kRaw, kRaw, kRaw},
         [](const SetPaths& p) { ASSERT_TRUE(WritePortraits(p, 2, PatternPortrait(5), {})); }, all, all, {}},
        {"the L pixels changed", {kRaw, kRaw, kRaw},
         [&](const SetPaths& p) { Poke(p[0], entryOf(p[0], 1) + kRawPixelsOffset + 5000, 0x77); }, all, all, {PortraitSize::L}},
        {"the M size element changed", {kRaw, kRaw, kRaw},
         [&](const SetPaths& p) { Poke(p[1], sizeTableOf(p[1]) + kSizeElementSize + kSizeElementHeight, 100); }, all, all,
         {PortraitSize::M}},
        {"a block of S changed", {kBlockKind, kBlockKind, kBlockKind},
         [&](const SetPaths& p) { Poke(p[2], entryOf(p[2], 1) + kEntryHeaderSize + 3, 0x11); }, all, all, {PortraitSize::S}},
        {"the portrait written whole by another save", {kRaw, kBlockKind, kRaw},
         [](const SetPaths& p) { ASSERT_TRUE(WritePortraits(p, 1, PatternPortrait(6), {})); }, all, all,
         {PortraitSize::L, PortraitSize::M, PortraitSize::S}},
        {"S changed, the save writes L alone with L's fingerprint", {kRaw, kRaw, kRaw},
         [&](const SetPaths& p) { Poke(p[2], entryOf(p[2], 1) + kRawPixelsOffset, 0x77); }, {true, false, false},
         {true, false, false}, {}},
        {"S changed, the save writes L alone but expects S too", {kRaw, kRaw, kRaw},
         [&](const SetPaths& p) { Poke(p[2], entryOf(p[2], 1) + kRawPixelsOffset, 0x77); }, {true, false, false}, all,
         {PortraitSize::S}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SetPaths paths = MakeSet(dir, c.kinds);
        // Fingerprints of CG 1 taken before the change, as a reader would have them.
        const auto read = Fingerprints(paths, 1);
        ASSERT_TRUE(read[0] && read[1] && read[2]) << c.name;
        if (c.meanwhile) c.meanwhile(paths);
        const Snapshot before(paths);
        PortraitWrite w{1, {}, {}};
        const auto portrait = PatternPortrait(30);
        for (int s = 0; s < 3; ++s) {
            if (c.written[s]) w.pictures[s] = portrait[s];
            if (c.expected[s]) w.expected[s] = read[s];
        }
        std::vector<ChangedEntry> changed;
        // The refusal fills `changed` with one record for CG 1: the sizes that differ and the
        // fingerprints found now.
        const Status saved = WritePortraits(paths, w, {}, &changed);
        if (c.changed.empty()) {
            ASSERT_TRUE(saved) << c.name << ": " << saved.error().message;
            EXPECT_TRUE(changed.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().tag, "entry-changed") << c.name << ": " << saved.error().message;
        ASSERT_EQ(changed.size(), 1u) << c.name;
        EXPECT_EQ(changed[0].cg, 1) << c.name;
        EXPECT_EQ(changed[0].sizes, c.changed) << c.name;
        const auto now = Fingerprints(paths, 1);
        // The fingerprints reported as found must equal what a reader sees now.
        for (PortraitSize size : c.changed) EXPECT_EQ(changed[0].found[static_cast<int>(size)], now[static_cast<int>(size)]) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << c.name << ": file " << i;
        EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths))) << c.name;
        // Kept originals are allowed only in the case where another save wrote CG 1, since that
        // save kept them itself.
        EXPECT_TRUE(KeptOriginals(paths).empty() || std::string(c.name).find("another save") != std::string::npos) << c.name;

        // Told what changed, the caller may overwrite it knowingly: with what it found now.
        for (PortraitSize size : changed[0].sizes) w.expected[static_cast<int>(size)] = changed[0].found[static_cast<int>(size)];
        EXPECT_TRUE(WritePortraits(paths, w, {}, &changed)) << c.name;
        EXPECT_TRUE(changed.empty()) << c.name;
    }
}

// Before its first byte, a write shows its caller the fingerprints the files will have once it
// stands: of the sizes it writes (raw or encoded), of a CG that shares the entry, and of a size
// it leaves. An error of the caller's stops it with nothing written and nothing kept.
TEST(Fingerprint, AWritesPlanTellsWhatItWillLeaveAndItsCallerCanStopIt)
{
    using Planned = std::map<std::pair<int, int>, EntryFingerprint>;
    const auto portrait = PatternPortrait(70);
    // M is given no picture, so CG 1's M must be predicted unchanged.
    PortraitWrite w{1, {portrait[0], std::nullopt, portrait[2]}, {}};
    // Opens a SetWriter and runs one write whose callback sees the plan before the first byte. The
    // callback collects the predicted fingerprint of CG 1 and CG 2 at every size and returns
    // `answer`, which either lets the write go on or stops it.
    const auto writeSeeing = [&](const SetPaths& paths, Planned& planned, const Status& answer) {
        auto writer = SetWriter::Open(paths, {});
        EXPECT_TRUE(writer);
        return writer->write({w}, nullptr, [&](const PlannedWrite& plan) -> Status {
            for (int cg : {1, 2})
                for (int s = 0; s < 3; ++s) {
                    auto f = plan.fingerprintAfter(cg, static_cast<PortraitSize>(s));
                    if (!f) return f.error();
                    planned[{cg, s}] = *f;
                }
            return answer;
        });
    };
    TempDir rawDir, sharedDir;
    const SetPaths mixed = MakeSet(rawDir, {kRaw, kBlockKind, kRaw});
    const BlockSet shared(sharedDir);  // CG 1 and CG 2 name one entry
    // One set has mixed kinds and the other is a BlockSet where CG 2 shares CG 1's entry; in both,
    // every prediction must match what a reader sees afterwards.
    for (const SetPaths& paths : {mixed, shared.paths}) {
        const auto leftBefore = Fingerprints(paths, 1)[1];
        Planned planned;
        ASSERT_TRUE(writeSeeing(paths, planned, Ok()));
        for (int cg : {1, 2}) {
            const auto now = Fingerprints(paths, cg);
            for (int s = 0; s < 3; ++s) EXPECT_EQ(planned.at({cg, s}), now[s]) << paths[0] << " CG " << cg << " size " << s;
        }
        // The M size is not written, so its prediction equals the fingerprint from before the
        // write.
        EXPECT_EQ(planned.at({1, 1}), leftBefore);
    }

    TempDir stoppedDir;
    const SetPaths paths = MakeSet(stoppedDir, {kRaw, kBlockKind, kRaw});
    const Snapshot before(paths);
    Planned planned;
    // The callback's own error ends the write and is returned unchanged.
    const Status stopped = writeSeeing(paths, planned, MakeError("record-unwritable", "no room for the caller's record"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().tag, "record-unwritable");
    // A non-empty `planned` shows that the callback ran, and the files, journal and store show
    // that nothing was written or kept.
    EXPECT_FALSE(planned.empty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << "file " << i;
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths)));
    EXPECT_TRUE(KeptOriginals(paths).empty());
}

TEST(Journal, DamagedJournalIsKeptAndReported)
{
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kRaw});
    // The journal holds one record: the L file's path, position 100 and three bytes.
    ASSERT_TRUE(WriteJournal(dir.path("j"), {{paths[0], 100, {1, 2, 3}}}));
    std::vector<uint8_t> bytes = ReadBytes(dir.path("j"));
    // Two kinds of damage: the journal cut by its last byte, and one bit flipped at byte 20 (the
    // value 10 only selects this branch). Both must be refused as corrupt, the journal kept, and L
    // left as it was.
    for (std::size_t cut : {bytes.size() - 1, std::size_t{10}}) {
        std::vector<uint8_t> damaged = bytes;
        if (cut == 10) damaged[20] ^= 1; else damaged.resize(cut);
        std::ofstream(dir.path("j"), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        const Snapshot before(paths);
        auto r = RollBackFoundJournal(dir.path("j"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tag, "journal-corrupt");
        EXPECT_TRUE(std::filesystem::exists(dir.path("j")));
        EXPECT_EQ(ReadBytes(paths[0]), before.files[0]);
    }
}

}  // namespace
}  // namespace kao::library

namespace kao::library {
namespace {

TEST(Originals, FirstOriginalIsKeptAndRestoredByteForByte)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0, 0});
    const Snapshot pristine(paths);
    const WriteOptions options;
    // The second write of CG 1 must leave the first original in place; the store then lists CG 1
    // and CG 2 for L.
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), options));
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(60), options)) << "a second change keeps the first original";
    ASSERT_TRUE(WritePortraits(paths, 2, testing::PatternPortrait(70), options));
    OriginalsStore store(SetOriginalsFolder(paths));
    EXPECT_EQ(store.kept(paths[0]), (std::vector<int>{1, 2}));

    // CG 1 is restored, and CG 0 is reported as having no original because it was never written.
    auto one = RestoreOriginals(paths, {1, 0}, options);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(one->restored, std::vector<int>{1});
    EXPECT_EQ(one->noOriginal, std::vector<int>{0}) << "CG 0 was never changed";
    Library lib;
    PixelGrid grid;
    ASSERT_TRUE(lib.open(paths[1]));
    ASSERT_TRUE(lib.read(1, grid));
    // M's CG 1 shows the pattern MakeSet gave it again.
    EXPECT_EQ(VisiblePixels(grid), testing::Pattern(96, 120, 1 * 7 + 1)) << "CG 1 shows its original again";

    // An empty list restores every kept CG; CG 1 is listed again although it was already put back,
    // and the set returns to its pristine bytes.
    auto all = RestoreOriginals(paths, {}, options);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->restored, (std::vector<int>{1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), pristine.files[i]) << "file " << i;
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths)));
}

// Once a save is over, the store holds its kept records and no pending folder: whether the save
// stood or went no further than its originals, and where an earlier version left one empty.
TEST(Originals, NoPendingFolderOutlivesASave)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0, 0});
    const OriginalsStore store(SetOriginalsFolder(paths));
    // Names in the store folder with the .pending extension; a store folder that does not exist
    // yields none, because the error_code form of the iterator is used.
    const auto pendingFolders = [&] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(store.folder(), ec))
            if (e.path().extension() == ".pending") found.push_back(e.path().filename().string());
        return found;
    };
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), {}));
    EXPECT_EQ(store.kept(paths[0]), std::vector<int>{1});
    EXPECT_EQ(pendingFolders(), std::vector<std::string>{}) << "after a save that stood";

    {
        auto writer = SetWriter::Open(paths, {});
        ASSERT_TRUE(writer);
        PortraitWrite w{2, {}, {}};
        const auto pictures = testing::PatternPortrait(60);
        for (int s = 0; s < 3; ++s) w.pictures[s] = pictures[s];
        // The callback stops the write after its originals were kept but before its first byte.
        const Status stopped = writer->write({w}, nullptr, [](const PlannedWrite&) -> Status { return MakeError("stop", "stopped"); });
        ASSERT_FALSE(stopped);
    }
    EXPECT_EQ(store.kept(paths[0]), std::vector<int>{1});
    EXPECT_EQ(pendingFolders(), std::vector<std::string>{}) << "after a save stopped once its originals were kept";

    // An empty pending folder, as an earlier version could leave, must be removed by the next
    // RollBackInterruptedSaves.
    std::filesystem::create_directories(store.fileFolder(paths[1]) + ".pending");
    ASSERT_TRUE(RollBackInterruptedSaves(paths, {}));
    EXPECT_EQ(pendingFolders(), std::vector<std::string>{}) << "an earlier version's empty folder goes with the next writer";
}

TEST(Originals, KeptListFollowsEverySaveAlsoWhenItsFoldersHaveSettled)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0, 0});
    KeptOriginalsCache cache;
    EXPECT_EQ(cache.kept(paths), std::vector<int>{}) << "no store yet";
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), {}));
    EXPECT_EQ(cache.kept(paths), std::vector<int>{1}) << "right after the save";
    // A store from an earlier session: listed once more, then kept.
    const OriginalsStore store(SetOriginalsFolder(paths));
    // Setting the file folders' times an hour back makes the store look as if an earlier session
    // had left it.
    for (const std::string& file : paths)
        std::filesystem::last_write_time(store.fileFolder(file), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Two calls in a row give the same list, once the folders look settled.
    EXPECT_EQ(cache.kept(paths), std::vector<int>{1});
    EXPECT_EQ(cache.kept(paths), std::vector<int>{1});
    ASSERT_TRUE(WritePortraits(paths, 2, testing::PatternPortrait(60), {}));
    // A new save must show in the cached list at once, and the cache must agree with
    // KeptOriginals.
    EXPECT_EQ(cache.kept(paths), (std::vector<int>{1, 2})) << "the next save shows at once";
    EXPECT_EQ(KeptOriginals(paths), (std::vector<int>{1, 2}));
}

TEST(Originals, OriginalIsPutBackOnlyWhereTheEntryStillHoldsItsKind)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0});
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), {}));
    // The M entry turned block-compressed since (another tool rewrote it): the raw original
    // would not be its payload.
    File m = std::move(*File::OpenReadWrite(paths[1]));
    const LibraryTables tables = *ReadTables(m);
    uint8_t kind[2];
    WriteU16(kind, kBlockKind);
    // Changes the kind of M's CG 1 entry to block after the save, so the raw original kept for it
    // no longer fits.
    ASSERT_TRUE(m.writeAt(tables.entryPos[1] + kEntryKindOffset, kind, 2));
    const Snapshot before(paths);
    auto r = RestoreOriginals(paths, {1}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tag, "original-mismatch");
    // The refusal restores none of the three sizes, including L and S, whose originals still fit.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << "file " << i;
}

TEST(Originals, DamagedRecordOrMovedEntryRestoresNothing)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0});
    const WriteOptions options;
    ASSERT_TRUE(WritePortraits(paths, 0, testing::PatternPortrait(50), options));
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), options));
    const Snapshot before(paths);
    OriginalsStore store(SetOriginalsFolder(paths));
    {
        // Overwrites byte 40 of S's record for CG 1.
        std::fstream f(store.recordPath(paths[2], 1), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('\x55');
    }
    // One damaged record stops the whole restore, so CG 0's intact originals are not put back
    // either.
    auto r = RestoreOriginals(paths, {}, options);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tag, "original-damaged");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << "nothing restored at all";
}

// Short strings of the listing, "1 changed", "2 in place", so that a failure shows the whole list.
std::vector<std::string> Kept(const SetPaths& paths)
{
    // A failed listing is returned as its tag alone, so a comparison shows the error.
    auto kept = ListKeptOriginals(paths);
    if (!kept) return {kept.error().tag};
    std::vector<std::string> rows;
    for (const KeptOriginal& k : *kept) rows.push_back(std::to_string(k.cg) + (k.inPlace ? " in place" : " changed"));
    return rows;
}

// Every file in the set's originals store, kept or pending.
std::vector<std::string> StoreFiles(const SetPaths& paths)
{
    std::vector<std::string> files;
    std::error_code ec;
    // Walks the whole store tree, pending folders included; an absent store gives an empty list.
    for (const auto& e : std::filesystem::recursive_directory_iterator(SetOriginalsFolder(paths), ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

// Originals count only for a save that stands. One that runs out of room (a file-size limit, in
// a child process) or is killed on its way keeps none, so that neither a restore nor the list of
// changed portraits names a portrait that was never changed.
TEST(Originals, OnlyASaveThatStandsKeepsItsOriginals)
{
    struct Case {
        const char* name;
        long long fileSizeLimit;  // -1: none
        bool killAfterL;
    };
    const Case cases[] = {
        {"no room for the journal, after the originals", 300'000, false},
        {"no room for the original of L", 100'000, false},
        {"killed between writing L and M", -1, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SetPaths paths = MakeSet(dir, {kRaw, kRaw, kRaw});
        const Snapshot pristine(paths);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error, so the save
            // sees the failure and does not die.
            if (c.fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(c.fileSizeLimit), static_cast<rlim_t>(c.fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            WriteOptions options;
            if (c.killAfterL)
                options.afterSize = [](PortraitSize size) {
                    if (size == PortraitSize::L) ::raise(SIGKILL);
                };
            ::_exit(WritePortraits(paths, 1, PatternPortrait(77), options) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (c.killAfterL) {
            EXPECT_TRUE(WIFSIGNALED(status)) << c.name;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": the save failed";
            // A save that failed must leave no file at all in the store.
            EXPECT_EQ(StoreFiles(paths), std::vector<std::string>{}) << c.name << ": nothing left behind";
        }
        // After any of the three endings, a rollback returns the set to its pristine bytes; no
        // original is kept or listed, and a restore of CG 1 reports no original.
        auto rolled = RollBackInterruptedSaves(paths, {});
        ASSERT_TRUE(rolled) << c.name << ": " << rolled.error().message;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), pristine.files[i]) << c.name << ": file " << i;
        EXPECT_EQ(StoreFiles(paths), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(KeptOriginals(paths), std::vector<int>{}) << c.name;
        auto restored = RestoreOriginals(paths, {1}, {});
        ASSERT_TRUE(restored) << c.name << ": " << restored.error().message;
        EXPECT_EQ(restored->restored, std::vector<int>{}) << c.name;
        EXPECT_EQ(restored->noOriginal, std::vector<int>{1}) << c.name;
    }

    // A save that ended once its bytes stood, its originals still pending: they are kept.
    TempDir dir;
    const SetPaths paths = MakeSet(dir, {kRaw, kRaw, kRaw});
    const Snapshot pristine(paths);
    // Builds by hand the originals a save of CG 1 would keep, from each file's payload region and
    // size element 1.
    std::array<OriginalEntry, 3> originals;
    for (int s = 0; s < 3; ++s) {
        File f = std::move(*File::OpenRead(paths[s]));
        const LibraryTables t = *ReadTables(f);
        uint8_t header[kEntryHeaderSize];
        ASSERT_TRUE(f.readAt(t.entryPos[1], header, sizeof header));
        const WriteRegion region = PayloadRegion(header, t.entryPos[1], static_cast<PortraitSize>(s));
        originals[s] = {1, region.begin, std::vector<uint8_t>(static_cast<std::size_t>(region.bytes)), {}};
        ASSERT_TRUE(f.readAt(region.begin, originals[s].payload.data(), originals[s].payload.size()));
        std::copy_n(t.sizeTable.begin() + kSizeElementSize, kSizeElementSize, originals[s].sizeElement.begin());
    }
    WriteOptions noOriginals;
    noOriginals.keepOriginals = false;
    // Writes CG 1 without keeping originals, then adds the hand-made records as pending, as a save
    // that ended after its bytes stood would leave them.
    ASSERT_TRUE(WritePortraits(paths, 1, PatternPortrait(77), noOriginals));
    OriginalsStore store(SetOriginalsFolder(paths));
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(store.keepPending(paths[s], originals[s]));
    // Pending records are not listed until RollBackInterruptedSaves finds the save complete and
    // keeps them.
    EXPECT_EQ(KeptOriginals(paths), std::vector<int>{}) << "pending until a writer looks";
    ASSERT_TRUE(RollBackInterruptedSaves(paths, {}));
    EXPECT_EQ(KeptOriginals(paths), std::vector<int>{1});
    // Restoring from the promoted records returns all three files to their pristine bytes.
    ASSERT_TRUE(RestoreOriginals(paths, {1}, {}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), pristine.files[i]) << "file " << i;
}

// A small file system of its own (root only: mounting needs it), unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        // The 4 MB tmpfs is mounted only when running as root; otherwise mounted() is false and
        // the test skips.
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~SmallFileSystem()
    {
        // MNT_DETACH detaches the mount even if something still has it in use.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills the file system up to `free` bytes.
    void leave(int64_t free) const
    {
        struct statvfs st {};
        ASSERT_EQ(::statvfs(folder_.c_str(), &st), 0);
        // Free space for an unprivileged user is the count of available blocks times the fragment
        // size.
        const int64_t room = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::vector<char> block(4096, 1);
        // Writes whole 4096-byte blocks until the remaining room reaches `free`, so at most `free`
        // bytes and as little as `free` minus 4095 bytes stay free.
        for (int64_t left = room - free; left > 0; left -= static_cast<int64_t>(block.size())) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// A full disk: the save says so ("磁盘空间不足"), writes nothing and keeps no original.
TEST(Originals, FullDiskNamesItsCauseAndKeepsNoOriginal)
{
    // The two amounts of free space stop the save at different points, as the case names state.
    const std::pair<const char*, int64_t> cases[] = {{"no room for the original of L", 150'000},
                                                     {"no room for the journal", 400'000}};
    for (const auto& [name, free] : cases) {
        TempDir dir;
        const SmallFileSystem fs(dir.path("fs"));
        // GTEST_SKIP inside the loop ends the whole test on the first case without root.
        if (!fs.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
        std::filesystem::create_directories(dir.path("fs/set"));
        SetPaths paths = MakeSet(dir, {kRaw, kRaw, kRaw});
        // Moves the set onto the small file system, so that the files and their store share its
        // limited room.
        for (std::string& p : paths) {
            const std::string moved = dir.path("fs/set/" + NameOf(p));
            std::filesystem::copy_file(p, moved);
            p = moved;
        }
        fs.leave(free);
        const Snapshot before(paths);
        const Status saved = WritePortraits(paths, 1, PatternPortrait(4), {});
        ASSERT_FALSE(saved) << name;
        // The message must contain both fixed phrases: the one naming the cause and the one saying
        // nothing was written.
        EXPECT_NE(saved.error().message.find("磁盘空间不足"), std::string::npos) << name << ": " << saved.error().message;
        EXPECT_NE(saved.error().message.find("什么都没有写入"), std::string::npos) << name << ": " << saved.error().message;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << name;
        EXPECT_EQ(StoreFiles(paths), std::vector<std::string>{}) << name;
        EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths))) << name;
    }
}

TEST(Originals, ListingTellsChangedFromRestoredPortraits)
{
    TempDir dir;
    // Four CGs, with CG 1 a block entry.
    const SetPaths paths = testing::MakeSet(dir, {0, kBlockKind, 0, 0});
    EXPECT_EQ(Kept(paths), std::vector<std::string>{}) << "nothing changed yet";
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(50), {}));
    ASSERT_TRUE(WritePortraits(paths, 3, testing::PatternPortrait(60), {}));
    EXPECT_EQ(Kept(paths), (std::vector<std::string>{"1 changed", "3 changed"}));

    // After a restore, CG 1's entry holds its original again, so the listing shows it as in place.
    ASSERT_TRUE(RestoreOriginals(paths, {1}, {}));
    EXPECT_EQ(Kept(paths), (std::vector<std::string>{"1 in place", "3 changed"})) << "the block entry is back, CG 3 is not";

    // Only the S file changed behind the store's back (another tool wrote the same region).
    ASSERT_TRUE(RestoreOriginals(paths, {3}, {}));
    {
        File s = std::move(*File::OpenReadWrite(paths[2]));
        const LibraryTables tables = *ReadTables(s);
        const uint8_t byte = 0x5A;
        // Changes one byte of CG 3 in S after its restore, so one size no longer matches its
        // original.
        ASSERT_TRUE(s.writeAt(tables.entryPos[3] + kRawPixelsOffset + 100, &byte, 1));
    }
    EXPECT_EQ(Kept(paths), (std::vector<std::string>{"1 in place", "3 changed"})) << "one size differing is enough";

    // A damaged record stays listed as changed: its restore says what is wrong.
    OriginalsStore store(SetOriginalsFolder(paths));
    {
        // Damages byte 40 of L's record for CG 1; the listing then shows CG 1 as changed, and a
        // restore would report the damage.
        std::fstream f(store.recordPath(paths[0], 1), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('\x55');
    }
    EXPECT_EQ(Kept(paths), (std::vector<std::string>{"1 changed", "3 changed"}));
}

}  // namespace
}  // namespace kao::library

namespace kao::library {
namespace {

TEST(SetLock, WritersAndReadersWaitTheirTimeThenGiveUpChangingNothing)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0});
    const Snapshot before(paths);
    for (LockKind held : {LockKind::Exclusive, LockKind::Shared}) {
        const char* name = held == LockKind::Exclusive ? "another writer" : "another reader";
        // Takes the other lock on all three files in another order and with no wait.
        auto other = FileLocks::Take({paths[2], paths[0], paths[1]}, held, std::chrono::milliseconds(0));
        ASSERT_TRUE(other) << name;
        WriteOptions options;
        // The write waits 150 ms for the lock and then gives up as busy, with the exact message;
        // the elapsed-time check shows that it waited first.
        options.wait = std::chrono::milliseconds(150);
        const auto started = std::chrono::steady_clock::now();
        auto s = WritePortraits(paths, 1, testing::PatternPortrait(9), options);
        ASSERT_FALSE(s) << name;
        EXPECT_EQ(s.error().tag, "library-busy") << name;
        EXPECT_EQ(s.error().message, "另一个程序正在读取或写入头像库，请稍后再试") << name;
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150)) << name << ": waited first";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), before.files[i]) << name;
        EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths))) << name;

        AccessOptions reading;
        reading.wait = std::chrono::milliseconds(50);
        // A reader waiting 50 ms gets the lock only if the other holder is also a reader.
        EXPECT_EQ(static_cast<bool>(LockForReading({paths.begin(), paths.end()}, reading)), held == LockKind::Shared)
            << name << ": readers share, and wait for a writer";
    }
    // The other lock is released when its iteration ends, so the write must succeed.
    ASSERT_TRUE(WritePortraits(paths, 1, testing::PatternPortrait(9), {})) << "free again";
}

TEST(LibraryWriter, SaveWhoseJournalCannotBeRemovedStillStands)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0});
    // A user for whom file modes count owns the folder, so that taking its write permission
    // away stops them.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.root().c_str(), kao::testing::kUnprivilegedId, kao::testing::kUnprivilegedId), 0);
        for (const std::string& p : paths) ASSERT_EQ(::chown(p.c_str(), kao::testing::kUnprivilegedId, kao::testing::kUnprivilegedId), 0);
    }
    if (const std::string why = kao::testing::WhyNoModeBoundUser(dir.root()); !why.empty()) GTEST_SKIP() << why;
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Exit status 3 marks a child that could not become the unprivileged user.
        if (!kao::testing::BecomeModeBoundUser()) ::_exit(3);
        WriteOptions options;
        options.afterSize = [&](PortraitSize size) {
            // After S is written the folder becomes read-only, so the journal cannot be removed at
            // the end.
            if (size == PortraitSize::S) ::chmod(dir.root().c_str(), 0555);  // the journal can no longer be removed
        };
        ::_exit(WritePortraits(paths, 1, testing::PatternPortrait(21), options) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(dir.root().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    // Every file was written, so the save reports success even though its journal remained.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every file was written and flushed: the save is done";
    const Snapshot saved(paths);

    // The rollback must not undo the finished save; it returns false, the files keep their bytes,
    // M shows seed 21, and the leftover journal is gone afterwards.
    auto rolled = RollBackInterruptedSaves(paths, {});
    ASSERT_TRUE(rolled) << rolled.error().message;
    EXPECT_FALSE(*rolled) << "a finished save is not undone";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(paths[i]), saved.files[i]);
    Library lib;
    PixelGrid grid;
    ASSERT_TRUE(lib.open(paths[1]) && lib.read(1, grid));
    EXPECT_EQ(VisiblePixels(grid), testing::Pattern(96, 120, 21));
    EXPECT_FALSE(std::filesystem::exists(SetJournalPath(paths)));
}

TEST(Originals, EarlierProgramFoldersAreTakenOverOnceAndTheOldestOriginalWins)
{
    TempDir dir;
    const SetPaths paths = testing::MakeSet(dir, {0, 0, 0});
    const Snapshot pristine(paths);
    File l = std::move(*File::OpenReadWrite(paths[0]));
    const LibraryTables tables = *ReadTables(l);
    // The start of CG cg's raw pixels in L; every CG in this set is raw, so each payload is
    // RawPayloadBytes(256) long.
    auto region = [&](int cg) { return tables.entryPos[static_cast<std::size_t>(cg)] + kRawPixelsOffset; };
    const std::size_t bytes = static_cast<std::size_t>(RawPayloadBytes(256));
    auto regionBytes = [&](const Snapshot& s, int cg) {
        return std::vector<uint8_t>(s.files[0].begin() + region(cg), s.files[0].begin() + region(cg) + static_cast<std::ptrdiff_t>(bytes));
    };

    // Two program folders of an earlier version. A saw CG 2 first and kept its true original;
    // B, an hour later, kept A's edit as "its" original. Then B saved again.
    const std::vector<uint8_t> edit(bytes, 0x5A), again(bytes, 0x33);
    // Writes an earlier program's originals folder: the source file's absolute path in source.txt,
    // and a record of CG 2 with the given payload, dated `age` hours back.
    auto keepLegacy = [&](const std::string& home, const std::vector<uint8_t>& payload, std::chrono::hours age) {
        const std::string folder = home + "/originals/KAO_l.V13-0123456789abcdef";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/source.txt") << std::filesystem::absolute(paths[0]).string() << "\n";
        OriginalEntry e{2, region(2), payload, {}};
        std::copy_n(tables.sizeTable.begin() + 2 * kSizeElementSize, kSizeElementSize, e.sizeElement.begin());
        const auto record = OriginalRecordBytes(e);
        std::ofstream(folder + "/2.orig", std::ios::binary).write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
        std::filesystem::last_write_time(folder + "/2.orig", std::filesystem::file_time_type::clock::now() - age);
    };
    // A's record, two hours old, holds the pristine pixels; B's, one hour old, holds the edit. L's
    // CG 2 is then overwritten again.
    keepLegacy(dir.path("a"), regionBytes(pristine, 2), std::chrono::hours(2));
    keepLegacy(dir.path("b"), edit, std::chrono::hours(1));
    ASSERT_TRUE(l.writeAt(region(2), again.data(), again.size()));
    // And A's last save was interrupted: its journal is in A, CG 1 half written.
    ASSERT_TRUE(WriteJournal(dir.path("a/kaoedit-save.journal"), {{paths[0], region(1), regionBytes(pristine, 1)}}));
    ASSERT_TRUE(l.writeAt(region(1), edit.data(), 1000));

    WriteOptions fromB;
    fromB.legacyOriginals = dir.path("b/originals");
    // Opening a writer with B's folder as legacy takes over B's records.
    ASSERT_TRUE(SetWriter::Open(paths, fromB));
    WriteOptions fromA;
    fromA.legacyJournal = dir.path("a/kaoedit-save.journal");
    fromA.legacyOriginals = dir.path("a/originals");
    // Given A's journal and originals, the restore first rolls CG 1 back from the journal, then
    // restores CG 2 from the oldest original, A's, so L returns to its pristine bytes.
    auto restored = RestoreOriginals(paths, {2}, fromA);
    ASSERT_TRUE(restored) << restored.error().message;
    EXPECT_EQ(restored->restored, std::vector<int>{2});
    EXPECT_EQ(ReadBytes(paths[0]), pristine.files[0]) << "CG 1 rolled back, CG 2 restored to A's older original";
    EXPECT_FALSE(std::filesystem::exists(dir.path("a/kaoedit-save.journal")));
    // After the takeover, both earlier folders exist with a .merged suffix.
    for (const char* home : {"a", "b"})
        EXPECT_TRUE(std::filesystem::exists(dir.path(std::string(home) + "/originals/KAO_l.V13-0123456789abcdef.merged"))) << home;
}

}  // namespace
}  // namespace kao::library
