/*
 * Checks how string values are read from Wine's text hive. RegStringFromHive parses hive bytes
 * passed to it, while ReadRegString reads the user.reg written into a FakeWinePrefix without being
 * given the prefix. MapWindowsPath turns drive-letter paths into host paths under the prefix, and
 * GetMyDocumentsPath combines these lookups with fallbacks. The shared kHive carries one value for
 * each parameterised case, and its Volatile Environment key supplies the variables that str(2) and
 * hex(2) values expand from. Tests that use a prefix write or copy user.reg into it first, and
 * some change WINEPREFIX and USER.
 */
#include "platform/personal_folder.h"
#include "platform/registry.h"
#include "testing_wine_prefix.h"
#include "platform/wine_prefix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using kao::platform::FindRegValue;
using kao::platform::Hive;
using kao::platform::ReadRegString;
using kao::platform::RegStringFromHive;
using kao::platform::testing::FakeWinePrefix;
using kao::platform::testing::UserRegHeader;

namespace {

// A hive with one key per kind of value Wine writes, and the environment str(2) values expand from.
const QByteArray kHive = UserRegHeader() + QByteArrayLiteral(
    "[Software\\\\Zemtra\\\\Velmora13\\\\Install] 1797112549\n"
    "#time=1dd8a838cccca6c\n"
    "\"InstallInfo\"=\"C:\\\\Games\\\\V13\\\\\"\n"
    "\n"
    "[Software\\\\Test] 1797112549\n"
    "@=\"default\"\n"
    "\"Plain\"=\"a \\\"quoted\\\" word\"\n"
    "\"Unicode\"=\"D:\\\\\\x6e38\\x620f\\\\\"\n"
    "\"Octal\"=\"a\\tb\\101\"\n"
    "\"Expand\"=str(2):\"%USERPROFILE%\\\\Documents\"\n"
    "\"ExpandUnknown\"=str(2):\"%NOSUCH%\\\\x %\"\n"
    "\"ExpandLowerCase\"=str(2):\"%userprofile%\"\n"
    "\"HexString\"=hex(1):43,00,3a,00,5c,00,47,00,61,00,6d,00,65,00,73,00,5c,00,\\\n"
    "  00,00\n"
    "\"HexExpand\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,\\\n"
    "  4c,00,45,00,25,00,00,00\n"
    "\"OneNul\"=hex(1):00,00\n"
    "\"Empty\"=\"\"\n"
    "\"EmbeddedNul\"=str(7):\"first\\0second\\0\"\n"
    "\"Dword\"=dword:00000001\n"
    "\"Binary\"=hex:41,00,42,00\n"
    "\"Unterminated\"=\"no closing quote\n"
    "\"BadHex\"=hex(1):4g,00\n"
    "\"AfterHex\"=\"still in the key\"\n"
    "\n"
    "[Volatile Environment] 1797112549\n"
    "\"USERPROFILE\"=\"C:\\\\users\\\\kao\"\n");

// One lookup in kHive. The name becomes the gtest name. An empty expected means the read must give
// an empty QString, whether the value is missing, is not a string, or is malformed.
struct ValueCase {
    const char* name;
    QString key;
    QString value;
    QString expected;
};

// Discovered test names show the case, not its bytes.
void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each case reads the same constant kHive and keeps no state, so the cases do not depend on one
// another.
class RegStringFromHiveTest : public testing::TestWithParam<ValueCase> {};

TEST_P(RegStringFromHiveTest, Reads)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(RegStringFromHive(kHive, c.key, c.value), c.expected);
}

// Most cases use this key. It is written with single backslashes, as a caller passes it, while the
// hive text doubles them.
const QString kTest = u"Software\\Test"_s;

