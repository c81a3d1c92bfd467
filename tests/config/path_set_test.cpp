/*
 * Checks ResolvePathSet, which reads the path mode from Set.ini and fills a PathSet from it. In
 * manual mode (AUTOREADPATH 0) the game folder, the added-library folder and the edit data path
 * come from GAMEPATH, EDITKAOPATH and WJDAT. In registry mode (1) the game folder comes from the
 * edition's install key in the Wine prefix's user hive, and the edit data path comes from the
 * personal folder there. Any other number sets no path. Each folder then yields three main and
 * three added library file paths, and every message is recorded in the dialog recorder rather than
 * shown.
 */
#include "config/path_set.h"
#include "platform/wine_prefix.h"
#include "testing_dialogs.h"
#include "testing_home.h"
#include "testing_wine_prefix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace kao::config;
using kao::Edition;
using kao::platform::testing::FakeWinePrefix;
using kao::platform::testing::RecordingDialogs;
using kao::platform::testing::UserRegHeader;

namespace {

// Registry text appended to the hive header. The base edition's install value has blanks on both
// sides, which registry mode must trim, while the expansion's value has none. The personal folder
// value is what the edit data path is built under. Backslashes are doubled twice: once for C++ and
// once more because the hive text escapes them.
const QByteArray kInstallKeys =
    "[Software\\\\Zemtra\\\\Velmora13\\\\Install] 1797112549\n\"InstallInfo\"=\"  C:\\\\Games\\\\V13\\\\ \"\n"
    "[Software\\\\Zemtra\\\\Velmora13pk\\\\Install] 1797112549\n\"InstallInfo\"=\"C:\\\\Games\\\\V13 PK\\\\\"\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1797112549\n"
    "\"Personal\"=\"C:\\\\users\\\\kao\\\\Documents\"\n";

// A program folder with Set.ini and a fake Wine prefix with the game installed by its installer.
class PathSetTest : public testing::Test {
protected:
    // A failed assertion here ends the test before its body runs. Set.ini's path is fixed but the
    // file is not written, so a test that never calls WriteSettings sees a missing file.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(prefix_.isValid());
        ASSERT_TRUE(prefix_.writeUserReg(UserRegHeader() + kInstallKeys));
        settings_ = home_.path() + u"/Set.ini"_s;
    }

