/*
 * Checks the search for the Wine prefix whose user.reg holds the game's install value.
 * WinePrefixCandidates lists prefixes under a home in a fixed order, each once, with ~/.wine first
 * and Steam compatdata of every library before bottles. FirstPrefixHolding takes the first
 * candidate whose hive holds a non-empty value. ChooseWinePrefix combines the two and makes its
 * pick the prefix that WinePrefix(), the registry reader, drive mapping and personal folder use.
 * With WINEPREFIX set, only that prefix is searched. Damaged library lists, links out of searched
 * folders or into loops, and more folders than kMaxWinePrefixes are each covered.
 */
#include "platform/personal_folder.h"
#include "platform/prefix_search.h"
#include "platform/registry.h"
#include "platform/wine_prefix.h"
#include "testing_home.h"
#include "testing_wine_prefix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using kao::platform::ChooseWinePrefix;
using kao::platform::FirstPrefixHolding;
using kao::platform::WinePrefixCandidates;
using kao::platform::testing::UserRegHeader;
using kao::platform::testing::FakeHome;

namespace {

const QString kKey = u"Software\\Zemtra\\Velmora13pk\\Install"_s;
const QString kValue = u"InstallInfo"_s;

// Gives empty bytes when the file cannot be opened, and a prefix made with them then holds no key.
QByteArray SampleHive()
{
    QFile file(QStringLiteral(KAO_TEST_DATA_DIR) + u"/wine-user.reg"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A prefix of another game: a hive without the key.
const QByteArray kOtherHive = UserRegHeader() + "[Software\\\\Other\\\\Install] 1\n\"InstallInfo\"=\"C:\\\\X\\\\\"\n";

// Builds a libraryfolders.vdf as nested quoted keys and braces, with one numbered block and a
// "path" entry per library. For example, two libraries give blocks "0" and "1".
QByteArray LibraryFolders(const QStringList& libraries)
{
    QByteArray text = "\"libraryfolders\"\n{\n";
    for (qsizetype i = 0; i < libraries.size(); ++i)
        text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i].toUtf8() + "\"\n\t}\n";
    return text + "}\n";
}

// Catches the warnings the search writes, for the duration of one test.
class WarningLog {
public:
    // The line list is static, so it is cleared here; otherwise warnings from an earlier test
    // would count. The previous handler is kept so the destructor can put it back, and only
    // warnings during the object's life are caught.
    WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::Record); Lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only QtWarningMsg is kept, so debug and info output cannot disturb the exact warning
        // counts below.
        if (type == QtWarningMsg) Lines().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

// A home as a Linux player has it: the plain prefix of another program, Steam with a second
// library on another disk (one of its two prefixes holds the game), a bottle that holds it too,
// and Steam's usual link from ~/.steam/steam to its data folder.
class PrefixSearchTest : public testing::Test {
protected:
    // The Steam data folder's own library holds prefix 300 of another program. The second library
    // holds 100 (another game) and 200 (this game). The list names both libraries, and the same
    // Steam folder is also reachable through .steam/steam, so the candidates must drop repeats.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        wine_ = home_.makePrefix(u".wine"_s, kOtherHive);
        const QString steam = u".local/share/Steam"_s;
        ownLibraryPrefix_ = home_.makePrefix(steam + u"/steamapps/compatdata/300/pfx"_s, kOtherHive);
        const QString disk = u"disk2/SteamLibrary"_s;
        otherGamePrefix_ = home_.makePrefix(disk + u"/steamapps/compatdata/100/pfx"_s, kOtherHive);
        gamePrefix_ = home_.makePrefix(disk + u"/steamapps/compatdata/200/pfx"_s, SampleHive());
        ASSERT_TRUE(home_.writeFile(steam + u"/steamapps/libraryfolders.vdf"_s,
                                    LibraryFolders({home_.path(steam), home_.path(disk)})));
        ASSERT_TRUE(home_.link(u"../.local/share/Steam"_s, u".steam/steam"_s));
        bottle_ = home_.makePrefix(u".local/share/bottles/bottles/Games"_s, SampleHive());
        // makePrefix gives an empty string when it fails, so any failed setup stops the test here.
        for (const QString& prefix : {wine_, ownLibraryPrefix_, otherGamePrefix_, gamePrefix_, bottle_})
            ASSERT_FALSE(prefix.isEmpty());
    }

    FakeHome home_;
    QString wine_, ownLibraryPrefix_, otherGamePrefix_, gamePrefix_, bottle_;
};

TEST_F(PrefixSearchTest, SteamPrefixHoldingTheKeyComesBeforeTheBottle)
{
    EXPECT_EQ(WinePrefixCandidates(home_.path()),
              QStringList({wine_, ownLibraryPrefix_, otherGamePrefix_, gamePrefix_, bottle_}))
        << "each library once, though two Steam folders and the list name it";
    // Both gamePrefix_ and bottle_ hold the key; the Steam one wins because it comes earlier in
    // the candidate order.
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), gamePrefix_);

    // The prefix found is the one the registry, the drive letters and the personal folder use.
    EXPECT_EQ(kao::platform::WinePrefix(), gamePrefix_);
    EXPECT_EQ(kao::platform::ReadRegString(kao::platform::Hive::CurrentUser, kKey, kValue),
              u"C:\\Program Files (x86)\\Zemtra\\Velmora13 PK\\"_s);
    EXPECT_EQ(kao::platform::MapWindowsPath(u"C:\\Games\\"_s), gamePrefix_ + u"/drive_c/Games/"_s);
    EXPECT_EQ(kao::platform::GetMyDocumentsPath(), gamePrefix_ + u"/drive_c/users/root/Documents"_s);

    // Removing user.reg takes a prefix out of the running. The answer changes after each removal,
    // so each call searches again rather than keeping an earlier pick.
    QFile::remove(gamePrefix_ + u"/user.reg"_s);
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), bottle_) << "without the Steam one, the bottle";
    QFile::remove(bottle_ + u"/user.reg"_s);
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), std::nullopt);
    // After a search that finds nothing, WinePrefix falls back to ~/.wine.
    EXPECT_EQ(kao::platform::WinePrefix(), home_.path(u".wine"_s)) << "none found: the default again";
}

