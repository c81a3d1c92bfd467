/*
 * Tests CodeTables, which converts UTF-8 text between simplified and traditional forms through
 * GB2312, Big5 and the tables GB.DAT and BIG5.DAT, and the free functions that use the program's
 * tables. ShippedTables loads the real files from DataDir. PatchedTables changes a few entries in
 * memory to trace the byte walk, and the index tests fix the maps from cell to entry. The load
 * tests build folders in a TempDir to show lookup order, names in any case, short files and files
 * that appear later.
 */
#include "text/code_tables.h"

#include <gtest/gtest.h>

#include "text_test_support.h"

namespace kao::text {
namespace {

using testing::DataDir;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Builds a byte string from ints, so that bytes above 0x7F can be listed without escapes.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string CodeBytes(uint16_t code)
{
    // The high byte comes first: CodeBytes(0xA140) gives A1 40, the order in which the converted
    // text holds it.
    return Bytes({code >> 8, code & 0xFF});
}

class ShippedTables : public ::testing::Test {
protected:
    // CodeTables is given the list of folders to search; SetUp stops each test when loading fails.
    void SetUp() override { ASSERT_TRUE(tables.load().ok()) << "tables in " << DataDir(); }
    CodeTables tables{{DataDir()}};
};

TEST_F(ShippedTables, FilesHaveTheirExactSizes)
{
    // Each entry takes two bytes, so a file's size is twice its entry count.
    EXPECT_EQ(ReadBytes<std::string>(DataDir() / "GB.DAT").size(), kGbEntryCount * 2);
    EXPECT_EQ(ReadBytes<std::string>(DataDir() / "BIG5.DAT").size(), kBig5EntryCount * 2);
}

TEST_F(ShippedTables, NoEntryIsZero)
{
    // A zero entry would mean no counterpart, which the walk writes as ?.
    for (std::size_t k = 0; k < kGbEntryCount; ++k) ASSERT_NE(tables.gbEntry(k), 0) << "GB.DAT entry " << k;
    for (std::size_t k = 0; k < kBig5EntryCount; ++k) ASSERT_NE(tables.big5Entry(k), 0) << "BIG5.DAT entry " << k;
}

TEST_F(ShippedTables, AsciiAndEmptyTextsPassUnchanged)
{
    for (const char* text : {"", "abc", "0123 456789", " ", "CG:1191", "~!@#$%^&*()_+{}|"}) {
        // Bytes below 0x80 are copied one by one in both directions.
        EXPECT_EQ(tables.GbToBig5(text), text);
        EXPECT_EQ(tables.Big5ToGb(text), text);
    }
}

TEST_F(ShippedTables, ConvertsTexts)
{
    struct Case {
        const char* name;
        std::string simplified;
        std::string traditional;
    };
    const Case cases[] = {
        {"search button", "搜索史武将", "搜索史武將"},
        {"edit button", "编辑头像", "編輯頭像"},
        {"ideographic space, entry 0", "　", "　"},
        {"circled digits", "①②③④⑤⑥", "①②③④⑤⑥"},
        {"kana", "ィべント", "ィべント"},
        {"full-width punctuation", "大：240X240，中", "大：240X240，中"},
        {"Taiwan forms", "为众启", "為眾啟"},
        {"mixed ascii", "CG库 12", "CG庫 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked in both directions, so every pair must survive the round trip.
        EXPECT_EQ(tables.GbToBig5(c.simplified), c.traditional);
        EXPECT_EQ(tables.Big5ToGb(c.traditional), c.simplified);
    }
}

TEST_F(ShippedTables, SeveralSimplifiedFormsComeBackAsTheOneTheTableStores)
{
    // 后 and 後 both give 後; BIG5.DAT takes 後 back to 后.
    EXPECT_EQ(tables.GbToBig5("後后"), "後後");
    EXPECT_EQ(tables.Big5ToGb(tables.GbToBig5("後后")), "后后");
}

TEST_F(ShippedTables, CharactersTheIntermediateCodeLacksBecomeQuestionMarks)
{
    EXPECT_EQ(tables.GbToBig5("a😀b"), "a?b");
    EXPECT_EQ(tables.Big5ToGb("a😀b"), "a?b");
    // Invalid or cut-off UTF-8 becomes a single ?, and the bytes around it are kept.
    EXPECT_EQ(tables.GbToBig5("x\xFFy"), "x?y");          // not UTF-8
    EXPECT_EQ(tables.GbToBig5("x\xE6\x90y"), "x?y");      // cut-off sequence
    EXPECT_EQ(tables.Big5ToGb("ā"), "?");                  // in GBK, not in Big5
}

TEST_F(ShippedTables, GbCellWithoutBig5CounterpartShowsTheReplacementMark)
{
    // This full-width ？ comes from the table entry itself, unlike the ASCII ? written for text the
    // intermediate code lacks.
    EXPECT_EQ(tables.GbToBig5("〓"), "？");
}

TEST_F(ShippedTables, EntryZeroAndLastOfGbTable)
{
    // Entry 0 belongs to cell A1A1; its value 0xA140 is appended as the bytes A1 40.
    EXPECT_EQ(tables.gbEntry(0), 0xA140);   // 0xA1A1, the ideographic space
    EXPECT_EQ(tables.GbToBig5Bytes(Bytes({0xA1, 0xA1})), Bytes({0xA1, 0x40}));
    // Cell F7FE is the last one: (0xF7-0xA1)*94 + (0xFE-0xA1) = 86*94 + 93 = 8177.
    EXPECT_EQ(tables.GbToBig5Bytes(Bytes({0xF7, 0xFE})), CodeBytes(tables.gbEntry(8177)));
}

TEST(CodeTableIndex, GbCells)
{
    struct Case {
        const char* name;
        int lead, trail;
        std::optional<std::size_t> entry;
    };
    // GB cells form a grid with leads 0xA1-0xF7 and trails 0xA1-0xFE, 94 trails to a row, so entry
    // = (lead-0xA1)*94 + (trail-0xA1) and A2A1 gives 94; a byte outside the grid gives nullopt.
    const Case cases[] = {
        {"first cell", 0xA1, 0xA1, 0},
        {"end of the first row", 0xA1, 0xFE, 93},
        {"start of the second row", 0xA2, 0xA1, 94},
        {"last cell", 0xF7, 0xFE, 8177},
        {"lead below the grid", 0xA0, 0xA1, std::nullopt},
        {"lead past the grid", 0xF8, 0xA1, std::nullopt},
        {"trail below the grid", 0xB0, 0xA0, std::nullopt},
        {"trail 0xFF", 0xB0, 0xFF, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbEntryIndex(static_cast<uint8_t>(c.lead), static_cast<uint8_t>(c.trail)), c.entry) << c.name;
    }
}

TEST(CodeTableIndex, Big5Cells)
{
    struct Case {
        const char* name;
        int lead, trail;
        std::optional<std::size_t> entry;
    };
    // A Big5 row has 157 cells: 63 trails from 0x40 to 0x7E, then 94 from 0xA1 to 0xFE. So A1A1 is
    // entry 63, A240 is 157, and FEFE is 93*157 + 156 = 14757.
    const Case cases[] = {
        {"A140 first cell", 0xA1, 0x40, 0},
        {"A17E end of low trails", 0xA1, 0x7E, 62},
        {"A1A1 start of high trails", 0xA1, 0xA1, 63},
        {"A1FE end of the first row", 0xA1, 0xFE, 156},
        {"A240 start of the second row", 0xA2, 0x40, 157},
        {"FEFE last cell", 0xFE, 0xFE, 14757},
        {"trail 0x7F between the ranges", 0xA1, 0x7F, std::nullopt},
        {"trail 0xA0 between the ranges", 0xA1, 0xA0, std::nullopt},
        {"lead 0xA0", 0xA0, 0x40, std::nullopt},
        {"lead 0xFF past the last entry", 0xFF, 0x40, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Big5EntryIndex(static_cast<uint8_t>(c.lead), static_cast<uint8_t>(c.trail)), c.entry) << c.name;
    }
}

// The shipped tables with a few entries changed, to show how the walk appends codes.
class PatchedTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string gb = ReadBytes<std::string>(DataDir() / "GB.DAT");
        std::string big5 = ReadBytes<std::string>(DataDir() / "BIG5.DAT");
        // Patch writes the low byte at 2k, as the files store entries. The three GB cells get a
        // one-byte value, a zero, and a code whose low byte is zero.
        Patch(gb, *GbEntryIndex(0xB0, 0xA1), 0x0041);     // 啊 -> single byte "A"
        Patch(gb, *GbEntryIndex(0xB0, 0xA2), 0x0000);     // 阿 -> left at 0
        Patch(gb, *GbEntryIndex(0xB0, 0xA3), 0xA400);     // 埃 -> a code ending in a NUL byte
        Patch(big5, *Big5EntryIndex(0xA4, 0x40), 0x0042); // 一 -> single byte "B"
        // loadFromBytes takes the tables from memory, with no folder lookup.
        tables.loadFromBytes(gb, big5);
    }
    static void Patch(std::string& table, std::size_t k, uint16_t value)
    {
        table[2 * k] = static_cast<char>(value & 0xFF);
        table[2 * k + 1] = static_cast<char>(value >> 8);
    }
    CodeTables tables;
};

TEST_F(PatchedTables, ByteWalkOfGbToBig5)
{
    // ah is whatever the unpatched table holds for 本, so the cases do not depend on its value.
    const std::string ah = CodeBytes(tables.gbEntry(*GbEntryIndex(0xB1, 0xA1)));   // 本
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Pairs outside GB.DAT's grid are copied as they stand. GBK lead 0x81 takes its trail along,
    // which keeps the B1 A1 after 81 A1 aligned, while the stray bytes 0x80 and 0xFF move the walk
    // on by one byte.
    const Case cases[] = {
        {"value below 256 appends one byte", Bytes({0xB0, 0xA1, 'x'}), "Ax"},
        {"zero entry appends ? rather than NUL", Bytes({0xB0, 0xA2}), "?"},
        {"code with a NUL byte appends ?", Bytes({0xB0, 0xA3}), "?"},
        {"GBK lead 0x81-0xA0 copied", Bytes({0x81, 0x40}), Bytes({0x81, 0x40})},
        {"GBK trail below 0xA1 copied", Bytes({0xB0, 0x40}), Bytes({0xB0, 0x40})},
        {"GBK character outside GB2312 keeps the next one aligned", Bytes({0x81, 0xA1, 0xB1, 0xA1}),
         Bytes({0x81, 0xA1}) + ah},
        {"stray byte before a GB character", Bytes({0x80, 0xB1, 0xA1}), Bytes({0x80}) + ah},
        {"0xFF before a GB character", Bytes({0xFF, 0xB1, 0xA1}), Bytes({0xFF}) + ah},
        {"lead at the end copied", Bytes({'a', 0xB1}), Bytes({'a', 0xB1})},
        {"lead before a control byte", Bytes({0xB1, 0x0A}), Bytes({0xB1, 0x0A})},
    };
    for (const Case& c : cases) EXPECT_EQ(tables.GbToBig5Bytes(c.in), c.out) << c.name;
}

TEST_F(PatchedTables, ByteWalkOfBig5ToGb)
{
    // ding is the unpatched entry for A442, whatever its value.
    const std::string ding = CodeBytes(tables.big5Entry(*Big5EntryIndex(0xA4, 0x42)));
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Trail 0x7F lies between Big5's two trail ranges, so A4 7F is copied. Lead 0x81 still pairs
    // with the byte after it, which keeps the A4 42 that follows aligned.
    const Case cases[] = {
        {"value below 256 appends one byte", Bytes({0xA4, 0x40}), "B"},
        {"trail 0x7F is no pair", Bytes({0xA4, 0x7F}), Bytes({0xA4, 0x7F})},
        {"lead 0xFF copied", Bytes({0xFF, 0x40}), Bytes({0xFF, 0x40})},
        {"user-defined lead 0x81 keeps the next one aligned", Bytes({0x81, 0xA4, 0xA4, 0x42}),
         Bytes({0x81, 0xA4}) + ding},
        {"stray byte before a Big5 character", Bytes({0x80, 0xA4, 0x42}), Bytes({0x80}) + ding},
        {"lead at the end copied", Bytes({0xA4}), Bytes({0xA4})},
    };
    for (const Case& c : cases) EXPECT_EQ(tables.Big5ToGbBytes(c.in), c.out) << c.name;
}

TEST_F(ShippedTables, NamesWithCharactersBeyondGb2312GoThroughUnicodeBothWays)
{
    // GB.DAT has no cell for what GBK holds beyond GB2312: such a character keeps its own form,
    // which is Big5's where Big5 has it (彧 D17B, 惇 B1AC, 郃 ADA8), and comes back unchanged.
    struct Case {
        const char* name;
        std::string simplified;
        std::string traditional;
    };
    const Case cases[] = {
        {"彧", "荀彧", "荀彧"},
        {"惇", "夏侯惇", "夏侯惇"},
        {"郃, beside a converted character", "张郃", "張郃"},
        {"祎, which Big5 lacks", "费祎", "費祎"},
        {"丂 and 瓳, which Big5 lacks, between others", "丂明瓳丂", "丂明瓳丂"},
        {"mixed with ascii", "CG:7荀彧", "CG:7荀彧"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tables.GbToBig5(c.simplified), c.traditional);
        EXPECT_EQ(tables.Big5ToGb(c.traditional), c.simplified);
    }
    // The byte walk alone still copies such a pair as it stands.
    EXPECT_EQ(tables.GbToBig5Bytes(Bytes({0x8F, 0xAA})), Bytes({0x8F, 0xAA}));
}

TEST(CodeTablesLoad, MissingTablesLeaveTextsUnchangedUntilTheFilesAppear)
{
    TempDir dir;
    CodeTables tables({dir.root()});
    // With an empty folder, loading fails with the missing tag, and conversion then returns its
    // input unchanged.
    const Status status = tables.load();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().tag, "code-table-missing");
    EXPECT_EQ(tables.GbToBig5("搜索史武将"), "搜索史武将");
    EXPECT_EQ(tables.Big5ToGb("搜索史武將"), "搜索史武將");
    EXPECT_FALSE(tables.available());

