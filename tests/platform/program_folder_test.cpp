#include "platform/common_options.h"
#include "platform/process.h"
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    EXPECT_EQ(ParseCommonOptions({u"--home"_s}).error().tag, "option-without-value");
}

TEST(ProgramFolderTest, HomeThenWritableExecutableFolderThenXdgData)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir exe;
    ASSERT_TRUE(exe.isValid());
    EXPECT_EQ(ResolveProgramFolder(u"/some/home/"_s, exe.path()), u"/some/home"_s);
    EXPECT_EQ(ResolveProgramFolder({}, exe.path()), exe.path());

    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/kaoedit"_s;
    EXPECT_EQ(ResolveProgramFolder({}, exe.path() + u"/not-there"_s), xdg);
    EXPECT_TRUE(QDir(xdg).exists()) << "the fallback folder is made";
    QStandardPaths::setTestModeEnabled(false);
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

    EXPECT_EQ(DataFolders().first(), home.path());
    EXPECT_EQ(DataFolders().last(), build.path());
    EXPECT_EQ(FindDataFile(u"GB.DAT"_s), home.path() + u"/GB.DAT"_s) << "the program folder overrides";
    EXPECT_EQ(FindDataFile(u"big5.dat"_s), build.path() + u"/BIG5.DAT"_s);
    EXPECT_EQ(FindDataFile(u"GBKN.dat"_s), QString());

    qputenv("KAO_DATA_DIR", saved);
    SetProgramFolder(QString());
}

TEST(StartProgramTest, MissingProgramIsAnErrorAndARealOneStarts)
{
    QTemporaryDir dir;
    EXPECT_EQ(StartProgram(dir.path() + u"/Set"_s).error().tag, "program-missing");
    EXPECT_EQ(StartProgram(dir.path()).error().tag, "program-missing") << "a folder is no program";
    EXPECT_TRUE(StartProgram(u"/bin/true"_s, {u"--home"_s, dir.path()}).ok());
}

}  // namespace