    void WriteSettings(const QString& text)
    {
        QFile file(settings_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // Main library first, then added, each in stored order (l, M, s), so one list comparison
    // covers all six paths.
    static QStringList Libraries(const PathSet& paths)
    {
        QStringList all;
        for (const QString& path : paths.mainLibrary) all << path;
        for (const QString& path : paths.addedLibrary) all << path;
        return all;
    }

    QTemporaryDir home_;
    FakeWinePrefix prefix_;
    QString settings_;
    RecordingDialogs dialogs_;
};

TEST_F(PathSetTest, ManualModeTakesTheThreeKeysAndFindsFilesInAnyCase)
{
    QTemporaryDir game;
    ASSERT_TRUE(QDir(game.path()).mkpath(u"grp"_s));
    // The main set as the game names it, the added set as a lower-case copy would name it.
    for (const QString& name : {u"KAO_l.V13"_s, u"KAO_M.V13"_s, u"KAO_s.V13"_s, u"edit_kao_l.v13"_s,
                               u"edit_kao_m.v13"_s, u"edit_kao_s.v13"_s})
        QFile(game.path() + u"/grp/"_s + name).open(QIODevice::WriteOnly);
    // The trailing slash matters: grp/ is joined onto the folder with no separator added, as the
    // next test shows.
    const QString folder = game.path() + u'/';
    WriteSettings(u"[Velmora13]\r\nAUTOREADPATH=0\r\nWJDAT= /w/EDATA000.13S \r\nGAMEPATH=%1\r\nEDITKAOPATH=%1\r\n"_s.arg(folder));

    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(paths.gameFolder, folder);
    EXPECT_EQ(paths.addedFolder, folder);
    EXPECT_EQ(paths.editDataPath, u"/w/EDATA000.13S"_s);
    const QString grp = folder + u"grp/"_s;
    // The added paths keep the lower-case spelling found on disk rather than the default EDIT_KAO_
    // names, so the file lookup ignores letter case.
    EXPECT_EQ(Libraries(paths),
              (QStringList{grp + u"KAO_l.V13"_s, grp + u"KAO_M.V13"_s, grp + u"KAO_s.V13"_s,
                           grp + u"edit_kao_l.v13"_s, grp + u"edit_kao_m.v13"_s, grp + u"edit_kao_s.v13"_s}));
    EXPECT_EQ(paths.library(kao::LibrarySet::Added, kao::PortraitSize::M), grp + u"edit_kao_m.v13"_s);
}

TEST_F(PathSetTest, ManualModeMapsDrivePathsAndAppendsWithoutSeparator)
{
    WriteSettings(u"[Velmora13]\r\nAUTOREADPATH=0\r\nGAMEPATH=C:\\Games\\V13\\\r\nEDITKAOPATH=/nowhere/added\r\n"_s);
    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    EXPECT_EQ(paths.gameFolder, prefix_.driveC() + u"/Games/V13/"_s);
    EXPECT_EQ(paths.mainLibrary[0], prefix_.driveC() + u"/Games/V13/grp/KAO_l.V13"_s);
    // With no files on disk the default spellings are used, and grp/ runs straight on from
    // /nowhere/added.
    EXPECT_EQ(paths.addedLibrary[2], u"/nowhere/addedgrp/EDIT_KAO_s.V13"_s) << "no separator is inserted";
    EXPECT_EQ(paths.editDataPath, QString());
}

TEST_F(PathSetTest, RegistryModeWinsOverTheKeysOfSetIni)
{
    WriteSettings(u"[Velmora13]\r\nAUTOREADPATH=1\r\nWJDAT=/w/EDATA000.13S\r\nGAMEPATH=/g/\r\nEDITKAOPATH=/e/\r\n"_s);
    const QString docs = prefix_.makeFolder(u"users/kao/Documents"_s);
    const QString game = prefix_.driveC() + u"/Games/V13/"_s;

    // With AUTOREADPATH=1 the three path keys count for nothing: /g/, /e/ and /w/EDATA000.13S
    // appear nowhere in the result.
    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    EXPECT_EQ(paths.gameFolder, game) << "blanks of the registry value trimmed";
    EXPECT_EQ(paths.addedFolder, game);
    // The edit data path is the hive's personal folder, mapped into drive_c, plus a fixed subpath
    // ending in EDATA000.13S.
    EXPECT_EQ(paths.editDataPath, docs + u"/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s);
    EXPECT_EQ(paths.mainLibrary[1], game + u"grp/KAO_M.V13"_s);
    EXPECT_EQ(paths.addedLibrary[1], game + u"grp/EDIT_KAO_M.v13"_s);
}

TEST_F(PathSetTest, ExpansionEditionHasItsOwnKeyButTheBaseGamesEditData)
{
    // The first line starts with a blank and the second has a blank after the equals sign.
    // Whichever is taken, the value reads as the number 1, because SettingNumber skips blanks, so
    // registry mode applies.
    WriteSettings(u"[Velmora13]\r\n AUTOREADPATH=1\r\nAUTOREADPATH= 1\r\n"_s);
    const PathSet paths = ResolvePathSet(Edition::Expansion, settings_, dialogs_);
    EXPECT_EQ(paths.gameFolder, prefix_.driveC() + u"/Games/V13 PK/"_s);
    // The edit data path is the one the base edition gets, not one under the expansion's name.
    EXPECT_EQ(paths.editDataPath, prefix_.driveC() + u"/users/kao/Documents/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s);
}

TEST_F(PathSetTest, RegistryValueOfOneNulGivesAnEmptyGameFolder)
{
    // The hive is rewritten with only the base install key, whose value is a string of one NUL. No
    // personal folder key remains.
    ASSERT_TRUE(prefix_.writeUserReg(UserRegHeader() +
                                     "[Software\\\\Zemtra\\\\Velmora13\\\\Install]\n\"InstallInfo\"=hex(1):00,00\n"));
    WriteSettings(u"[Velmora13]\r\nAUTOREADPATH=1\r\n"_s);
    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    EXPECT_EQ(paths.gameFolder, QString());
    EXPECT_EQ(paths.mainLibrary[0], u"grp/KAO_l.V13"_s);
}

TEST_F(PathSetTest, OtherModeNumberSetsNoPath)
{
    // AUTOREADPATH=2 is neither 0 nor 1, so no key is used even though all three are present.
    WriteSettings(u"[Velmora13]\r\nAUTOREADPATH=2\r\nWJDAT=/w\r\nGAMEPATH=/g/\r\nEDITKAOPATH=/e/\r\n"_s);
    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    EXPECT_EQ(paths.gameFolder, QString());
    EXPECT_EQ(paths.addedFolder, QString());
    EXPECT_EQ(paths.editDataPath, QString());
    EXPECT_EQ(Libraries(paths), (QStringList{u"grp/KAO_l.V13"_s, u"grp/KAO_M.V13"_s, u"grp/KAO_s.V13"_s,
                                             u"grp/EDIT_KAO_l.V13"_s, u"grp/EDIT_KAO_M.v13"_s,
                                             u"grp/EDIT_KAO_s.V13"_s}));
}

TEST_F(PathSetTest, UnreadableSetIniWarnsFiveTimesAndLeavesEveryPathEmpty)
{
    // No Set.ini exists, so the same warning naming its path is shown five times. The empty mode
    // value counts as 0, which is manual, and each empty key leaves its path empty, so library
    // paths are relative.
    const PathSet paths = ResolvePathSet(Edition::Base, settings_, dialogs_);
    const QString text = u"无法加载配置文件！"_s + settings_;
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList(5, text));
    EXPECT_EQ(paths.gameFolder, QString());
    EXPECT_EQ(paths.mainLibrary[0], u"grp/KAO_l.V13"_s);
}

TEST_F(PathSetTest, AddedLibraryChoiceIgnoresSetIniAndKeepsTheEditData)
{
    const QString game = prefix_.driveC() + u"/Games/V13/"_s;
    const QString docs = prefix_.makeFolder(u"users/kao/Documents/Zemtra/Velmora13"_s) + u'/';

    // ResolveLibraryFolders reads no Set.ini: the game folder comes from the registry either way,
    // and the choice only decides whether the added folder is that folder or the one under
    // Documents.
    const LibraryFolders byGame = ResolveLibraryFolders(Edition::Base, AddedLibraryChoice::Game);
    EXPECT_EQ(byGame.gameFolder, game);
    EXPECT_EQ(byGame.addedFolder, game);
    const LibraryFolders byDocuments = ResolveLibraryFolders(Edition::Base, AddedLibraryChoice::Documents);
    EXPECT_EQ(byDocuments.gameFolder, game);
    EXPECT_EQ(byDocuments.addedFolder, docs);

    // Only the edit data path is set here; ApplyLibraryFolders must rebuild all six library paths
    // from the folders and leave that path as it is.
    PathSet paths;
    paths.editDataPath = u"/w/EDATA000.13S"_s;
    ApplyLibraryFolders(paths, byDocuments);
    EXPECT_EQ(paths.editDataPath, u"/w/EDATA000.13S"_s);
    EXPECT_EQ(paths.addedLibrary[0], docs + u"grp/EDIT_KAO_l.V13"_s);
    EXPECT_EQ(paths.mainLibrary[0], game + u"grp/KAO_l.V13"_s);
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST(SampleHivePathSetTest, RegistryModeOnTheHiveWineWrote)
{
    const QString sample = QStringLiteral(KAO_TEST_DATA_DIR) + u"/wine-user.reg"_s;
    FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(prefix.copyUserReg(sample));
    QTemporaryDir home;
    const QString settings = home.path() + u"/Set.ini"_s;
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Velmora13]\r\nAUTOREADPATH=1\r\n");
    file.close();

    RecordingDialogs dialogs;
    const PathSet paths = ResolvePathSet(Edition::Expansion, settings, dialogs);
    const QString game = prefix.driveC() + u"/Program Files (x86)/Zemtra/Velmora13 PK/"_s;
    EXPECT_EQ(paths.gameFolder, game);
    EXPECT_EQ(paths.mainLibrary[2], game + u"grp/KAO_s.V13"_s);
    EXPECT_EQ(paths.editDataPath,
              prefix.driveC() + u"/users/root/Documents/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s);
    EXPECT_EQ(paths.winePrefix, prefix.root()) << "$WINEPREFIX holds the key";
}

// Manual paths look into no prefix, though one in the home holds the game: the registry, drive
// letters and the personal folder stay with the default prefix.
TEST(PrefixSearchPathSetTest, ManualModeSearchesNoPrefix)
{
    kao::platform::testing::FakeHome home;
    ASSERT_TRUE(home.isValid());
    QFile hive(QStringLiteral(KAO_TEST_DATA_DIR) + u"/wine-user.reg"_s);
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    // A second prefix under the home's compatdata folder holding the sample hive; makePrefix
    // returns its root, which is empty on failure.
    const QString steam = home.makePrefix(u".local/share/Steam/steamapps/compatdata/200/pfx"_s, hive.readAll());
    ASSERT_FALSE(steam.isEmpty());
    const QString settings = home.path(u"Set.ini"_s);
    RecordingDialogs dialogs;

    ASSERT_TRUE(home.writeFile(u"Set.ini"_s, "[Velmora13]\r\nAUTOREADPATH=0\r\nGAMEPATH=/g/\r\n"));
    const PathSet manual = ResolvePathSet(Edition::Expansion, settings, dialogs);
    EXPECT_EQ(manual.winePrefix, QString());
    EXPECT_EQ(manual.gameFolder, u"/g/"_s);
    // A manual resolve leaves the process-wide prefix at the home's default .wine.
    EXPECT_EQ(kao::platform::WinePrefix(), home.path(u".wine"_s));

    ASSERT_TRUE(home.writeFile(u"Set.ini"_s, "[Velmora13]\r\nAUTOREADPATH=1\r\n"));
    const PathSet registry = ResolvePathSet(Edition::Expansion, settings, dialogs);
    EXPECT_EQ(registry.winePrefix, steam);
    EXPECT_EQ(registry.gameFolder, steam + u"/drive_c/Program Files (x86)/Zemtra/Velmora13 PK/"_s);
    // After a registry resolve the process-wide WinePrefix() returns the prefix whose hive held
    // the install key, not the default one.
    EXPECT_EQ(kao::platform::WinePrefix(), steam);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
