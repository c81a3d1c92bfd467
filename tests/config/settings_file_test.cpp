/*
 * Checks how one value is read out of Set.ini. ReadSetting is run on GBK and UTF-8 files with LF
 * or CR LF line ends, and the table pins down its matching rules, quirks included, plus the single
 * warning an unreadable file gives. SettingNumber's reading of a leading number and PathModeOf's
 * mapping of it are checked next. SettingsFilePath's choice among file names that differ only in
 * letter case comes last. Each table case runs against a fresh file in its own temporary folder.
 */
#include "config/settings_file.h"
#include "config/settings_file_name.h"
#include "platform/ansi_text.h"
#include "byte_files.h"
#include "testing_dialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace kao::config;
using kao::platform::MessageButtons;
using kao::platform::MessageIcon;
using kao::platform::testing::RecordingDialogs;
using kao::testing::WriteBytes;

namespace {

// Encodes with the program's own ANSI text encoding, so a case holds the bytes the tool itself
// would write.
QByteArray Gbk(const QString& text) { return kao::platform::EncodeAnsiText(text); }

// messages is how many dialogs the read may show: 0 for a file that opens, 1 for one that cannot
// be read.
struct ReadCase {
    const char* name;
    QByteArray file;
    QString key;
    QString expected;
    int messages;
};

// Discovered test names show the case, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadSettingTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadSettingTest, Reads)
{
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + u"/Set.ini"_s;
    ASSERT_TRUE(WriteBytes(path, c.file));
    RecordingDialogs dialogs;
    EXPECT_EQ(ReadSetting(path, c.key, dialogs), c.expected);
    EXPECT_EQ(dialogs.shown.size(), size_t(c.messages));
}

// Several comment lines start with ';' and name AUTOREADPATH or GAMEPATH inside their text, and
// values hold non-ASCII path parts, so the GBK bytes must decode correctly for GAMEPATH to match.
const QByteArray kWrittenByTheTool = Gbk(
    u"[Velmora13]\r\n;1为自动读取注册表\r\n\r\nAUTOREADPATH=0\r\n;当AUTOREADPATH=0 时下面设置有效\r\n"
    ";新武将数据库\r\nWJDAT=D:\\文档\\EDATA000.13S\r\n;注：目标最后面，一定要加 \\\r\n"
    ";例   GAMEPATH=e:\\Velmora13\\\r\n;主头像库路径\r\nGAMEPATH=e:\\游戏\\Velmora13\\\r\n"
    ";扩屏头像库路径\r\nEDITKAOPATH=e:\\备份\\\r\n"_s);

// The file's first line is never searched. A later line matches when it begins with the trimmed
// key in any letter case; the one character after the key is skipped, whatever it is, and the rest
// up to the line end is the value, blanks kept. So AUTOREADPATH =1 and AUTOREADPATHX=1 both give
// =1. The first match wins, a file of only its first line reads empty with no warning, and an
// empty or over-long file warns once.
INSTANTIATE_TEST_SUITE_P(
    Quirks, ReadSettingTest,
    testing::Values(
        ReadCase{"gbk_file_as_the_tool_writes_it", kWrittenByTheTool, u"GAMEPATH"_s, u"e:\\游戏\\Velmora13\\"_s, 0},
        ReadCase{"comment_naming_the_key_never_matches", kWrittenByTheTool, u"AUTOREADPATH"_s, u"0"_s, 0},
        ReadCase{"utf8_file", u"[V]\nWJDAT=/home/玩家/EDATA000.13S\n"_s.toUtf8(), u"WJDAT"_s,
                 u"/home/玩家/EDATA000.13S"_s, 0},
        ReadCase{"lf_line_ends", "[V]\nGAMEPATH=/g/\nWJDAT=/w\n", u"GAMEPATH"_s, u"/g/"_s, 0},
        ReadCase{"cr_lf_line_ends", "[V]\r\nGAMEPATH=/g/\r\n", u"GAMEPATH"_s, u"/g/"_s, 0},
        ReadCase{"last_line_without_line_end", "[V]\r\nGAMEPATH=/g/", u"GAMEPATH"_s, u"/g/"_s, 0},
        ReadCase{"key_in_lower_case_matches", "[V]\r\nautoreadpath=1\r\n", u"AUTOREADPATH"_s, u"1"_s, 0},
        ReadCase{"prefix_match_reaches_a_longer_key", "[V]\r\nAUTOREADPATHX=1\r\n", u"AUTOREADPATH"_s, u"=1"_s, 0},
        ReadCase{"blank_after_equals_is_kept", "[V]\r\nAUTOREADPATH= 1\r\n", u"AUTOREADPATH"_s, u" 1"_s, 0},
        ReadCase{"blank_before_equals_is_the_skipped_character", "[V]\r\nAUTOREADPATH =1\r\n", u"AUTOREADPATH"_s,
                 u"=1"_s, 0},
        ReadCase{"trailing_blanks_are_kept", "[V]\r\nGAMEPATH=/g/  \r\n", u"GAMEPATH"_s, u"/g/  "_s, 0},
        ReadCase{"blanks_around_the_key_do_not_count", "[V]\r\nGAMEPATH=/g/\r\n", u"  GAMEPATH "_s, u"/g/"_s, 0},
        ReadCase{"first_matching_line_wins", "[V]\r\nGAMEPATH=/a/\r\nGAMEPATH=/b/\r\n", u"GAMEPATH"_s, u"/a/"_s, 0},
        ReadCase{"line_that_is_only_the_key", "[V]\r\nGAMEPATH\r\n", u"GAMEPATH"_s, QString(), 0},
        ReadCase{"key_on_line_1_is_never_found", "GAMEPATH=/g/\r\nWJDAT=/w\r\n", u"GAMEPATH"_s, QString(), 0},
        ReadCase{"only_line_1_gives_empty_without_message", "[Velmora13]", u"GAMEPATH"_s, QString(), 0},
        ReadCase{"missing_key_gives_empty", "[V]\r\nWJDAT=/w\r\n", u"GAMEPATH"_s, QString(), 0},
        ReadCase{"empty_file_is_unreadable", "", u"GAMEPATH"_s, QString(), 1},
        ReadCase{"file_over_the_limit_is_unreadable", QByteArray(kMaxSettingsFileBytes + 1, '\n'), u"GAMEPATH"_s,
                 QString(), 1}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A missing file yields an empty value and exactly one warning. The text is the fixed warning
// prefix followed by the path exactly as it was passed.
TEST(ReadSettingMessageTest, UnreadableFileWarnsWithThePathAsPassed)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + u"/Set.ini"_s;
    RecordingDialogs dialogs;
    EXPECT_EQ(ReadSetting(missing, SettingKey::GamePath, dialogs), QString());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const auto& message = dialogs.shown[0].message;
    EXPECT_EQ(message.icon, MessageIcon::Warning);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_EQ(message.title, std::nullopt) << "no title of its own";
    EXPECT_EQ(message.text, u"无法加载配置文件！"_s + missing);
}

TEST(ReadSettingMessageTest, PathIsTrimmedForOpeningOnly)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/Set.ini"_s;
    ASSERT_TRUE(WriteBytes(path, "[V]\r\nWJDAT=/w\r\n"));
    RecordingDialogs dialogs;
    // Blanks around the path are dropped before opening, so the read succeeds and nothing is
    // shown.
    EXPECT_EQ(ReadSetting(u"  "_s + path + u" "_s, u"WJDAT"_s, dialogs), u"/w"_s);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Blanks anywhere are skipped, so 1 0 is 10. Sign, fraction and exponent count, anything after the
// number is ignored, and text with no number, such as =1 or a sign alone, gives 0.
TEST(SettingNumberTest, LeadingNumericPart)
{
    struct Case {
        const char* name;
        QString text;
        double value;
    };
    const Case cases[] = {
        {"digit", u"1"_s, 1},
        {"blank before the digit", u" 1"_s, 1},
        {"blanks inside the number", u"1 0"_s, 10},
        {"empty", QString(), 0},
        {"equals sign first", u"=1"_s, 0},
        {"letters after the number", u"2abc"_s, 2},
        {"decimal", u"1.0"_s, 1},
        {"fraction", u"0.5"_s, 0.5},
        {"negative", u"-1"_s, -1},
        {"exponent", u"1e1"_s, 10},
        {"dangling exponent mark", u"1e"_s, 1},
        {"sign alone", u"-"_s, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingNumber(c.text), c.value) << c.name;

    // Only exactly 1 is registry and exactly 0, which empty text also gives, is manual; any other
    // value, 0.5 included, is Unset.
    EXPECT_EQ(PathModeOf(SettingNumber(u"1"_s)), PathMode::Registry);
    EXPECT_EQ(PathModeOf(SettingNumber(QString())), PathMode::Manual);
    EXPECT_EQ(PathModeOf(SettingNumber(u"2"_s)), PathMode::Unset);
    EXPECT_EQ(PathModeOf(SettingNumber(u"0.5"_s)), PathMode::Unset);
}

TEST(SettingsFileNameTest, FindsAnyLetterCasePreferringSetIni)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    EXPECT_EQ(SettingsFilePath(folder), folder + u"/Set.ini"_s) << "none yet: the name to write";

    ASSERT_TRUE(WriteBytes(folder + u"/SET.INI"_s, "[V]"));
    // Where names ignore letter case (Windows) every spelling is that one file.
    if (QFileInfo::exists(folder + u"/set.ini"_s)) {
        EXPECT_TRUE(QFileInfo::exists(SettingsFilePath(folder)));
        return;
    }
    EXPECT_EQ(SettingsFilePath(folder), folder + u"/SET.INI"_s) << "the tool's own spelling is found";

    // Now two files differ only in letter case, which a case-sensitive file system allows.
    ASSERT_TRUE(WriteBytes(folder + u"/Set.ini"_s, "[V]"));
    EXPECT_EQ(SettingsFilePath(folder), folder + u"/Set.ini"_s) << "the exact name first";
}

}  // namespace
