/*
 * Drives SettingsTool through the fixture's temporary program folder, fake Wine prefix and
 * recording dialogs, checking how Set.ini is read, saved and reported. Each test gets a new
 * started tool from Tool(), scripts the browse answers by filling dialogs_.folders and
 * dialogs_.files before calling Browse, and then reads back the paths, the manual flag, the row
 * paths and their statuses. Dialog messages are gathered in dialogs_.shown, so a test clears that
 * list before the step whose messages it checks. The cases cover the saved bytes, unwritable and
 * unreadable files, registry mode, case-blind file lookup, attribute indicators and clearing, and
 * which refreshes keep values held in memory.
 */
#include "settool/settings_tool.h"

#include "settool_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <iconv.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using kao::platform::MessageIcon;
using kao::platform::testing::RecordedDialog;

namespace kao::settool {
namespace {

using namespace testing;

// The text in code page 936 by glibc's own tables, independent of the writer's encoder.
QByteArray Gbk(const QString& text)
{
    // The conversion runs through iconv; CP936 needs at most two bytes for a character that UTF-8
    // spends at least one on, so twice the UTF-8 size plus 16 cannot run out.
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = ::iconv_open("CP936", "UTF-8");
    // An empty result when the converter is absent lets the caller's ASSERT_FALSE(isEmpty) name
    // the cause instead of showing a byte mismatch.
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t done = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    // A character CP936 cannot hold fails the whole conversion, which also returns empty.
    if (done == static_cast<size_t>(-1)) return {};
    // outLeft is the unused tail of the buffer; for example, a 48-byte buffer with 10 bytes left
    // keeps 38 bytes.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

// Only the permission bits (07777) are kept, so a result compares directly with 0644; a failed
// stat leaves the zeroed struct and gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

bool SetDosAttrib(const QString& path, const char* value)
{
    // Returns false where the file system refuses user extended attributes, so tests compare
    // against the returned flag instead of assuming support.
    return ::setxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
}

bool HasDosAttrib(const QString& path)
{
    char buffer[16];
    // The value is not needed: getxattr gives its length, or -1 when the attribute is absent, and
    // a value longer than 16 bytes also gives -1.
    return ::getxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", buffer, sizeof buffer) >= 0;
}

QStringList RowPaths(const SettingsTool& tool)
{
    QStringList paths;
    // Rows are taken in index order from 0 to kRowCount - 1, so a whole table can be checked in
    // one assertion.
    for (int i = 0; i < kRowCount; ++i) paths << tool.row(i).path;
    return paths;
}

std::vector<FileStatus> Statuses(const SettingsTool& tool)
{
    std::vector<FileStatus> statuses;
    for (int i = 0; i < kRowCount; ++i) statuses.push_back(tool.row(i).status);
    return statuses;
}

class SettingsToolTest : public SetToolFixture {
protected:
    SettingsTool& Tool()
    {
        // emplace destroys any earlier tool first, so each call gives a new tool that reads
        // Set.ini afresh while the same dialogs_ keep recording.
        tool_.emplace(home(), dialogs_);
        // Start is where a missing Set.ini is reported, so tests that expect no start message must
        // have written the file before this call.
        tool_->Start();
        return *tool_;
    }

    QStringList Messages() const { return dialogs_.MessageTexts(); }

    std::optional<SettingsTool> tool_;
};

TEST_F(SettingsToolTest, SavedFileReadsBackTheSamePathsAndTheManualFlag)
{
    struct Case {
        const char* name;
        QString game, added, editData;  // relative to the files folder; a leading blank stays
        QString gameSaved, addedSaved, editDataSaved;
    };
    const QString f = files_.path();
    // The saved columns show that folders gain one trailing '/', the edit data path gains none,
    // and outer blanks are dropped.
    const Case cases[] = {
        {"plain folders", f + u"/game"_s, f + u"/added/"_s, f + u"/EDATA000.13S"_s, f + u"/game/"_s,
         f + u"/added/"_s, f + u"/EDATA000.13S"_s},
        {"Chinese names go through GBK and back", f + u"/游戏 目录"_s, f + u"/追加/"_s, f + u"/数据/EDATA000.13S"_s,
         f + u"/游戏 目录/"_s, f + u"/追加/"_s, f + u"/数据/EDATA000.13S"_s},
        {"blanks around are dropped", u"  "_s + f + u"/g "_s, u" "_s + f + u"/a/ "_s, u" "_s + f + u"/E.13S  "_s,
         f + u"/g/"_s, f + u"/a/"_s, f + u"/E.13S"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no Set.ini; the start message this causes is discarded by the
        // clear that comes before the second tool.
        QFile::remove(settingsPath());
        dialogs_.shown.clear();
        SettingsTool& tool = Tool();
        tool.SetManual(true);
        // The recording dialogs answer the folder browsers in order: the first entry goes to the
        // game folder, the second to the added one.
        dialogs_.folders = {c.game, c.added};
        dialogs_.files = {c.editData};
        tool.Browse(kBrowseGameFolder);
        tool.Browse(kBrowseAddedFolder);
        tool.Browse(kBrowseEditData);
        ASSERT_TRUE(tool.Save());

        dialogs_.shown.clear();
        // A second tool proves the values come from the file and not from memory.
        SettingsTool& again = Tool();
        again.Refresh();
        EXPECT_EQ(Messages(), QStringList()) << "the file exists and is readable";
        EXPECT_TRUE(again.manual());
        EXPECT_EQ(again.GAMEPATH(), c.gameSaved);
        EXPECT_EQ(again.EDITKAOPATH(), c.addedSaved);
        EXPECT_EQ(again.WJDAT(), c.editDataSaved);
    }
}

TEST_F(SettingsToolTest, SavedFileIsThirteenGbkLinesWithCrLf)
{
    SettingsTool& tool = Tool();
    tool.SetManual(true);
    // A game folder with Chinese characters and no trailing separator checks both the GBK encoding
    // and the appended '/' on the saved line.
    dialogs_.folders = {u"/游戏/V13"_s, u"/add/"_s};
    dialogs_.files = {u"/d/EDATA000.13S"_s};
    tool.Browse(kBrowseGameFolder);
    tool.Browse(kBrowseAddedFolder);
    tool.Browse(kBrowseEditData);
    ASSERT_TRUE(tool.Save());
    EXPECT_EQ(Messages().last(), QString::fromUtf16(kSaved));
    EXPECT_EQ(dialogs_.shown.back().message.icon, MessageIcon::None);
    EXPECT_FALSE(dialogs_.shown.back().message.title.has_value()) << "the tool's own title";

    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString expected = u"[Velmora13]\r\n"
                             u";1为自动读取注册表\r\n"
                             u"\r\n"
                             u"AUTOREADPATH=0\r\n"
                             u";当AUTOREADPATH=0 时下面设置有效\r\n"
                             u";新武将数据库\r\n"
                             u"WJDAT=/d/EDATA000.13S\r\n"
                             u";注：目标最后面，一定要加 \\\r\n"
                             u";例   GAMEPATH=e:\\Velmora13\\\r\n"
                             u";主头像库路径\r\n"
                             u"GAMEPATH=/游戏/V13/\r\n"
                             u";扩屏头像库路径\r\n"
                             u"EDITKAOPATH=/add/\r\n"_s;
    // The expected bytes come from glibc's encoder, so a fault in the tool's own encoder cannot be
    // mirrored in the expectation.
    const QByteArray gbk = Gbk(expected);
    ASSERT_FALSE(gbk.isEmpty()) << "iconv has no CP936";
    EXPECT_EQ(bytes, gbk);
    EXPECT_EQ(bytes.count("\r\n"), 13);
    // Thirteen CR LF pairs and thirteen line feeds in all means every line feed belongs to a CR
    // LF.
    EXPECT_EQ(bytes.count('\n'), 13) << "no bare line feed";

    // Cleared means the registry; the paths are written all the same.
    tool.SetManual(false);
    // Saving again overwrites the file; only the mode digit is expected to change.
    ASSERT_TRUE(tool.Save());
    QFile again(settingsPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray registry = again.readAll();
    EXPECT_TRUE(registry.contains("\r\nAUTOREADPATH=1\r\n"));
    EXPECT_TRUE(registry.contains("\r\nEDITKAOPATH=/add/\r\n"));
}

TEST_F(SettingsToolTest, UnwritableSetIniIsReportedAndNotCalledSaved)
{
    struct Case {
        const char* name;
        std::function<QString()> prepare;  // returns the program folder, or empty to skip
    };
    const Case cases[] = {
        {"Set.ini is a folder",
         [&] {
             // A folder sits where Set.ini should be, so the file cannot be opened for writing.
             QDir().mkpath(files_.path() + u"/folder/Set.ini"_s);
             return files_.path() + u"/folder"_s;
         }},
        {"program folder beneath a file",
         [&] {
             // A plain file stands in the path as a parent, so the program folder cannot exist.
             WriteBytes(files_.path() + u"/plain"_s, "x");
             return files_.path() + u"/plain/home"_s;
         }},
        {"read-only folder",
         [&] {
             const QString folder = files_.path() + u"/locked"_s;
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0555);
             // Whoever may write there anyway (root) cannot see this failure.
             return ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? QString() : folder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.prepare();
        // An empty folder means the case cannot fail here (the read-only folder is writable for
        // root) and is skipped.
        if (folder.isEmpty()) continue;
        dialogs_.shown.clear();
        // The tool is built without Start, so the only recorded dialog comes from Save.
        SettingsTool tool(folder, dialogs_);
        EXPECT_FALSE(tool.Save());
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].message.icon, MessageIcon::Error);
        // The error must name the program folder, so a user can tell which folder to fix.
        EXPECT_TRUE(dialogs_.shown[0].message.text.contains(folder)) << dialogs_.shown[0].message.text.toStdString();
        EXPECT_FALSE(Messages().contains(QString::fromUtf16(kSaved)));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

TEST_F(SettingsToolTest, UnreadableSetIniWarnsForEveryKeyAndTakesManualEmptyPaths)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // nullopt: no Set.ini
        QStringList startMessages;
    };
    // A missing file and an empty one differ only at start: the missing file is reported along
    // with the folder, while the empty one raises nothing.
    const Case cases[] = {
        {"no Set.ini", std::nullopt, {noSettingsMessage()}},
        {"empty Set.ini", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        if (c.file) {
            ASSERT_TRUE(WriteBytes(settingsPath(), *c.file));
        }
        dialogs_.shown.clear();
        SettingsTool& tool = Tool();
        EXPECT_EQ(Messages(), c.startMessages);
        if (!c.startMessages.isEmpty()) {
            EXPECT_EQ(dialogs_.shown[0].message.icon, MessageIcon::Error);
            EXPECT_EQ(dialogs_.shown[0].message.title, std::optional<QString>(QString())) << "an empty title";
        }
        EXPECT_FALSE(tool.manualControlsEnabled());
        EXPECT_EQ(tool.row(1).path, QString()) << "rows stay empty until the first refresh";

        dialogs_.shown.clear();
        tool.Refresh();
        // The warning text is the Set.ini path followed by the unreadable message.
        const QString warning = settingsPath() + QString::fromUtf16(kSettingsUnreadable);
        // The same warning is expected five times, once for each key the refresh looks up.
        EXPECT_EQ(Messages(), QStringList(5, warning));
        for (const RecordedDialog& d : dialogs_.shown) {
            EXPECT_EQ(d.message.icon, MessageIcon::Warning);
            EXPECT_FALSE(d.message.title.has_value());
        }
        // With nothing readable, the tool falls back to manual mode with empty paths.
        EXPECT_TRUE(tool.manual());
        EXPECT_TRUE(tool.manualControlsEnabled());
        // With empty folders, the library rows become bare relative names such as grp/kao_l.v13,
        // row 0 (the edit data) stays empty, and all seven rows are Missing.
        EXPECT_EQ(RowPaths(tool), (QStringList{QString(), u"grp/kao_l.v13"_s, u"grp/kao_m.v13"_s, u"grp/kao_s.v13"_s,
                                               u"grp/edit_kao_l.v13"_s, u"grp/edit_kao_m.v13"_s,
                                               u"grp/edit_kao_s.v13"_s}));
        EXPECT_EQ(Statuses(tool), std::vector<FileStatus>(kRowCount, FileStatus::Missing));
    }
}

// Where the program folder is the tool's own folder, "the editor's folder" is right as it stands.
TEST_F(SettingsToolTest, NoSetIniBesideTheToolItselfNamesNoOtherFolder)
{
    const QString own = QCoreApplication::applicationDirPath();
    // A real Set.ini beside the test program would be read, so no message could be checked.
    if (QFileInfo::exists(own + u"/Set.ini"_s)) GTEST_SKIP() << "a Set.ini lies beside the test program";
    SettingsTool tool(own, dialogs_);
    tool.Start();
    // In the tool's own folder the message is the plain kNoSettingsFile text, without the folder
    // line that noSettingsMessage() adds.
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf16(kNoSettingsFile)});
}

TEST_F(SettingsToolTest, ManualSettingsFindTheGamesFilesWhateverTheirCase)
{
    // Only the three main library files are made, so the added set comes out partly present.
    const QString game = MakeGameFolder(files_.path() + u"/game"_s, kGameFileNames.mid(0, 3));
    // The two added files are given in lower and upper case, both different from the case the game
    // uses.
    const QString added = MakeGameFolder(files_.path() + u"/added"_s, {u"edit_kao_l.v13"_s, u"EDIT_KAO_M.V13"_s});
    const QString editData = files_.path() + u"/EDATA000.13S"_s;
    ASSERT_TRUE(WriteBytes(editData, "x"));
    // Blanks around the game and added folders check that the paths are trimmed on read.
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(u" "_s + game, editData, added + u"  "_s)));

