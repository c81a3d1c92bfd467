/*
 * Tests ParseNamesFile and LoadNameList. ParseNamesFile turns raw bytes in UTF-8 (a byte order
 * mark is dropped) or GBK, with LF or CR LF line ends, into exactly kNameCount entries, one per
 * line. Short files are padded with empty names, and long ones are cut with a warning. Other
 * encodings, NUL bytes and oversize input are rejected with a tagged error. LoadNameList takes
 * names.txt from a folder, matched whatever its letter case, and otherwise falls back to
 * BuiltinNames, reporting any problem. The built-in list must equal the shipped data file.
 */
#include "text/names.h"

#include <gtest/gtest.h>

#include "text_test_support.h"

namespace kao::text {
namespace {

using testing::DataDir;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A file of `count` lines "n<index>", each ended by `eol`.
std::string NumberedLines(int count, const std::string& eol = "\n")
{
    std::string s;
    // Each line is the letter n and its index, so the last of count lines is n<count-1>; this is
    // why "n1276" is the last entry of a full kNameCount list.
    for (int i = 0; i < count; ++i) s += "n" + std::to_string(i) + eol;
    return s;
}

TEST(NamesFile, ReadsLinesAsEntries)
{
    struct Case {
        const char* name;
        std::string bytes;
        // Only the listed indices are checked; every other entry of the parsed list is left
        // untested for that case.
        std::vector<std::pair<int, std::string>> entries;   // index, expected name
    };
    // An index past a file's last line must read as empty because padding fills the list to
    // kNameCount. For example, index 3 of a three-line file and index 1276 of an empty file both
    // read as empty.
    const Case cases[] = {
        {"UTF-8 with LF", "曹操\n刘备\n孙权\n", {{0, "曹操"}, {1, "刘备"}, {2, "孙权"}, {3, ""}}},
        {"UTF-8 with CR LF", "曹操\r\n刘备\r\n", {{0, "曹操"}, {1, "刘备"}, {2, ""}}},
        {"no newline after the last line", "曹操\n刘备", {{1, "刘备"}, {2, ""}}},
        {"empty lines keep their index", "\n\n关羽\n", {{0, ""}, {1, ""}, {2, "关羽"}}},
        {"UTF-8 byte order mark dropped", "\xEF\xBB\xBF曹操\n", {{0, "曹操"}}},
        {"GBK", "\xB2\xDC\xB2\xD9\r\n\xC1\xF5\xB1\xB8\r\n\x81\x40\n", {{0, "曹操"}, {1, "刘备"}, {2, "丂"}}},
        {"empty file", "", {{0, ""}, {1276, ""}}},
        {"exactly 1277 lines", NumberedLines(kNameCount), {{0, "n0"}, {1276, "n1276"}}},
        {"short file leaves the rest empty", NumberedLines(5), {{4, "n4"}, {5, ""}, {1276, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case here must parse without a warning and give exactly kNameCount names, whatever
        // its length or encoding.
        const auto parsed = ParseNamesFile(c.bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed->names.size(), static_cast<std::size_t>(kNameCount));
        EXPECT_FALSE(parsed->warning);
        for (const auto& [index, name] : c.entries) EXPECT_EQ(parsed->names[static_cast<std::size_t>(index)], name);
    }
}

TEST(NamesFile, LongFileIsCutWithAWarning)
{
    // This input has kNameCount + 3 lines ended by CR LF. The first kNameCount lines are kept, so
    // the last kept name is n1276 and the three extra lines are dropped.
    const auto parsed = ParseNamesFile(NumberedLines(kNameCount + 3, "\r\n"));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->names.size(), static_cast<std::size_t>(kNameCount));
    EXPECT_EQ(parsed->names.back(), "n1276");
    ASSERT_TRUE(parsed->warning);
    EXPECT_EQ(parsed->warning->tag, "names-file-too-long");
    // This only checks that a "3" appears somewhere in the text, which is taken as the count of
    // dropped lines.
    EXPECT_NE(parsed->warning->message.find("3"), std::string::npos);
}

TEST(NamesFile, BlankLinesAfterAFullListNeedNoWarning)
{
    // After a full list, an LF line and a CR LF line that are both empty must not count as extra
    // lines, so no too-long warning is given.
    const auto parsed = ParseNamesFile(NumberedLines(kNameCount) + "\n\r\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_FALSE(parsed->warning);
}

TEST(NamesFile, RejectsWhatIsNotANamesList)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* tag;
    };
    // The std::string constructor with a length keeps the embedded NUL bytes of the UTF-16 and NUL
    // cases, which the C-string constructor would stop at. The oversize case is one byte past
    // kMaxNamesFileBytes.
    const Case cases[] = {
        {"neither UTF-8 nor GBK", "曹操\n\xFF\xFF\n", "names-file-invalid"},
        {"GBK cut off in the middle of a character", "\xB2\xDC\xB2", "names-file-invalid"},
        {"UTF-16 little-endian", std::string("\xFF\xFE" "a\0\n\0", 6), "names-file-invalid"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0\n", 6), "names-file-invalid"},
        {"NUL byte", std::string("a\0b\n", 4), "names-file-invalid"},
        {"larger than the limit", std::string(kMaxNamesFileBytes + 1, 'a'), "names-file-too-large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseNamesFile(c.bytes);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().tag, c.tag);
        EXPECT_FALSE(parsed.error().message.empty());
    }
}

TEST(NamesFile, InvalidFileNamesTheLine)
{
    // The bad byte sits on the third line, and the message must name it in the Chinese form "第 3
    // 行", so lines are counted from 1.
    const auto parsed = ParseNamesFile("a\nb\nc\xFF\n");
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find("第 3 行"), std::string::npos) << parsed.error().message;
}

TEST(BuiltinNames, AreTheShippedListOf1277Entries)
{
    // The shipped file must itself be a valid full list with no warning, and BuiltinNames must
    // match it entry for entry.
    const auto shipped = ParseNamesFile(ReadBytes<std::string>(DataDir() / "names.txt"));
    ASSERT_TRUE(shipped.ok());
    EXPECT_FALSE(shipped->warning);
    EXPECT_EQ(BuiltinNames().size(), static_cast<std::size_t>(kNameCount));
    EXPECT_EQ(BuiltinNames(), shipped->names);
}

TEST(LoadNameList, FileInTheProgramFolderReplacesTheBuiltInList)
{
    TempDir dir;
    // The file is written as Names.TXT, and it must still be found, so the name match ignores
    // letter case.
    ASSERT_TRUE(WriteBytes(dir.root() / "Names.TXT", "曹操\n"));
    const LoadedNames loaded = LoadNameList(dir.root());
    EXPECT_TRUE(loaded.fromFile);
    EXPECT_FALSE(loaded.problem);
    EXPECT_EQ(loaded.names[0], "曹操");
}

TEST(LoadNameList, WithoutAFileTheBuiltInListIsUsedSilently)
{
    TempDir dir;
    const LoadedNames loaded = LoadNameList(dir.root());
    EXPECT_FALSE(loaded.fromFile);
    EXPECT_FALSE(loaded.problem);
    EXPECT_EQ(loaded.names, BuiltinNames());
}

TEST(LoadNameList, InvalidFileFallsBackWithAMessage)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.root() / "names.txt", "\xFF\xFF"));
    const LoadedNames loaded = LoadNameList(dir.root());
    EXPECT_FALSE(loaded.fromFile);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->tag, "names-file-invalid");
    // The problem message must name the file, so a user can tell which file was refused.
    EXPECT_NE(loaded.problem->message.find("names.txt"), std::string::npos);
    EXPECT_EQ(loaded.names, BuiltinNames());
}

TEST(LoadNameList, UnreadableFileFallsBackWithAMessage)
{
    TempDir dir;
    // A folder named names.txt exists but cannot be read as a file. This must give
    // "names-file-unreadable" rather than the silent fallback used when nothing is there.
    std::filesystem::create_directory(dir.root() / "names.txt");
    const LoadedNames loaded = LoadNameList(dir.root());
    EXPECT_FALSE(loaded.fromFile);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->tag, "names-file-unreadable");
}

TEST(LoadNameList, LongFileIsUsedAndWarns)
{
    TempDir dir;
    // A file one line too long is still used (fromFile is true), and the parser's warning comes
    // back as the problem.
    ASSERT_TRUE(WriteBytes(dir.root() / "names.txt", NumberedLines(kNameCount + 1)));
    const LoadedNames loaded = LoadNameList(dir.root());
    EXPECT_TRUE(loaded.fromFile);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->tag, "names-file-too-long");
}

}  // namespace
}  // namespace kao::text