    // Names as a Windows installation may spell them: found case-insensitively.
    std::filesystem::copy_file(DataDir() / "GB.DAT", dir.root() / "gb.dat");
    // No further load() is called, so conversion looks for the files again and picks up these
    // later copies.
    EXPECT_EQ(tables.GbToBig5("搜索史武将"), "搜索史武将");   // BIG5.DAT still missing
    std::filesystem::copy_file(DataDir() / "BIG5.DAT", dir.root() / "Big5.Dat");
    EXPECT_EQ(tables.GbToBig5("搜索史武将"), "搜索史武將");
    EXPECT_TRUE(tables.available());
}

TEST(CodeTablesLoad, ProgramFolderComesBeforeTheDataFolder)
{
    TempDir program;
    std::string gb = ReadBytes<std::string>(DataDir() / "GB.DAT");
    // Entry 0 becomes the one-byte value 'Z', stored as 5A 00, which shows that the program
    // folder's copy is the one loaded.
    gb[0] = 'Z', gb[1] = 0;   // entry 0 -> "Z"
    ASSERT_TRUE(WriteBytes(program.root() / "GB.DAT", gb));
    CodeTables tables({program.root(), DataDir()});
    ASSERT_TRUE(tables.load().ok());
    EXPECT_EQ(tables.gbEntry(0), 'Z');
    // BIG5.DAT is absent from the program folder and comes from DataDir, so 后 still converts to 後.
    EXPECT_EQ(tables.GbToBig5("　后"), "Z後");
}