    SettingsTool& tool = Tool();
    tool.Refresh();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(tool.GAMEPATH(), game);
    EXPECT_EQ(tool.EDITKAOPATH(), added);
    // Each row takes the name as it is spelled on disk, so kao_l.v13 resolves to KAO_l.V13; the
    // missing row 6 keeps the tool's own spelling.
    EXPECT_EQ(RowPaths(tool), (QStringList{editData, game + u"grp/KAO_l.V13"_s, game + u"grp/KAO_M.V13"_s,
                                           game + u"grp/KAO_s.V13"_s, added + u"grp/edit_kao_l.v13"_s,
                                           added + u"grp/EDIT_KAO_M.V13"_s, added + u"grp/edit_kao_s.v13"_s}));
    using enum FileStatus;
    EXPECT_EQ(Statuses(tool), (std::vector<FileStatus>{Found, Found, Found, Found, Found, Found, Missing}));
}

TEST_F(SettingsToolTest, AutoReadPathTwoLeavesPathsAndCheckBoxAlone)
{
    const QString game = files_.path() + u"/game/"_s;
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(game, u"/w/EDATA000.13S"_s, game)));
    SettingsTool& tool = Tool();
    tool.Refresh();
    ASSERT_EQ(tool.GAMEPATH(), game);

    // Only the file changes: the number 2 and other paths.
    ASSERT_TRUE(WriteBytes(settingsPath(), "[Velmora13]\r\nAUTOREADPATH=2\r\nGAMEPATH=/other/\r\nWJDAT=/other\r\n"));
    // KAO_M.V13 appears only after the first refresh, so row 2 turning Found shows that the rows
    // were checked again.
    MakeGameFolder(files_.path() + u"/game"_s, {u"KAO_M.V13"_s});
    tool.Refresh();
    EXPECT_TRUE(tool.manual());
    EXPECT_TRUE(tool.manualControlsEnabled());
    EXPECT_EQ(tool.GAMEPATH(), game);
    EXPECT_EQ(tool.EDITKAOPATH(), game);
    EXPECT_EQ(tool.WJDAT(), u"/w/EDATA000.13S"_s);
    EXPECT_EQ(tool.row(2).status, FileStatus::Found) << "the rows are checked again";
    EXPECT_TRUE(tool.rereadFlag());

    // From a fresh start the flag stays cleared and the controls disabled.
    SettingsTool& fresh = Tool();
    fresh.Refresh();
    EXPECT_FALSE(fresh.manual());
    EXPECT_FALSE(fresh.manualControlsEnabled());
    EXPECT_EQ(fresh.GAMEPATH(), QString());
}

