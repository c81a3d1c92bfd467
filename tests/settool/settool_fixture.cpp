/*
 * Fixture helpers build game folders, write Set.ini texts and seed a fake Wine prefix whose user
 * registry holds the base game's and expansion's install folders and the personal folder. SetUp
 * must pass before registryGame() or documents() are used, since both lie under the prefix's drive
 * C.
 */
#include "settool_fixture.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace kao::settool::testing {

const QStringList kGameFileNames{u"KAO_l.V13"_s,      u"KAO_M.V13"_s,      u"KAO_s.V13"_s,
                                 u"EDIT_KAO_l.V13"_s, u"EDIT_KAO_M.v13"_s, u"EDIT_KAO_s.V13"_s};

QString MakeGameFolder(const QString& folder, const QStringList& names)
{
    QDir().mkpath(folder + u"/grp"_s);
    // Every library file holds the same four bytes, enough for the lookup and status checks;
    // WriteBytes' result is not checked.
    for (const QString& name : names) WriteBytes(folder + u"/grp/"_s + name, "KAO1");
    return folder + u'/';
}

QByteArray ManualSettings(const QString& game, const QString& editData, const QString& added)
{
    // Values go in as given, blanks included, and are encoded as UTF-8 rather than GBK, which is
    // enough for ASCII paths.
    return (u"[Velmora13]\r\nAUTOREADPATH=0\r\nWJDAT="_s + editData + u"\r\nGAMEPATH="_s + game +
            u"\r\nEDITKAOPATH="_s + added + u"\r\n"_s)
        .toUtf8();
}

QByteArray ModeSettings(int autoReadPath)
{
    return "[Velmora13]\r\nAUTOREADPATH=" + QByteArray::number(autoReadPath) + "\r\n";
}

void SetToolFixture::SetUp()
{
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(files_.isValid());
    ASSERT_TRUE(prefix_.isValid());
    // The base game's InstallInfo keeps blanks inside its quotes, so the tool must trim them to
    // match registryGame().
    ASSERT_TRUE(prefix_.writeUserReg(
        platform::testing::UserRegHeader() +
        "[Software\\\\Zemtra\\\\Velmora13\\\\Install] 1797112549\n\"InstallInfo\"=\" C:\\\\Games\\\\V13\\\\ \"\n"
        "[Software\\\\Zemtra\\\\Velmora13pk\\\\Install] 1797112549\n\"InstallInfo\"=\"C:\\\\Games\\\\V13 PK\\\\\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1797112549\n"
        "\"Personal\"=\"C:\\\\users\\\\kao\\\\Documents\"\n"));
    // The personal folder must exist on disk for tests that use documents().
    prefix_.makeFolder(u"users/kao/Documents"_s);
}

QString SetToolFixture::registryGame() const
{
    return prefix_.driveC() + u"/Games/V13/"_s;
}

QString SetToolFixture::documents() const
{
    return prefix_.driveC() + u"/users/kao/Documents"_s;
}

}  // namespace kao::settool::testing