TEST(CodeTablesLoad, ShortFileLeavesZerosThatNeverBecomeNul)
{
    TempDir dir;
    // Entry 0 is the bytes 40 A1, which make 0xA140; the lone 0x40 is too short to form entry 1,
    // so entry 1 stays 0.
    ASSERT_TRUE(WriteBytes(dir.root() / "GB.DAT", Bytes({0x40, 0xA1, 0x40})));   // entry 0 and half of entry 1
    std::filesystem::copy_file(DataDir() / "BIG5.DAT", dir.root() / "BIG5.DAT");
    CodeTables tables({dir.root()});
    ASSERT_TRUE(tables.load().ok());
    EXPECT_EQ(tables.gbEntry(0), 0xA140);
    EXPECT_EQ(tables.gbEntry(1), 0);
    // 后 lies in an entry past the file's end, which is zero, and so comes out as ? rather than
    // NUL.
    EXPECT_EQ(tables.GbToBig5("　后"), "　?");
}

TEST(CodeTablesLoad, FolderInPlaceOfAFileIsUnreadable)
{
    TempDir dir;
    // A folder named GB.DAT is found but cannot be read, so the tag is unreadable rather than
    // missing.
    std::filesystem::create_directory(dir.root() / "GB.DAT");
    CodeTables tables({dir.root()});
    const Status status = tables.load();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().tag, "code-table-unreadable");
}

TEST(ProgramCodeTables, FreeFunctionsConvertThroughTheProgramTables)
{
    // LoadCodeTables fills the program-wide tables that GbToBig5 and Big5ToGb use.
    ASSERT_TRUE(LoadCodeTables({DataDir()}).ok());
    EXPECT_EQ(GbToBig5("编辑头像"), "編輯頭像");
    EXPECT_EQ(Big5ToGb("編輯頭像"), "编辑头像");
}

}  // namespace
}  // namespace kao::text