TEST_F(SettingsToolTest, BrowsedEditDataSurvivesOneRefreshThenTheFileIsReadAgain)
{
    // The saved edit data file does not exist, which makes row 0 Missing until a real file is
    // browsed.
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(u"/g/"_s, u"/saved/EDATA000.13S"_s, u"/a/"_s)));
    const QString chosen = files_.path() + u"/EDATA000.13S"_s;
    ASSERT_TRUE(WriteBytes(chosen, "x"));
    SettingsTool& tool = Tool();
    tool.Refresh();
    EXPECT_EQ(tool.row(0).status, FileStatus::Missing);

    // Blanks around the chosen name are trimmed before the name is stored.
    dialogs_.files = {u"  "_s + chosen + u" "_s};
    tool.Browse(kBrowseEditData);
    ASSERT_EQ(dialogs_.shown.back().kind, RecordedDialog::Kind::OpenFile);
    EXPECT_EQ(dialogs_.shown.back().filter, u"EDATA000.13S (EDATA000.13S)"_s);
    EXPECT_EQ(tool.WJDAT(), chosen);
    EXPECT_EQ(tool.row(0).path, chosen);
    EXPECT_EQ(tool.row(0).status, FileStatus::Found) << "row 0 is checked at once";
    EXPECT_FALSE(tool.rereadFlag()) << "no refresh follows";

    // The first refresh after the browse keeps the chosen file; the second reads the file's value
    // again.
    tool.Refresh();
    EXPECT_EQ(tool.WJDAT(), chosen);
    tool.Refresh();
    EXPECT_EQ(tool.WJDAT(), u"/saved/EDATA000.13S"_s);
    EXPECT_EQ(tool.row(0).status, FileStatus::Missing);

    // A cancelled dialog changes nothing, but the next refresh still keeps what is in memory.
    tool.Browse(kBrowseEditData);
    EXPECT_EQ(tool.WJDAT(), u"/saved/EDATA000.13S"_s);
    // A cancelled browse does not set rereadFlag.
    EXPECT_FALSE(tool.rereadFlag());
}