TEST_F(PrefixSearchTest, WineprefixAloneIsSearchedWhenSet)
{
    // Here only the forced prefix is read: ~/.wine lacks the key, so nothing is found, yet
    // WinePrefix still reports the forced folder.
    qputenv("WINEPREFIX", QFile::encodeName(wine_));
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), std::nullopt) << "the forced prefix lacks the key";
    EXPECT_EQ(kao::platform::WinePrefix(), wine_);

    qputenv("WINEPREFIX", QFile::encodeName(bottle_));
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), bottle_);
    EXPECT_EQ(kao::platform::WinePrefix(), bottle_);
}

TEST_F(PrefixSearchTest, DamagedLibraryListIsSkippedWithAWarning)
{
    // The text breaks off inside a quoted path, so the list cannot be read.
    ASSERT_TRUE(home_.writeFile(u".local/share/Steam/steamapps/libraryfolders.vdf"_s,
                                "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\"/mnt"));
    WarningLog log;
    // Without the list, only the Steam folder's own library (prefix 300) is scanned. The second
    // disk's 100 and 200 drop out, which leaves bottle_ as the pick below.
    EXPECT_EQ(WinePrefixCandidates(home_.path()), QStringList({wine_, ownLibraryPrefix_, bottle_}))
        << "the Steam folder's own library is still searched";
    ASSERT_EQ(WarningLog::Lines().size(), 1) << WarningLog::Lines().join(u'\n').toStdString();
    EXPECT_TRUE(WarningLog::Lines()[0].contains(u"libraryfolders.vdf"_s));
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), bottle_);
}

