/*
 * Checks the path layer that lets Windows-style names find files on a case-sensitive file system.
 * ResolveCaseInsensitive matches each component against what is on disk, and IsFilePresent takes
 * either separator and any case. LocalPath maps a drive letter through a fake Wine prefix before
 * fixing case, and makeDir creates the backup folder under the program folder. The fixture builds
 * Game/grp holding two files whose names mix upper and lower case.
 */
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "testing_wine_prefix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using kao::platform::IsFilePresent;
using kao::platform::ResolveCaseInsensitive;

namespace {

// A game folder as the game names its files, and a settings tool that asks in lower case.
class CaseInsensitiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        ASSERT_TRUE(QDir(root_).mkpath(u"Game/grp"_s));
        // The files are created empty and closed at once, since only their names matter to the
        // lookups.
        for (const QString& name : {u"Game/grp/KAO_l.V13"_s, u"Game/grp/EDIT_KAO_M.v13"_s}) {
            QFile file(root_ + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(CaseInsensitiveTest, ResolvesEachComponent)
{
    struct Case {
        const char* name;
        QString asked;     // under root_
        QString resolved;  // under root_; the asked path itself when nothing matches
    };
    // Each component is matched on its own. If any component has no match, the whole path comes
    // back exactly as asked, so /game/grp stays lower case in the missing-file case. A .. is kept
    // literally and the next component is matched in the folder it leads to, giving
    // /Game/grp/../grp/KAO_l.V13.
    const Case cases[] = {
        {"exact name stays", u"/Game/grp/KAO_l.V13"_s, u"/Game/grp/KAO_l.V13"_s},
        {"lower-case file name", u"/Game/grp/kao_l.v13"_s, u"/Game/grp/KAO_l.V13"_s},
        {"every component differs", u"/GAME/GRP/edit_kao_m.V13"_s, u"/Game/grp/EDIT_KAO_M.v13"_s},
        {"folder keeps its trailing separator", u"/game/GRP/"_s, u"/Game/grp/"_s},
        {"missing file leaves the path as asked", u"/game/grp/KAO_s.V13"_s, u"/game/grp/KAO_s.V13"_s},
        {"dot-dot is walked as it is", u"/game/grp/../GRP/kao_l.v13"_s, u"/Game/grp/../grp/KAO_l.V13"_s},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveCaseInsensitive(root_ + c.asked), root_ + c.resolved) << c.name;
}

TEST_F(CaseInsensitiveTest, RelativePathsResolveFromTheCurrentFolder)
{
    // The current folder is process-wide, so it is saved and set back after the check. A relative
    // path comes back relative, with each component matched from the current folder.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root_ + u"/Game"_s));
    EXPECT_EQ(ResolveCaseInsensitive(u"GRP/kao_L.v13"_s), u"grp/KAO_l.V13"_s);
    QDir::setCurrent(saved);
}

TEST_F(CaseInsensitiveTest, IsFilePresentTakesEitherSeparatorAndAnyCase)
{
    EXPECT_TRUE(IsFilePresent(root_ + u"/Game/grp/KAO_l.V13"_s));
    // Backslashes count as separators even mixed with slashes in one path, and case is ignored in
    // every component.
    EXPECT_TRUE(IsFilePresent(root_ + u"/game\\grp\\kao_l.v13"_s));
    EXPECT_FALSE(IsFilePresent(root_ + u"/Game/grp"_s)) << "a folder is not a file";
    EXPECT_FALSE(IsFilePresent(root_ + u"/Game/grp/KAO_s.V13"_s));
    // An empty path is reported absent.
    EXPECT_FALSE(IsFilePresent(QString()));
}

TEST(LocalPathTest, DrivePathsMapThroughThePrefixThenResolveCase)
{
    kao::platform::testing::FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString file = prefix.makeFile(u"Games/V13/grp/KAO_M.V13"_s);
    // The drive letter goes through the prefix first and case is matched after that:
    // c:\games\v13\GRP\kao_m.v13 finds the file created as Games/V13/grp/KAO_M.V13.
    EXPECT_EQ(kao::platform::LocalPath(u"c:\\games\\v13\\GRP\\kao_m.v13"_s), file);
    // A trailing backslash comes back as a trailing slash.
    EXPECT_EQ(kao::platform::LocalPath(u"C:\\Games\\V13\\"_s), prefix.driveC() + u"/Games/V13/"_s);
    EXPECT_TRUE(IsFilePresent(u"C:\\GAMES\\V13\\grp\\KAO_M.V13"_s));
}

TEST(MakeDirTest, CreatesTheBackupFolderAndLeavesAnExistingOneAlone)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // BackupFolder is the program folder followed by CGBACK/, trailing slash included.
    kao::platform::SetProgramFolder(home.path());
    EXPECT_EQ(kao::platform::BackupFolder(), home.path() + u"/CGBACK/"_s);

    kao::platform::makeDir();
    ASSERT_TRUE(QDir(home.path() + u"/CGBACK"_s).exists());
    QFile kept(home.path() + u"/CGBACK/1_L.bmp"_s);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // A second call on an existing folder must keep what is already in it.
    kao::platform::makeDir();
    EXPECT_TRUE(kept.exists());

    // A file in the way: nothing is created and nothing is thrown.
    QTemporaryDir blocked;
    // A plain file named CGBACK takes the folder's place, and makeDir must leave it a file.
    QFile(blocked.path() + u"/CGBACK"_s).open(QIODevice::WriteOnly);
    kao::platform::SetProgramFolder(blocked.path());
    kao::platform::makeDir();
    EXPECT_FALSE(QFileInfo(blocked.path() + u"/CGBACK"_s).isDir());
    // The program folder is program-wide, so it is reset to keep this temporary folder out of
    // later tests.
    kao::platform::SetProgramFolder(QString());
}

}  // namespace