TEST_F(SettingsToolTest, BrowsedFolderEndsWithOneSeparatorAndIsKeptByItsRefresh)
{
    struct Case {
        const char* name;
        int button;
        QString chosen;
        QString game, added;
    };
    // Each case starts from the same Set.ini, so the folder that is not browsed keeps its saved
    // value (/g/ or /a/).
    const Case cases[] = {
        {"game folder without separator gets one", kBrowseGameFolder, u"/games/V13"_s, u"/games/V13/"_s, u"/a/"_s},
        {"added folder with one gets no second", kBrowseAddedFolder, u"/games/add/"_s, u"/g/"_s, u"/games/add/"_s},
        {"blanks around are trimmed first", kBrowseGameFolder, u" /games/V13/ "_s, u"/games/V13/"_s, u"/a/"_s},
        {"the root stays the root", kBrowseAddedFolder, u"/"_s, u"/g/"_s, u"/"_s},
    };
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(u"/g/"_s, u"/w"_s, u"/a/"_s)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tool per case keeps one case's browse from carrying into the next.
        SettingsTool& tool = Tool();
        tool.Refresh();
        dialogs_.shown.clear();
        dialogs_.folders = {c.chosen};
        // A successful folder browse is followed by a refresh, which forms the rows from the new
        // folder and sets rereadFlag.
        tool.Browse(c.button);
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].title, u"请选择一个目录."_s);
        EXPECT_EQ(tool.GAMEPATH(), c.game);
        EXPECT_EQ(tool.EDITKAOPATH(), c.added);
        EXPECT_EQ(tool.row(1).path, c.game + u"grp/kao_l.v13"_s) << "the refresh formed the rows";
        EXPECT_EQ(tool.row(4).path, c.added + u"grp/edit_kao_l.v13"_s);
        EXPECT_TRUE(tool.rereadFlag());
    }

    SettingsTool& tool = Tool();
    tool.Refresh();
    tool.Browse(kBrowseGameFolder);  // cancelled
    EXPECT_EQ(tool.GAMEPATH(), u"/g/"_s);
    EXPECT_FALSE(tool.rereadFlag()) << "a cancelled browser leaves the flag clear";
}