// The lambda at the end turns each case's name into its test name, so names must be unique
// identifiers. Traced expectations: in Octal, \t becomes a tab and \101 becomes A. ExpandUnknown
// keeps %NOSUCH% and the lone % as written. EmbeddedNul stops at its first \0, giving only first.
// AfterHex shows that a malformed value does not end the reading of its key. An empty QString()
// key path finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, RegStringFromHiveTest,
    testing::Values(
        ValueCase{"plain_string_with_escaped_backslashes", u"Software\\Zemtra\\Velmora13\\Install"_s,
                  u"InstallInfo"_s, u"C:\\Games\\V13\\"_s},
        ValueCase{"key_and_value_names_ignore_case", u"software\\ZEMTRA\\velmora13\\install"_s,
                  u"installinfo"_s, u"C:\\Games\\V13\\"_s},
        ValueCase{"leading_and_trailing_backslashes_of_the_key_path", u"\\Software\\Test\\"_s, u"Plain"_s,
                  u"a \"quoted\" word"_s},
        ValueCase{"default_value_by_empty_name", kTest, QString(), u"default"_s},
        ValueCase{"hex_escapes_are_utf16_code_units", kTest, u"Unicode"_s, u"D:\\游戏\\"_s},
        ValueCase{"c_and_octal_escapes", kTest, u"Octal"_s, u"a\tbA"_s},
        ValueCase{"str2_expands_from_volatile_environment", kTest, u"Expand"_s, u"C:\\users\\kao\\Documents"_s},
        ValueCase{"str2_leaves_unknown_names_and_lone_percent", kTest, u"ExpandUnknown"_s, u"%NOSUCH%\\x %"_s},
        ValueCase{"str2_variable_names_ignore_case", kTest, u"ExpandLowerCase"_s, u"C:\\users\\kao"_s},
        ValueCase{"hex1_utf16le_with_line_continuation", kTest, u"HexString"_s, u"C:\\Games\\"_s},
        ValueCase{"hex2_is_expanded_too", kTest, u"HexExpand"_s, u"C:\\users\\kao"_s},
        ValueCase{"one_nul_character_is_empty", kTest, u"OneNul"_s, QString()},
        ValueCase{"empty_string", kTest, u"Empty"_s, QString()},
        ValueCase{"cut_at_the_first_nul", kTest, u"EmbeddedNul"_s, u"first"_s},
        ValueCase{"dword_is_not_a_string", kTest, u"Dword"_s, QString()},
        ValueCase{"binary_is_not_a_string", kTest, u"Binary"_s, QString()},
        ValueCase{"unterminated_string_is_missing", kTest, u"Unterminated"_s, QString()},
        ValueCase{"malformed_hex_is_missing", kTest, u"BadHex"_s, QString()},
        ValueCase{"values_after_a_malformed_one_still_read", kTest, u"AfterHex"_s, u"still in the key"_s},
        ValueCase{"missing_value", kTest, u"Nothing"_s, QString()},
        ValueCase{"missing_key", u"Software\\Nothing"_s, u"Plain"_s, QString()},
        ValueCase{"value_of_another_key_is_not_found", u"Software\\Zemtra\\Velmora13\\Install"_s, u"Plain"_s,
                  QString()},
        ValueCase{"empty_key_path", QString(), u"InstallInfo"_s, QString()}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Every newline becomes CRLF, including the one after a hex continuation backslash. The continued
// hex value and the string with escaped quotes must still read as they do with LF.
TEST(RegistryTest, CrLfHiveReadsLikeLf)
{
    QByteArray crlf = kHive;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(RegStringFromHive(crlf, kTest, u"HexString"_s), u"C:\\Games\\"_s);
    EXPECT_EQ(RegStringFromHive(crlf, kTest, u"Plain"_s), u"a \"quoted\" word"_s);
}

// No prefix is passed to ReadRegString, yet it must find the hive that writeUserReg put into this
// prefix.
TEST(RegistryTest, ReadsTheHiveOfWinePrefix)
{
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(prefix.writeUserReg(kHive));
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, u"Software\\Zemtra\\Velmora13\\Install"_s, u"InstallInfo"_s),
              u"C:\\Games\\V13\\"_s);
}

// Three ways to get an empty result: no user.reg yet, a user.reg one byte over kMaxHiveBytes, and
// WINEPREFIX pointing at a folder that was never made.
TEST(RegistryTest, MissingPrefixOrOversizedHiveGiveEmpty)
{
    const QString key = u"Software\\Zemtra\\Velmora13\\Install"_s;
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, key, u"InstallInfo"_s), QString()) << "no user.reg";

    // A hive over the limit is not read at all (a sparse file: nothing is really written).
    ASSERT_TRUE(prefix.writeUserReg(kHive));
    QFile hive(prefix.root() + u"/user.reg"_s);
    // Growing the valid hive to kMaxHiveBytes + 1 bytes makes the size alone the reason it is
    // refused, since its content would otherwise read.
    ASSERT_TRUE(hive.resize(kao::platform::kMaxHiveBytes + 1));
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, key, u"InstallInfo"_s), QString());

    // The folder named here does not exist under the prefix root.
    qputenv("WINEPREFIX", QFile::encodeName(prefix.root() + u"/nowhere"_s));
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, key, u"InstallInfo"_s), QString());
}

// BIG holds 40000 characters, so %BIG%%BIG% would expand to 80000. The expected result shows the
// expansion is refused as a whole: the raw text comes back, not a partial expansion.
TEST(RegistryTest, ExpansionThatWouldExplodeStaysUnexpanded)
{
    const QByteArray big(40000, 'x');
    // This hive has no UserRegHeader and bare key lines without timestamps, and it is still
    // parsed.
    const QByteArray hive = "[Volatile Environment]\n\"BIG\"=\"" + big + "\"\n[K]\n\"V\"=str(2):\"%BIG%%BIG%\"\n";
    EXPECT_EQ(RegStringFromHive(hive, u"K"_s, u"V"_s), u"%BIG%%BIG%"_s);
}

// One drive-C path to map. The expected host path is prefix.driveC() followed by
// expectedUnderDriveC.
struct MapCase {
    const char* name;
    QString windowsPath;
    QString expectedUnderDriveC;  // relative to drive_c; empty: not mapped
};

