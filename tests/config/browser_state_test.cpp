/*
 * Tests parsing, path choice, writing and reading of the browser's saved state. A parameterised
 * table feeds byte strings with an edition to ParseBrowserState, where std::nullopt means the
 * bytes are rejected. A file test points the program folder at a temporary directory and writes
 * the state. It then reads the state back and makes a second write fail under a zero file-size
 * limit.
 */
#include "config/browser_state.h"
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace kao;
using namespace kao::config;

namespace {

// When expected is std::nullopt, the whole input must be rejected rather than partly parsed.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    Edition edition;
    std::optional<BrowserState> expected;
};

// gtest calls PrintTo to show a parameter in failure messages, so a failing case is named by its
// label instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseBrowserStateTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseBrowserStateTest, Parses)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseBrowserState(c.bytes, c.edition), c.expected);
}

// Category 16 is valid for the Expansion edition only, and page 3 is the last page of that
// four-page category.
const BrowserState kShown{16, 3, text::Script::Traditional};
const BrowserState kSized{16, 3, text::Script::Traditional, QSize(1400, 1000)};

// A size is kept only when both width and height are present and nonzero. A size that is not a
// number rejects the whole state, while unknown keys, CR LF line ends and any key order are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseBrowserStateTest,
    testing::Values(
        ParseCase{"as written", BrowserStateBytes(kShown), Edition::Expansion, kShown},
        ParseCase{"with the window's size", BrowserStateBytes(kSized), Edition::Expansion, kSized},
        ParseCase{"a width alone is no size", "category=0\npage=0\nscript=gb\nwidth=1200\n", Edition::Base,
                  BrowserState{0, 0, text::Script::Simplified}},
        ParseCase{"a zero height is no size", "category=0\npage=0\nscript=gb\nwidth=1200\nheight=0\n", Edition::Base,
                  BrowserState{0, 0, text::Script::Simplified}},
        ParseCase{"a size that is no number", "category=0\npage=0\nscript=gb\nwidth=wide\nheight=900\n", Edition::Base,
                  std::nullopt},
        ParseCase{"CR LF, any order, a key of a later version", "script=gb\r\nfilter=all\r\npage=5\r\ncategory=0\r\n",
                  Edition::Base, BrowserState{0, 5, text::Script::Simplified}},
        ParseCase{"row 16 is past the base table", BrowserStateBytes(kShown), Edition::Base, std::nullopt},
        ParseCase{"page 4 of a four-page category", "category=16\npage=4\nscript=gb\n", Edition::Expansion, std::nullopt},
        ParseCase{"no script", "category=1\npage=1\n", Edition::Expansion, std::nullopt},
        ParseCase{"a line without =", "category=1\npage 1\nscript=gb\n", Edition::Expansion, std::nullopt},
        ParseCase{"a sign", "category=+1\npage=1\nscript=gb\n", Edition::Expansion, std::nullopt},
        ParseCase{"a negative page", "category=1\npage=-1\nscript=gb\n", Edition::Expansion, std::nullopt},
        ParseCase{"a huge number", "category=99999999999999999999\npage=1\nscript=gb\n", Edition::Expansion, std::nullopt},
        ParseCase{"larger than any state", BrowserStateBytes(kShown) + QByteArray(kMaxBrowserStateBytes, '\n'),
                  Edition::Expansion, std::nullopt}));

TEST(BrowserStateFile, WrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // BrowserStatePath resolves under the program folder, so the state file lands in the temporary
    // directory.
    platform::SetProgramFolder(dir.path());
    const QString path = BrowserStatePath(Edition::Expansion);
    EXPECT_EQ(QFileInfo(path).dir().path(), dir.path());
    EXPECT_NE(path, BrowserStatePath(Edition::Base));
    EXPECT_EQ(ReadBrowserState(path, Edition::Expansion), std::nullopt) << "missing";
    ASSERT_TRUE(WriteBrowserState(path, kShown));
    EXPECT_EQ(ReadBrowserState(path, Edition::Expansion), kShown);

    // A full disk: the earlier state stays whole.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, the
    // write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = old;
    none.rlim_cur = 0;
    // A current limit of 0 makes any write that grows a file fail, standing in for a full disk.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    const auto written = WriteBrowserState(path, BrowserState{});
    // Both limit and signal are restored before the checks, so the reads and test output run
    // normally.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    // The failed write must leave the previous file readable and unchanged.
    EXPECT_EQ(ReadBrowserState(path, Edition::Expansion), kShown);
    // After the failed write, the state file is the only file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()}) << "no leftover";
}

}  // namespace