TEST_F(SettingsToolTest, RegistryModeTakesTheBaseGamesFolderForBothLibraries)
{
    // MakeGameFolder's result must equal the registry's folder once the blanks inside its
    // InstallInfo value are trimmed.
    const QString game = MakeGameFolder(prefix_.driveC() + u"/Games/V13"_s);
    // The expansion's folder exists too; the tool must still take the base game's folder.
    MakeGameFolder(prefix_.driveC() + u"/Games/V13 PK"_s);
    ASSERT_EQ(game, registryGame());
    // Mode 1 carries a GAMEPATH that must be ignored in favour of the registry.
    ASSERT_TRUE(WriteBytes(settingsPath(), ModeSettings(1) + "GAMEPATH=/elsewhere/\r\n"));

    SettingsTool& tool = Tool();
    tool.Refresh();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_FALSE(tool.manual());
    EXPECT_FALSE(tool.manualControlsEnabled());
    EXPECT_EQ(tool.GAMEPATH(), game);
    EXPECT_EQ(tool.EDITKAOPATH(), game);
    EXPECT_EQ(tool.winePrefix(), prefix_.root());
    // The edit data path is built under the personal folder that the registry gives.
    EXPECT_EQ(tool.WJDAT(), documents() + u"/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s);
    EXPECT_EQ(tool.row(1).path, game + u"grp/KAO_l.V13"_s);
    EXPECT_EQ(tool.row(5).path, game + u"grp/EDIT_KAO_M.v13"_s);
    using enum FileStatus;
    // Row 0 is Missing because no edit data file was made under the documents folder.
    EXPECT_EQ(Statuses(tool), (std::vector<FileStatus>{Missing, Found, Found, Found, Found, Found, Found}));
}

TEST_F(SettingsToolTest, FolderButtonsSetTheAddedLibraryAndTheirRefreshKeepsIt)
{
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(u"/g/"_s, u"/w"_s, u"/a/"_s)));
    SettingsTool& tool = Tool();
    tool.Refresh();

    // The documents-based folder ends with '/', so the row names append directly.
    tool.UseDocumentsFolder();
    EXPECT_EQ(tool.EDITKAOPATH(), documents() + u"/Zemtra/Velmora13/"_s);
    EXPECT_EQ(tool.row(6).path, documents() + u"/Zemtra/Velmora13/grp/edit_kao_s.v13"_s);
    EXPECT_EQ(tool.GAMEPATH(), u"/g/"_s);

    tool.UseGameFolder();
    // The game-folder button takes the registry's folder, not the GAMEPATH in memory.
    EXPECT_EQ(tool.EDITKAOPATH(), registryGame());
    EXPECT_EQ(tool.GAMEPATH(), u"/g/"_s) << "only the added library moves";
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SettingsToolTest, RowWithMissingFileKeepsThePreviousIndicators)
{
    const QString game = MakeGameFolder(files_.path() + u"/game"_s, {u"KAO_M.V13"_s});
    const QString file = game + u"grp/KAO_M.V13"_s;
    // Mode 0444 clears the write bits, which the row shows as read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    // The returned flag records whether the file system kept the attribute, and the expected
    // indicators follow it.
    const bool xattrs = SetDosAttrib(file, "0x26");
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(game, QString(), game)));

    SettingsTool& tool = Tool();
    tool.Refresh();
    ASSERT_EQ(tool.row(2).status, FileStatus::Found);
    EXPECT_TRUE(tool.row(2).indicators.readOnly);
    EXPECT_EQ(tool.row(2).indicators.system, xattrs);
    EXPECT_EQ(tool.row(2).indicators.hidden, xattrs);
    EXPECT_FALSE(tool.row(1).indicators.readOnly);

    // Once the file is gone, the refresh marks the row Missing but keeps the indicators it had
    // before.
    ASSERT_TRUE(QFile::remove(file));
    tool.Refresh();
    EXPECT_EQ(tool.row(2).status, FileStatus::Missing);
    EXPECT_TRUE(tool.row(2).indicators.readOnly);
    EXPECT_EQ(tool.row(2).indicators.system, xattrs);
    EXPECT_EQ(tool.row(2).indicators.hidden, xattrs);
}

