/*
 * Checks where the program keeps its files and how it finds data and helper programs.
 * ParseCommonOptions splits --home and --screenshot from the other arguments. ResolveProgramFolder
 * picks --home first. Otherwise it picks a per-user folder under XDG_DATA_HOME for an installed
 * layout, copying in files an earlier version left beside the program, or else the executable's
 * own folder. DataFolders and FindDataFile look in the program folder before KAO_DATA_DIR,
 * SettingsToolPath names the settings program by layout, and StartProgram rejects paths that are
 * no program.
 */
#include "platform/common_options.h"
#include "platform/process.h"
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "byte_files.h"

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kao::platform;

namespace {

TEST(CommonOptionsTest, TakesHomeAndScreenshotAndKeepsTheRest)
{
    struct Case {
        const char* name;
        QStringList args;
        QString home;
        QString screenshot;
        QStringList rest;
    };
    // --home takes either the next argument or the part after =. Only the exact option name
    // counts, so --homes stays in rest, and the other arguments keep their order there.
    const Case cases[] = {
        {"none", {}, {}, {}, {}},
        {"home with separate value", {u"--home"_s, u"/d"_s}, u"/d"_s, {}, {}},
        {"home with equals", {u"--home=/d"_s}, u"/d"_s, {}, {}},
        {"both among others",
         {u"paths"_s, u"--screenshot"_s, u"s.png"_s, u"--edition"_s, u"pk"_s, u"--home"_s, u"/d"_s},
         u"/d"_s, u"s.png"_s, {u"paths"_s, u"--edition"_s, u"pk"_s}},
        {"a longer option name is not --home", {u"--homes"_s, u"x"_s}, {}, {}, {u"--homes"_s, u"x"_s}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommonOptions(c.args);
        ASSERT_TRUE(parsed.ok()) << c.name;
        EXPECT_EQ(parsed->home, c.home) << c.name;
        EXPECT_EQ(parsed->screenshot, c.screenshot) << c.name;
        EXPECT_EQ(parsed->rest, c.rest) << c.name;
    }
    // --home as the last argument, with nothing after it, is an error rather than an empty home.
    EXPECT_EQ(ParseCommonOptions({u"--home"_s}).error().tag, "option-without-value");
}

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    // had_ is recorded so the destructor can unset a variable that was absent, instead of leaving
    // it set to an empty value.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { had_ ? (void)qputenv(name_, old_) : (void)qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A file with these bytes, its folders made.
void Put(const QString& path, const QByteArray& bytes = {})
{
    // QFileInfo(path).path() is the parent folder, made before the write so deep paths work.
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(kao::testing::WriteBytes(path, bytes)) << path.toStdString();
}

QByteArray Bytes(const QString& path)
{
    // A fixed text for a missing file lets the comparisons below show the absence in their failure
    // message.
    if (!QFile::exists(path)) return "(missing)";
    return QByteArray::fromStdString(kao::testing::ReadBytes<std::string>(QFile::encodeName(path).toStdString()));
}

TEST(ProgramFolderTest, InstalledProgramsUseThePerUserFolderWhoeverCanWriteBesideThem)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString xdg = root.path() + u"/xdg-data"_s;
    // XDG_DATA_HOME points into the temporary folder, so the per-user folder is made there and not
    // in the real home.
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(xdg));
    const QString user = xdg + u"/kaoedit"_s;

    // An unpacked package: bin/ beside share/kaoedit with the tables, writable by whoever runs this.
    const QString installed = root.path() + u"/usr/bin"_s;
    QDir().mkpath(installed);
    // A folder counts as installed when share/kaoedit/GB.DAT sits beside it. otherShare has
    // share/kaoedit without GB.DAT and so does not count.
    Put(root.path() + u"/usr/share/kaoedit/GB.DAT"_s);
    // The build tree or a portable folder: no installed data folder beside it.
    const QString portable = root.path() + u"/portable"_s;
    Put(portable + u"/GB.DAT"_s);
    const QString readOnlyPortable = root.path() + u"/read-only"_s;
    QDir().mkpath(readOnlyPortable);
    // Owner read and execute only, so nothing can be written there; the folder is still expected
    // to be kept as the program's own.
    QFile::setPermissions(readOnlyPortable, QFile::ReadOwner | QFile::ExeOwner);
    // A share/kaoedit of something else, without our data.
    const QString otherShare = root.path() + u"/other/bin"_s;
    QDir().mkpath(otherShare);
    QDir().mkpath(root.path() + u"/other/share/kaoedit"_s);