TEST(WinePrefixTest, MapsDriveLettersThroughDosdevices)
{
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    const MapCase cases[] = {
        {"folder keeps its trailing separator", u"C:\\Games\\X\\"_s, u"/Games/X/"_s},
        {"file without trailing separator", u"C:\\Games\\X\\a.txt"_s, u"/Games/X/a.txt"_s},
        {"lower-case drive letter", u"c:\\games"_s, u"/games"_s},
        {"forward slashes", u"C:/Games/X/"_s, u"/Games/X/"_s},
        {"drive root", u"C:\\"_s, u"/"_s},
        {"bare drive", u"C:"_s, QString()},
    };
    // Every case here must map. The bare drive C: has an empty suffix, so it gives driveC()
    // itself, with no trailing separator.
    for (const MapCase& c : cases) {
        const auto mapped = kao::platform::MapWindowsPath(c.windowsPath, prefix.root());
        ASSERT_TRUE(mapped.has_value()) << c.name;
        EXPECT_EQ(*mapped, prefix.driveC() + c.expectedUnderDriveC) << c.name;
    }
    EXPECT_EQ(kao::platform::MapWindowsPath(u"Z:\\tmp\\"_s, prefix.root()), std::optional(u"/tmp/"_s));
    // A drive with no link, a relative path and a path that is already a host path each give
    // nullopt rather than a guessed path.
    EXPECT_EQ(kao::platform::MapWindowsPath(u"D:\\x"_s, prefix.root()), std::nullopt) << "no link for D:";
    EXPECT_EQ(kao::platform::MapWindowsPath(u"grp\\KAO_l.V13"_s, prefix.root()), std::nullopt);
    EXPECT_EQ(kao::platform::MapWindowsPath(u"/games/x/"_s, prefix.root()), std::nullopt);
}

// Each step rewrites user.reg so that only the intended source can answer. The steps are: Shell
// Folders, then User Shell Folders with expansion, then the users folder under drive_c, then Qt's
// Documents location.
TEST(PersonalFolderTest, ShellFolderThenUserShellFolderThenDriveCThenXdg)
{
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    // The shared start of both Explorer key sections. Each step appends the rest of the key name
    // and its closing bracket.
    const QByteArray explorer = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\";

    ASSERT_TRUE(prefix.writeUserReg(UserRegHeader() + explorer + "Shell Folders]\n\"Personal\"=\"C:\\\\My Docs\\\\\"\n"));
    // The stored value ends with a backslash, but the mapped result has no trailing separator.
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(), prefix.driveC() + u"/My Docs"_s);

    // Only User Shell Folders holds Personal here, as a str(2) value expanded from this hive's own
    // Volatile Environment.
    ASSERT_TRUE(prefix.writeUserReg(UserRegHeader() + explorer +
                                    "User Shell Folders]\n\"Personal\"=str(2):\"%USERPROFILE%\\\\Docs\"\n"
                                    "[Volatile Environment]\n\"USERPROFILE\"=\"C:\\\\users\\\\kao\"\n"));
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(), prefix.driveC() + u"/users/kao/Docs"_s);

    // An unexpandable value or a drive without a link says nothing: the fallbacks follow.
    ASSERT_TRUE(prefix.writeUserReg(UserRegHeader() + explorer +
                                    "User Shell Folders]\n\"Personal\"=str(2):\"%USERPROFILE%\\\\Docs\"\n" +
                                    explorer + "Shell Folders]\n\"Personal\"=\"Q:\\\\Docs\"\n"));
    // USER chooses which folder under drive_c/users the fallback looks at. The old value is saved
    // here and put back at the end.
    const QByteArray savedUser = qgetenv("USER");
    qputenv("USER", "kao");
    const QString documents = prefix.makeFolder(u"users/kao/Documents"_s);
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(), documents);

    // With that folder removed, the last fallback is Qt's writable Documents location.
    QDir(documents).removeRecursively();
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    qputenv("USER", savedUser);
}

// The hive a real Wine wrote: the installer's value of both editions and the personal folder.
TEST(SampleHiveTest, InstallInfoAndPersonalFolder)
{
    // KAO_TEST_DATA_DIR is defined by the build. copyUserReg puts the sample into the prefix as
    // its user.reg.
    const QString sample = QStringLiteral(KAO_TEST_DATA_DIR) + u"/wine-user.reg"_s;
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(prefix.copyUserReg(sample));

    // Two Install keys whose names differ only by a suffix must each give their own folder.
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, u"Software\\Zemtra\\Velmora13\\Install"_s, u"InstallInfo"_s),
              u"C:\\Program Files (x86)\\Zemtra\\Velmora13\\"_s);
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, u"Software\\Zemtra\\Velmora13pk\\Install"_s, u"InstallInfo"_s),
              u"C:\\Program Files (x86)\\Zemtra\\Velmora13 PK\\"_s);
    const QString userShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"_s;
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, userShellFolders, u"Personal"_s), u"C:\\users\\root\\Documents"_s);
    EXPECT_EQ(ReadRegString(Hive::CurrentUser, userShellFolders, u"Fonts"_s), u"C:\\windows\\Fonts"_s);
    // The sample's Personal value maps through drive_c to users/root/Documents.
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(), prefix.driveC() + u"/users/root/Documents"_s);
}

}  // namespace