TEST_F(SettingsToolTest, ClearingAttributesTouchesOnlyTheRowsFilesThatExist)
{
    // other.v13 belongs to no row, so it shows whether clearing reaches beyond the rows.
    const QString game = MakeGameFolder(files_.path() + u"/game"_s, {u"KAO_l.V13"_s, u"other.v13"_s});
    const QString editData = files_.path() + u"/EDATA000.13S"_s;
    ASSERT_TRUE(WriteBytes(editData, "x"));
    const QString row1 = game + u"grp/KAO_l.V13"_s;
    const QString other = game + u"grp/other.v13"_s;
    bool xattrs = true;
    for (const QString& file : {row1, other, editData}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        xattrs = SetDosAttrib(file, "0x27") && xattrs;  // read-only, hidden, system, archive
    }
    ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(game, editData, game)));

    SettingsTool& tool = Tool();
    tool.Refresh();
    ASSERT_TRUE(tool.row(1).indicators.readOnly);
    // Clearing is followed by a refresh, which is why the indicators are checked below without a
    // call to Refresh.
    tool.ClearAttributes();

    for (const QString& file : {row1, editData}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(ModeOf(file), mode_t(0644)) << "the owner's write bit, nothing else";
        EXPECT_FALSE(HasDosAttrib(file));
    }
    EXPECT_EQ(ModeOf(other), mode_t(0444)) << "not a row's file";
    EXPECT_EQ(HasDosAttrib(other), xattrs);
    EXPECT_FALSE(QFileInfo::exists(game + u"grp/kao_m.v13"_s)) << "missing files are not made";
    // Exactly two files remain in grp, so clearing created none of the missing rows.
    EXPECT_EQ(QDir(game + u"grp"_s).entryList(QDir::Files).size(), 2);

    // The refresh that follows shows the cleared attributes.
    for (int i : {0, 1}) {
        EXPECT_FALSE(tool.row(i).indicators.readOnly);
        EXPECT_FALSE(tool.row(i).indicators.hidden);
        EXPECT_FALSE(tool.row(i).indicators.system);
    }
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SettingsToolTest, ManualCheckBoxSwitchesTheManualControls)
{
    SettingsTool& tool = Tool();
    EXPECT_FALSE(tool.manualControlsEnabled()) << "disabled at start";
    tool.SetManual(true);
    EXPECT_TRUE(tool.manualControlsEnabled());
    // Only true and false passed to SetManual change the controls here.
    tool.ED(7);
    EXPECT_TRUE(tool.manualControlsEnabled()) << "other numbers change nothing";
    tool.SetManual(false);
    EXPECT_FALSE(tool.manualControlsEnabled());
}

}  // namespace
}  // namespace kao::settool