    struct Case {
        const char* name;
        QString home;
        QString executableFolder;
        QString expected;
    };
    // The trailing slash of --home is dropped. The system folders /usr/bin and /usr/local/bin
    // count as installed, unlike a build tree under /usr/src.
    const Case cases[] = {
        {"--home wins over an installed layout", u"/some/home/"_s, installed, u"/some/home"_s},
        {"installed beside share/kaoedit: the per-user folder", {}, installed, user},
        {"in a system folder: the per-user folder", {}, u"/usr/bin"_s, user},
        {"in /usr/local/bin: the per-user folder", {}, u"/usr/local/bin"_s, user},
        {"a clone under /usr/src builds a tree of its own", {}, u"/usr/src/kaoedit/build/apps"_s,
         u"/usr/src/kaoedit/build/apps"_s},
        {"a portable folder keeps its own", {}, portable, portable},
        {"a portable folder that cannot be written keeps its own too", {}, readOnlyPortable, readOnlyPortable},
        {"a share/kaoedit without the tables is not an installation", {}, otherShare, otherShare},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveProgramFolder(c.home, c.executableFolder), c.expected) << c.name;
        if (c.home.isEmpty()) {
            // IsInstalledLayout must agree with ResolveProgramFolder: it is true exactly where the
            // per-user folder was chosen.
            EXPECT_EQ(IsInstalledLayout(c.executableFolder), c.expected == user) << c.name;
        }
    }
    EXPECT_TRUE(QDir(user).exists()) << "the per-user folder is made";
    // Resolving must not write anything into the installed bin folder.
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{}) << "nothing beside the program";
    // Write permission is given back so QTemporaryDir can remove the folder.
    QFile::setPermissions(readOnlyPortable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A user whose earlier version kept its files beside the installed program (root could write
// there) finds its settings again; the files stay where they were, and nobody else takes them.
TEST(ProgramFolderTest, OwnFilesThatAnEarlierVersionKeptBesideTheProgramAreTakenOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(root.path() + u"/xdg-data"_s));
    const QString user = root.path() + u"/xdg-data/kaoedit"_s;
    const QString bin = root.path() + u"/usr/bin"_s;
    Put(root.path() + u"/usr/share/kaoedit/GB.DAT"_s);
    // Contents with CRLF line ends, to show the copy keeps the bytes unchanged.
    Put(bin + u"/SET.INI"_s, "[Velmora13]\r\nAUTOREADPATH=1\r\n");
    Put(bin + u"/kaoedit-browser-pk.ini"_s, "earlier place");
    Put(bin + u"/TmpL.Tmp"_s, "slot");
    // The per-user folder already has names.txt, so the earlier copy beside the program must not
    // replace it.
    Put(user + u"/names.txt"_s, "mine");
    Put(bin + u"/names.txt"_s, "earlier names");

    // This one call picks the per-user folder and copies in SET.INI and the browser settings file,
    // but not the TmpL.Tmp slot file.
    EXPECT_EQ(ResolveProgramFolder({}, bin), user);
    EXPECT_EQ(Bytes(user + u"/SET.INI"_s), QByteArray("[Velmora13]\r\nAUTOREADPATH=1\r\n"));
    EXPECT_EQ(Bytes(user + u"/kaoedit-browser-pk.ini"_s), QByteArray("earlier place"));
    EXPECT_EQ(Bytes(user + u"/names.txt"_s), QByteArray("mine")) << "the per-user folder's own file wins";
    EXPECT_FALSE(QFileInfo::exists(user + u"/TmpL.Tmp"_s)) << "slot files are of the moment";
    EXPECT_EQ(Bytes(bin + u"/SET.INI"_s), QByteArray("[Velmora13]\r\nAUTOREADPATH=1\r\n")) << "left where it was";

    // Changed in the per-user folder, it is not taken again.
    Put(user + u"/SET.INI"_s, "changed");
    // A later resolve must leave the changed file alone rather than copying the old one over it
    // again.
    ResolveProgramFolder({}, bin);
    EXPECT_EQ(Bytes(user + u"/SET.INI"_s), QByteArray("changed"));

    // Only root can give the file to another user id. Then SET.INI is missing from the per-user
    // folder, yet it is still not copied, because another user owns it.
    if (::geteuid() == 0) {  // another user's file is not taken
        QFile::remove(user + u"/SET.INI"_s);
        ASSERT_EQ(::chown(QFile::encodeName(bin + u"/SET.INI"_s).constData(), 65534, 65534), 0);
        ResolveProgramFolder({}, bin);
        EXPECT_FALSE(QFileInfo::exists(user + u"/SET.INI"_s));
    }
}

TEST(ProgramFolderTest, PerUserFolderDefaultsToTheHomesDataFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME points into the temporary folder and XDG_DATA_HOME is unset, so the default
    // home/.local/share/kaoedit applies.
    ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ResolveProgramFolder({}, u"/usr/bin"_s), home.path() + u"/.local/share/kaoedit"_s);
    // Put back only if it was set before, so an unset variable stays unset.
    if (hadData) qputenv("XDG_DATA_HOME", oldData);
}