// Links that lead out of a searched folder, or nowhere, are passed over; the scan does not
// descend into them and ends.
TEST_F(PrefixSearchTest, LinksOutOfTheFoldersAndLoopsArePassedOver)
{
    // The game and bottle hives are removed next, so a key could only be found through one of the
    // links made below.
    const QString outside = home_.makePrefix(u"elsewhere/prefix"_s, SampleHive());
    ASSERT_FALSE(outside.isEmpty());
    QFile::remove(gamePrefix_ + u"/user.reg"_s);
    QFile::remove(bottle_ + u"/user.reg"_s);
    const QString compatdata = u".local/share/Steam/steamapps/compatdata/"_s;
    // Each pair is the link target and the link's place under the home. Relative targets resolve
    // from the link's folder, so "." and ".." lead to the folder itself and its parent, "loop" to
    // itself, and 400 and 500 to each other.
    for (const auto& [target, at] : std::initializer_list<std::pair<QString, QString>>{
             {outside, u"Games/moved"_s},                               // out of ~/Games
             {u"."_s, u"Games/here"_s},                                 // the folder itself
             {u".."_s, u".PlayOnLinux/wineprefix/up"_s},                // its parent
             {u"loop"_s, u"Games/loop"_s},                              // itself
             {u"500"_s, compatdata + u"400"_s},                         // two links to each other
             {u"400"_s, compatdata + u"500"_s},
             {outside, compatdata + u"600/pfx"_s},                      // out of compatdata
             {outside + u"/user.reg"_s, u"Games/borrowed/user.reg"_s},  // a hive from outside
         })
        ASSERT_TRUE(home_.link(target, at)) << at.toStdString();

    // Games/borrowed is a real folder, so it is listed under its canonical path. Its user.reg
    // links outside, and the nullopt below shows that hive is not read.
    const QString borrowed = QFileInfo(home_.path(u"Games/borrowed"_s)).canonicalFilePath();
    EXPECT_EQ(WinePrefixCandidates(home_.path()),
              QStringList({wine_, ownLibraryPrefix_, otherGamePrefix_, gamePrefix_, borrowed, bottle_}));
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), std::nullopt);
}

TEST(PrefixSearchBoundTest, AtMostAFewHundredPrefixes)
{
    FakeHome home;
    ASSERT_TRUE(home.isValid());
    // kMaxWinePrefixes + 10 empty folders under Games, named with three zero-padded digits (g000,
    // g001, and on), enough to hit the bound before the real prefix.
    for (int i = 0; i < kao::platform::kMaxWinePrefixes + 10; ++i)
        ASSERT_TRUE(QDir().mkpath(home.path(u"Games/g%1"_s.arg(i, 3, 10, QChar(u'0')))));
    // The only prefix holding the key sits under .PlayOnLinux, which the scan reaches after the
    // bound is spent.
    ASSERT_FALSE(home.makePrefix(u".PlayOnLinux/wineprefix/Game"_s, SampleHive()).isEmpty());
    WarningLog log;
    EXPECT_EQ(WinePrefixCandidates(home.path()).size(), kao::platform::kMaxWinePrefixes);
    // Reaching the bound writes exactly one warning, not one per folder passed over.
    EXPECT_EQ(WarningLog::Lines().size(), 1);
    EXPECT_EQ(ChooseWinePrefix(kKey, kValue), std::nullopt) << "the prefix past the bound is not read";
}

TEST(FirstPrefixHoldingTest, EmptyValueOrMissingHiveDoesNotCount)
{
    FakeHome home;
    ASSERT_TRUE(home.isValid());
    // The value is present but empty, which does not count as holding it.
    const QString empty = home.makePrefix(u"a"_s, UserRegHeader() + "[Software\\\\Zemtra\\\\Velmora13pk\\\\Install]\n"
                                                                    "\"InstallInfo\"=\"\"\n");
    const QString none = home.makePrefix(u"b"_s);
    const QString game = home.makePrefix(u"c"_s, SampleHive());
    // Passed over in order: a folder that does not exist, the empty value, and a prefix made
    // without a hive.
    EXPECT_EQ(FirstPrefixHolding({home.path(u"missing"_s), empty, none, game}, kKey, kValue), game);
}

}  // namespace
