/*
 * Checks the VDF text parser and the Steam library list built on it. SteamLibraryFolders takes the
 * bytes of a libraryfolders file and returns either the library paths in file order or an error
 * tagged vdf-malformed. ParseVdf is tested directly for its depth and size limits and for error
 * messages that name the line. The shared kLibraryFolders text is reused with CRLF endings, a cut
 * end and an extra brace to make the malformed variants.
 */
#include "platform/steam_libraries.h"
#include "platform/vdf.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using kao::platform::ParseVdf;
using kao::platform::SteamLibraryFolders;

namespace {

// The file as a current Steam writes it: the installation's own library, a second disk, and
// statistics that are no library.
const QByteArray kLibraryFolders = R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/kao/.local/share/Steam"
		"label"		""
		"contentid"		"4417385423526823201"
		"totalsize"		"0"
		"apps"
		{
			"228980"		"552154880"
		}
	}
	"1"
	{
		"path"		"/mnt/games/SteamLibrary"
		"label"		"games"
		"apps"
		{
		}
	}
}
)";

// nullopt means an error must come back. An empty QStringList instead means a well-formed file
// that lists no libraries.
struct LibraryCase {
    const char* name;
    QByteArray vdf;
    std::optional<QStringList> libraries;  // nullopt: the file is refused
};

void PrintTo(const LibraryCase& c, std::ostream* out)
{
    *out << c.name;
}

class SteamLibraryFoldersTest : public testing::TestWithParam<LibraryCase> {};

TEST_P(SteamLibraryFoldersTest, Reads)
{
    const LibraryCase& c = GetParam();
    const auto libraries = SteamLibraryFolders(c.vdf);
    // Refused files must carry the vdf-malformed tag. Accepted ones are compared as ordered lists,
    // and the error message is printed if one was not expected.
    if (!c.libraries) {
        ASSERT_FALSE(libraries.ok());
        EXPECT_EQ(libraries.error().tag, "vdf-malformed");
        return;
    }
    ASSERT_TRUE(libraries.ok()) << libraries.error().message;
    EXPECT_EQ(*libraries, *c.libraries);
}

// The current format nests path inside each numbered entry. The older format gives the path as the
// numbered key's value, and its non-numeric statistics keys are skipped. Bare words, a // comment,
// a [$LINUX] condition and escaped quotes and backslashes all parse, PATH matches in any case, and
// non-ASCII path bytes come out as text. chopped(3) removes the final brace with the newlines
// around it.
INSTANTIATE_TEST_SUITE_P(
    Files, SteamLibraryFoldersTest,
    testing::Values(
        LibraryCase{"current_format", kLibraryFolders,
                    QStringList{u"/home/kao/.local/share/Steam"_s, u"/mnt/games/SteamLibrary"_s}},
        LibraryCase{"older_format_gives_the_path_as_the_value",
                    "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1690000000\"\n"
                    "\t\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n}\n",
                    QStringList{u"/mnt/games/SteamLibrary"_s}},
        LibraryCase{"escapes_comments_conditions_and_bare_words",
                    "// written by hand\nlibraryfolders { 0 { path \"/mnt/a \\\"b\\\"\\\\c\" [$LINUX] } "
                    "\"1\" { \"PATH\" \"/mnt/\xe6\xb8\xb8\xe6\x88\x8f\" } }",
                    QStringList{u"/mnt/a \"b\"\\c"_s, u"/mnt/游戏"_s}},
        LibraryCase{"crlf_lines", QByteArray(kLibraryFolders).replace("\n", "\r\n"),
                    QStringList{u"/home/kao/.local/share/Steam"_s, u"/mnt/games/SteamLibrary"_s}},
        LibraryCase{"entry_without_path_is_passed_over",
                    "\"libraryfolders\" { \"0\" { \"label\" \"x\" } \"1\" { \"path\" \"/b\" } }",
                    QStringList{u"/b"_s}},
        LibraryCase{"empty_list", "\"libraryfolders\" { }", QStringList{}},
        LibraryCase{"unterminated_string", "\"libraryfolders\" { \"0\" { \"path\" \"/mnt", std::nullopt},
        LibraryCase{"missing_closing_brace", QByteArray(kLibraryFolders).chopped(3), std::nullopt},
        LibraryCase{"extra_closing_brace", kLibraryFolders + "}\n", std::nullopt},
        LibraryCase{"key_without_value", "\"libraryfolders\" { \"0\" }", std::nullopt},
        LibraryCase{"brace_in_place_of_a_key", "\"libraryfolders\" { { } }", std::nullopt},
        LibraryCase{"no_libraryfolders_object", "\"libraryfolders\" \"x\"", std::nullopt},
        LibraryCase{"empty_file", "", std::nullopt},
        LibraryCase{"binary_garbage", QByteArray("\x00\x01\x7b\xff\"", 5), std::nullopt}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

TEST(VdfTest, NestingAndSizeAreBounded)
{
    const auto nested = [](int depth) {
        QByteArray text;
        for (int i = 0; i < depth; ++i) text += "k {";
        return text + QByteArray(depth, '}');
    };
    EXPECT_TRUE(ParseVdf(nested(kao::platform::kMaxVdfDepth)).ok());
    const auto deep = ParseVdf(nested(kao::platform::kMaxVdfDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().message.find("第 1 行"), std::string::npos) << deep.error().message;
    // Far deeper than any stack would take by recursion.
    EXPECT_FALSE(ParseVdf(nested(200000)).ok());

    // A quoted value of kMaxVdfBytes characters, plus its key and quotes, exceeds the size limit,
    // so the whole text is refused.
    const QByteArray big = "k \"" + QByteArray(kao::platform::kMaxVdfBytes, 'x') + "\"";
    EXPECT_FALSE(ParseVdf(big).ok());
}

TEST(VdfTest, ErrorsNameTheLine)
{
    const auto parsed = ParseVdf("\"a\"\n{\n\t\"b\" \"c\"\n\t\"d\"\n}\n");
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find("第 5 行"), std::string::npos) << parsed.error().message;
}

}  // namespace