TEST(ProgramFolderTest, DataFilesFromProgramFolderFirstThenTheBuildData)
{
    QTemporaryDir home;
    QTemporaryDir build;
    ASSERT_TRUE(home.isValid() && build.isValid());
    for (const QString& path : {home.path() + u"/GB.DAT"_s, build.path() + u"/GB.DAT"_s, build.path() + u"/BIG5.DAT"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SetProgramFolder(home.path());
    const QByteArray saved = qgetenv("KAO_DATA_DIR");
    qputenv("KAO_DATA_DIR", QFile::encodeName(build.path()));

    // Two folders in order: the program folder first, the KAO_DATA_DIR folder last.
    EXPECT_EQ(DataFolders().first(), home.path());
    EXPECT_EQ(DataFolders().last(), build.path());
    EXPECT_EQ(FindDataFile(u"GB.DAT"_s), home.path() + u"/GB.DAT"_s) << "the program folder overrides";
    // The lookup ignores case, so big5.dat finds BIG5.DAT. A name found in neither folder gives an
    // empty string.
    EXPECT_EQ(FindDataFile(u"big5.dat"_s), build.path() + u"/BIG5.DAT"_s);
    EXPECT_EQ(FindDataFile(u"GBKN.dat"_s), QString());

    qputenv("KAO_DATA_DIR", saved);
    // Both the environment variable and the program-wide folder are set back for later tests.
    SetProgramFolder(QString());
}

TEST(SettingsToolTest, StartedByTheNameItHasBesideTheEditor)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Put(root.path() + u"/usr/share/kaoedit/GB.DAT"_s);
    struct Case {
        const char* name;
        QString folder;
        QStringList present;
        QString expected;
    };
    // A file named Set or kaoedit-settings in the folder is taken as it stands. When neither
    // exists, the name follows the layout. Under this root, /usr/bin sits beside
    // share/kaoedit/GB.DAT and so gets kaoedit-settings, while /empty gets Set.
    const Case cases[] = {
        {"the build tree's Set", u"/build"_s, {u"Set"_s}, u"Set"_s},
        {"the package's kaoedit-settings", u"/usr/bin"_s, {u"kaoedit-settings"_s}, u"kaoedit-settings"_s},
        {"a portable folder copied from the package", u"/portable"_s, {u"kaoedit-settings"_s}, u"kaoedit-settings"_s},
        {"missing beside an installed editor: named as installed", u"/usr/bin"_s, {}, u"kaoedit-settings"_s},
        {"missing in the build tree: named Set", u"/empty"_s, {}, u"Set"_s},
    };
    for (const Case& c : cases) {
        const QString folder = root.path() + c.folder;
        // /usr/bin is used by two cases, so each case starts from an empty folder, free of files
        // from the case before.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString& name : c.present) Put(folder + u'/' + name);
        EXPECT_EQ(SettingsToolPath(folder), folder + u'/' + c.expected) << c.name;
    }
}

TEST(StartProgramTest, MissingProgramIsAnErrorAndARealOneStarts)
{
    QTemporaryDir dir;
    // Both a missing path and a folder give program-missing.
    EXPECT_EQ(StartProgram(dir.path() + u"/Set"_s).error().tag, "program-missing");
    EXPECT_EQ(StartProgram(dir.path()).error().tag, "program-missing") << "a folder is no program";
    // An existing program started with arguments reports success.
    EXPECT_TRUE(StartProgram(u"/bin/true"_s, {u"--home"_s, dir.path()}).ok());
}

}  // namespace
