/*
 * Tests the kaotool command line, mostly by calling Run in this process through RunTool, which
 * captures both output streams in string streams; one test starts the built program with QProcess
 * to make a demo installation. The tests check exit statuses for usage errors, failures and
 * success, and the exact text printed by info, list, paths, export-set, import-set, restore and
 * frame. They also check that library files stay byte for byte unchanged wherever a command should
 * not write. The Batch and FitBatch fixtures build a TestInstallation with CG 3 block-compressed
 * and put --home into each command. The frame tests paste a bench portrait into larger artwork and
 * check the face and frames reported.
 */
#include "tool/tool.h"

#include <QDir>
#include <QSysInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "library/format.h"
#include "installation.h"
#include "library_fixture.h"
#include "picture/picture_io.h"
#include "testing_home.h"

using namespace Qt::StringLiterals;

namespace kao::tool {

using namespace kao::picture;
namespace {

using library::testing::TempDir;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// args starts with the command, not a program name; the returned Outcome holds the status together
// with everything printed on either stream.
Outcome RunTool(std::vector<std::string> args)
{
    std::ostringstream out, err;
    Io io{out, err};
    const int status = Run(args, io);
    return {status, out.str(), err.str()};
}

// One CG in each of three files: raw, raw, block-compressed.
library::SetPaths SmallSet(const TempDir& dir)
{
    return library::testing::MakeSet(dir, {0, 0, library::kBlockKind});
}

TEST(Kaotool, ExitStatusesSayUsageFailureOrSuccess)
{
    TempDir dir;
    const auto paths = SmallSet(dir);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    // Each case pairs arguments with the expected status: kExitUsage when the command line cannot
    // be parsed, kExitFailure when a parsed command fails on its files, kExitOk on success.
    const Case cases[] = {
        {"no command", {}, kExitUsage},
        {"unknown command", {"frobnicate"}, kExitUsage},
        {"missing argument", {"info"}, kExitUsage},
        {"unknown option", {"list", paths[1], "--fast"}, kExitUsage},
        {"CG that is not a number", {"grid", paths[1], "x", dir.path("g")}, kExitUsage},
        {"bad --set", {"write", "--set", "side", "--cg", "1", "a", "b", "c"}, kExitUsage},
        {"missing file", {"info", dir.path("nothing")}, kExitFailure},
        {"CG past the end", {"export", paths[1], "3", dir.path("x.png")}, kExitFailure},
        {"unreadable picture for write", {"write", "--set", "main", "--cg", "0", dir.path("no.png"), "b", "c"}, kExitFailure},
        {"info", {"info", paths[1]}, kExitOk},
        {"help", {"--help"}, kExitOk},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(c.args);
        EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
        // Failures, unlike usage errors, must explain themselves on stderr with the kaotool:
        // prefix.
        if (c.status == kExitFailure) EXPECT_NE(o.err.find("kaotool: "), std::string::npos) << c.name;
    }
}

TEST(Kaotool, InfoListGridAndExportShowTheFile)
{
    TempDir dir;
    const auto paths = SmallSet(dir);
    // The exact text is compared, so any change to the order or format of the NAME=value lines
    // shows up here.
    EXPECT_EQ(RunTool({"info", paths[1]}).out,
              "tag=KAO1\nEntryCount=3\nOffsetTablePos=32\nSizeCount=3\nSizeTablePos=56\n");
    const Outcome list = RunTool({"list", paths[1]});
    // The line for CG 0 must say raw with 96 120 128, and some line must name a block entry.
    EXPECT_NE(list.out.find("0 92 raw 96 120 128\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" block 96 120 128\n"), std::string::npos) << list.out;

    ASSERT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid")}).status, kExitOk);
    // The grid file holds 64 by 64 pixels of 4 bytes each: 64 * 64 * 4 = 16384 bytes.
    EXPECT_EQ(library::testing::ReadBytes(dir.path("grid")).size(), 64u * 64 * 4);
    EXPECT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid")}).status, kExitFailure) << "no silent replacing";
    EXPECT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid"), "--overwrite"}).status, kExitOk);

    // PNG and BMP output are both decoded back by Qt, so neither format may flip rows or change a
    // colour.
    for (const char* name : {"m.png", "m.bmp"}) {
        ASSERT_EQ(RunTool({"export", paths[1], "0", dir.path(name)}).status, kExitOk) << name;
        const QImage image(QString::fromStdString(dir.path(name)));
        // At pixel (5, 100) the pattern gives red 1, green 100 and blue 5 + 1 = 6, which is the
        // qRgb(1, 100, 6) checked below.
        ASSERT_EQ(image.size(), QSize(96, 120)) << name;
        // The fixture's pattern: blue = x + seed, green = y, red = seed (seed 1 for CG 0).
        EXPECT_EQ(image.pixel(5, 100), qRgb(1, 100, 6)) << name << ": upright, exact";
    }
    const Outcome all = RunTool({"export-all", paths[0], dir.path("all")});
    EXPECT_EQ(all.out, "written=3\nunreadable=0\n");
}

TEST(Kaotool, ConvertsBetweenTheScripts)
{
    // Each conversion prints its result followed by a newline, and the ASCII part is carried
    // through unchanged.
    const Outcome big5 = RunTool({"gb2big5", "搜索史武将 ABC"});
    ASSERT_EQ(big5.status, kExitOk) << big5.err;
    EXPECT_EQ(big5.out, "搜索史武將 ABC\n");
    EXPECT_EQ(RunTool({"big52gb", "編輯頭像"}).out, "编辑头像\n");
}

// Registry mode on a player's home where the game lives in a Steam compatibility prefix: the game
// folder, the documents folder and the prefix= line all come from that prefix, and the lines keep
// their order.
TEST(Kaotool, PathsInRegistryModeComeFromThePrefixHoldingTheKey)
{
    if (QSysInfo::kernelType() == u"winnt"_s)
        GTEST_SKIP() << "on Windows the game folder comes from the system's own registry (scripts/windows-scenarios.sh)";
    kao::platform::testing::FakeHome home;
    ASSERT_TRUE(home.isValid());
    QFile hive(QStringLiteral(KAO_TEST_DATA_DIR) + u"/wine-user.reg"_s);
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    ASSERT_FALSE(home.makePrefix(u".wine"_s).isEmpty());
    // Two prefixes exist, and only the compatibility prefix gets the registry hive, so the tool
    // must find the one holding the key rather than the default .wine.
    const QString prefix = home.makePrefix(u".local/share/Steam/steamapps/compatdata/200/pfx"_s, hive.readAll());
    ASSERT_FALSE(prefix.isEmpty());
    // Set.ini turns AUTOREADPATH on for the game's section, with CR LF line ends.
    ASSERT_TRUE(home.writeFile(u"kao/Set.ini"_s, "[Velmora13]\r\nAUTOREADPATH=1\r\n"));

    const Outcome paths = RunTool({"paths", "--home", home.path(u"kao"_s).toStdString(), "--edition", "pk"});
    ASSERT_EQ(paths.status, kExitOk) << paths.err;
    // Only the part before each '=' is compared for order, so the values, which depend on the
    // temporary home, stay out of that check.
    const QStringList lines = QString::fromStdString(paths.out).split(u'\n', Qt::SkipEmptyParts);
    QStringList keys;
    for (const QString& line : lines) keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, QStringList({u"game"_s, u"added"_s, u"edit_data"_s, u"main_l"_s, u"main_m"_s, u"main_s"_s,
                                 u"added_l"_s, u"added_m"_s, u"added_s"_s, u"tables"_s, u"prefix"_s}));
    const QString game = prefix + u"/drive_c/Program Files (x86)/Zemtra/Velmora13 PK/"_s;
    // The values checked all lie under the prefix: the game folder under drive_c, the documents
    // folder of the prefix's user, and the prefix line itself.
    for (const QString& line :
         {u"game="_s + game, u"main_l="_s + game + u"grp/KAO_l.V13"_s,
          u"edit_data="_s + prefix + u"/drive_c/users/root/Documents/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s,
          u"prefix="_s + prefix})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << paths.out;
}

TEST(Kaotool, DemoInstallationResolvesAndTakesAWrite)
{
    TempDir dir;
    const std::string home = dir.path("demo");
    // The real program, as a user runs it.
    QProcess demo;
    demo.start(QStringLiteral(KAOTOOL_EXE), {u"demo"_s, QString::fromStdString(home)});
    // Only a hang takes this long: thousands of portraits, under sanitizers on a loaded machine.
    ASSERT_TRUE(demo.waitForFinished(30 * 60 * 1000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    EXPECT_EQ(RunTool({"demo", home}).status, kExitFailure) << "a folder with files in it is not replaced silently";

    const Outcome paths = RunTool({"paths", "--home", home, "--edition", "pk"});
    ASSERT_EQ(paths.status, kExitOk) << paths.err;
    const std::string grp = home + "/game/grp/";
    // kaotool prints paths with forward slashes, on Windows too.
    const std::string printed = QDir::fromNativeSeparators(QString::fromStdString(grp)).toStdString();
    EXPECT_NE(paths.out.find("main_m=" + printed + "KAO_M.V13\n"), std::string::npos) << paths.out;
    EXPECT_NE(paths.out.find("added_m=" + printed + "EDIT_KAO_M.v13\n"), std::string::npos) << paths.out;
    EXPECT_TRUE(paths.out.ends_with("\nprefix=\n")) << "manual paths search no prefix\n" << paths.out;

    const Outcome mainList = RunTool({"list", grp + "KAO_M.V13"});
    // A line starting with 1597 means the list reaches CG 1597, which with CG 0 makes the 1598
    // portraits export-set counts below; the leading newline keeps a longer number ending in 1597
    // from matching.
    EXPECT_NE(mainList.out.find("\n1597 "), std::string::npos);
    EXPECT_NE(mainList.out.find(" block "), std::string::npos);
    EXPECT_NE(mainList.out.find(" raw "), std::string::npos);
    const Outcome addedList = RunTool({"list", grp + "EDIT_KAO_M.v13"});
    EXPECT_NE(addedList.out.find("\n239 "), std::string::npos);
    EXPECT_EQ(addedList.out.find(" block "), std::string::npos) << "users save into the added set: all raw";

    // Three pictures of the exact sizes go into CG 1500 of the main set and come back.
    const std::string pics[3] = {dir.path("l.png"), dir.path("m.png"), dir.path("s.png")};
    // These are the exact sizes for L, M and S in that order; the first write below passes the 96
    // by 120 M picture as L, where 240 by 240 is needed.
    const QSize sizes[3] = {{240, 240}, {96, 120}, {60, 60}};
    for (int s = 0; s < 3; ++s) {
        // Red is 10 * s, so the M picture (s = 1) is (10, 200, 30), the colour later read back
        // from CG 1500.
        QImage image(sizes[s], QImage::Format_RGB32);
        image.fill(QColor(10 * s, 200, 30));
        ASSERT_TRUE(image.save(QString::fromStdString(pics[s])));
    }
    EXPECT_EQ(RunTool({"write", "--home", home, "--set", "main", "--cg", "1500", pics[1], pics[1], pics[2]}).status,
              kExitFailure) << "wrong size for L is refused";
    const Outcome write = RunTool({"write", "--home", home, "--set", "main", "--cg", "1500", pics[0], pics[1], pics[2]});
    ASSERT_EQ(write.status, kExitOk) << write.err;
    ASSERT_EQ(RunTool({"export", grp + "KAO_M.V13", "1500", dir.path("back.png")}).status, kExitOk);
    EXPECT_EQ(QImage(QString::fromStdString(dir.path("back.png"))).pixel(50, 60), qRgb(10, 200, 30));

    // CG 5 of the demo's main set is block-compressed: written in its kind, shown near the
    // picture, and its original restored byte for byte.
    std::vector<std::vector<uint8_t>> unwritten;
    // The three main files are saved before the block write so that restore can be checked against
    // them byte for byte.
    for (const char* name : {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"}) unwritten.push_back(library::testing::ReadBytes(grp + name));
    const Outcome block = RunTool({"write", "--home", home, "--set", "main", "--cg", "5", pics[0], pics[1], pics[2]});
    ASSERT_EQ(block.status, kExitOk) << block.err;
    ASSERT_EQ(RunTool({"export", grp + "KAO_M.V13", "5", dir.path("block.png")}).status, kExitOk);
    const QColor shown = QImage(QString::fromStdString(dir.path("block.png"))).pixelColor(50, 60);
    // The distance is the sum of the channel differences from (10, 200, 30) and must be at most
    // 12: for example, (13, 196, 34) gives 3 + 4 + 4 = 11.
    EXPECT_LE(std::abs(shown.red() - 10) + std::abs(shown.green() - 200) + std::abs(shown.blue() - 30), 12) << shown.name().toStdString();
    const Outcome restored = RunTool({"restore", "--home", home, "--set", "main", "--cg", "5"});
    ASSERT_EQ(restored.status, kExitOk) << restored.err;
    // k walks unwritten in the same file order used when it was filled.
    int k = 0;
    for (const char* name : {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"})
        EXPECT_TRUE(library::testing::ReadBytes(grp + name) == unwritten[k++]) << name << ": restored byte for byte";

    // Exporting the main set and importing the same folder back changes no byte.
    std::vector<std::vector<uint8_t>> before;
    // The state after restore is taken as the baseline, so the round trip below is checked against
    // the files as they now are.
    for (const char* name : {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"}) before.push_back(library::testing::ReadBytes(grp + name));
    const std::string folder = dir.path("main-set");
    const Outcome exported = RunTool({"export-set", "--home", home, "--set", "main", folder});
    ASSERT_EQ(exported.status, kExitOk) << exported.err;
    // 1598 portraits at three sizes make 1598 * 3 = 4794 files.
    EXPECT_EQ(exported.out, "portraits=1598\nfiles=4794\nunreadable=0\n");
    const Outcome imported = RunTool({"import-set", "--home", home, "--set", "main", folder});
    ASSERT_EQ(imported.status, kExitOk) << imported.err;
    // Every picture matches what the files hold, so all 1598 count as unchanged and nothing is
    // written.
    EXPECT_EQ(imported.out, "written=0\nunchanged=1598\nrefused=0\n");
    int i = 0;
    for (const char* name : {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"})
        EXPECT_TRUE(library::testing::ReadBytes(grp + name) == before[i++]) << name;
}

}  // namespace
}  // namespace kao::tool

namespace kao::tool {
namespace {

using kao::testing::TestInstallation;

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which compares unequal to any nonempty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The six library files' bytes.
std::vector<QByteArray> SetBytes(const TestInstallation& inst)
{
    std::vector<QByteArray> out;
    // The order is main L, M, S, then added L, M, S, so indices 0 to 2 are the main set and 3 to 5
    // the added set; the tests below index into it this way.
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added})
        for (int s = 0; s < 3; ++s) out.push_back(Bytes(inst.library(set, static_cast<PortraitSize>(s))));
    return out;
}

void SavePng(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // An ASSERT in a helper returns only from the helper; the calling test goes on after a failed
    // save.
    ASSERT_TRUE(image.save(path));
}

// Each test gets a fresh installation whose main set exports 40 portraits, with CG 3
// block-compressed.
struct Batch : ::testing::Test {
    TestInstallation inst{40, 40, {3}};  // CG 3 is block-compressed
    std::string home = inst.home().toStdString();
    QString folder = inst.home() + u"/pictures"_s;
    Outcome run(std::vector<std::string> args)
    {
        // Inserted after the command name: {"restore", "--set", ...} becomes {"restore", "--home",
        // home, "--set", ...}; args must not be empty.
        args.insert(args.begin() + 1, {"--home", home});
        return RunTool(std::move(args));
    }
};

TEST_F(Batch, ExportThenImportChangesNoByteAndRefusesToOverwrite)
{
    const auto before = SetBytes(inst);
    const Outcome exported = run({"export-set", "--set", "main", folder.toStdString()});
    ASSERT_EQ(exported.status, kExitOk) << exported.err;
    // 40 portraits at three sizes make 120 files.
    EXPECT_EQ(exported.out, "portraits=40\nfiles=120\nunreadable=0\n");
    // Files are named by CG number and size letter, and CG 7's M picture carries the fixture's
    // colour for CG 7 of the main set.
    EXPECT_EQ(QImage(folder + u"/7_M.png"_s).pixelColor(5, 5), TestInstallation::ColourOf(LibrarySet::Main, 7));

    const Outcome imported = run({"import-set", "--set", "main", folder.toStdString()});
    ASSERT_EQ(imported.status, kExitOk) << imported.err;
    EXPECT_EQ(imported.out, "written=0\nunchanged=40\nrefused=0\n");
    EXPECT_EQ(SetBytes(inst), before);

    EXPECT_EQ(run({"export-set", "--set", "main", folder.toStdString()}).status, kExitFailure) << "no silent replacing";
    EXPECT_EQ(run({"export-set", "--set", "main", folder.toStdString(), "--overwrite"}).status, kExitOk);

    // zlib's fastest level: other bytes, the same pictures.
    const QString fast = inst.home() + u"/fast"_s;
    const Outcome fastExport = run({"export-set", "--set", "main", fast.toStdString(), "--fast"});
    ASSERT_EQ(fastExport.status, kExitOk) << fastExport.err;
    EXPECT_EQ(fastExport.out, exported.out);
    // Files written at another compression level give other bytes, so unequal files show that
    // --fast took effect, while the import below still finds every portrait unchanged.
    EXPECT_NE(Bytes(fast + u"/7_L.png"_s), Bytes(folder + u"/7_L.png"_s));
    EXPECT_EQ(run({"import-set", "--set", "main", fast.toStdString()}).out, "written=0\nunchanged=40\nrefused=0\n");
}

TEST_F(Batch, PartialPortraitKeepsItsOtherSizesAndDryRunWritesNothing)
{
    QDir().mkpath(folder);
    // Only CG 5's M picture is in the folder, so CG 5's L and S must stay as they were.
    SavePng(folder + u"/5_M.png"_s, {96, 120}, Qt::cyan);
    const auto before = SetBytes(inst);
    const Outcome dry = run({"import-set", "--set", "added", folder.toStdString(), "--dry-run"});
    ASSERT_EQ(dry.status, kExitOk) << dry.err;
    // The installation's CGs 13, 21, 29 and 37 point at CG 5's entry: they change with it.
    EXPECT_EQ(dry.out, "would write CG 5: M; also changes CG 13 (M), CG 21 (M), CG 29 (M), CG 37 (M)\n"
                       "written=0\nunchanged=0\nrefused=0\n");
    // The dry run prints the same report a write would, yet all six files compare equal
    // afterwards.
    EXPECT_EQ(SetBytes(inst), before);

    const Outcome done = run({"import-set", "--set", "added", folder.toStdString()});
    ASSERT_EQ(done.status, kExitOk) << done.err;
    const auto after = SetBytes(inst);
    EXPECT_EQ(after[3], before[3]) << "added L unchanged";
    EXPECT_NE(after[4], before[4]) << "added M written";
    EXPECT_EQ(after[5], before[5]) << "added S unchanged";
    EXPECT_EQ(after[1], before[1]) << "the main set is not touched";
}

TEST_F(Batch, ProblemsAreListedTogetherAndNothingIsWrittenUnlessForced)
{
    QDir().mkpath(folder);
    SavePng(folder + u"/1_L.png"_s, {100, 100}, Qt::red);          // wrong size
    QFile garbage(folder + u"/2_S.png"_s);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    SavePng(folder + u"/99_M.png"_s, {96, 120}, Qt::red);          // outside the files
    SavePng(folder + u"/3_L.png"_s, {240, 240}, Qt::red);          // valid, a block-compressed entry
    SavePng(folder + u"/6_S.png"_s, {60, 60}, Qt::darkGreen);      // valid
    const auto before = SetBytes(inst);
    // The folder holds five pictures: three are refused (wrong size, undecodable, and CG 99 beyond
    // the installation's CGs) and two are valid. The valid two are reported as would-write but not
    // written, because any refusal stops the whole import.
    const Outcome refused = run({"import-set", "--set", "main", folder.toStdString()});
    EXPECT_EQ(refused.status, kExitFailure);
    for (const char* cg : {"refused CG 1:", "refused CG 2:", "refused CG 99:"})
        EXPECT_NE(refused.out.find(cg), std::string::npos) << cg << "\n" << refused.out;
    EXPECT_NE(refused.out.find("refused=3\n"), std::string::npos);
    // CG 3 is block-compressed, so besides its would-write line it gets an encode line.
    EXPECT_NE(refused.out.find("would write CG 3: L; also changes CG 11 (L)"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\nencode CG 3: L\n"), std::string::npos) << refused.out;
    EXPECT_EQ(SetBytes(inst), before) << "nothing written";

    // --force-valid writes the two valid pictures despite the refusals: CG 3's L changes main L
    // (index 0), and CG 6's S changes main S (index 2).
    const Outcome forced = run({"import-set", "--set", "main", folder.toStdString(), "--force-valid"});
    EXPECT_EQ(forced.status, kExitOk) << forced.err;
    EXPECT_NE(forced.out.find("written=2\n"), std::string::npos) << forced.out;
    EXPECT_NE(SetBytes(inst)[0], before[0]);
    EXPECT_NE(SetBytes(inst)[2], before[2]);
}

TEST_F(Batch, RestorePutsOriginalsBackForOneOrAll)
{
    QDir().mkpath(folder);
    // CGs 4 and 6 get L and S pictures but no M, so restore lists L S for the CGs that share CG
    // 4's entries.
    for (int cg : {4, 6}) {
        SavePng(folder + u"/"_s + QString::number(cg) + u"_L.png"_s, {240, 240}, Qt::magenta);
        SavePng(folder + u"/"_s + QString::number(cg) + u"_S.png"_s, {60, 60}, Qt::magenta);
    }
    const auto before = SetBytes(inst);
    ASSERT_EQ(run({"import-set", "--set", "main", folder.toStdString()}).status, kExitOk);
    ASSERT_NE(SetBytes(inst), before);

    const Outcome one = run({"restore", "--set", "main", "--cg", "4"});
    ASSERT_EQ(one.status, kExitOk) << one.err;
    EXPECT_EQ(one.out, "restored=1\nrestored CG 4; also changes CG 12 (L S), CG 20 (L S), CG 28 (L S), CG 36 (L S)\n");
    // CG 7 was never written, so restore counts 0 and says why.
    EXPECT_EQ(run({"restore", "--set", "main", "--cg", "7"}).out, "restored=0\nunchanged CG 7 (never changed, nothing to restore)\n");
    // --all takes back CG 6 as well, after which all six files equal their state before the
    // import.
    const Outcome all = run({"restore", "--set", "main", "--all"});
    ASSERT_EQ(all.status, kExitOk) << all.err;
    EXPECT_EQ(SetBytes(inst), before) << "every byte as it was";
    // Neither --cg nor --all is given, which is a usage error.
    EXPECT_EQ(run({"restore", "--set", "main"}).status, kExitUsage);
}

}  // namespace
}  // namespace kao::tool

namespace kao::tool {
namespace {

using kao::testing::TestInstallation;

// A large picture with the bench's astronaut portrait pasted in at four times its size.
void SaveArtwork(const QString& path, QSize size, bool withFace)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(QColor(90, 120, 160));
    if (withFace) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The portrait is drawn into a 960 by 960 square, four times its 240 L size, whose top
        // left lies a third of the width and a sixth of the height in: (1000, 333) for a 3000 by
        // 2000 canvas.
        p.drawImage(QRect(size.width() / 3, size.height() / 6, 960, 960), QImage(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png")));
    }
    ASSERT_TRUE(canvas.save(path));
}

TEST(FrameCommand, PrintsFaceAndFramesAndWritesThePortraitsOnce)
{
    library::testing::TempDir dir;
    const QString photo = QString::fromStdString(dir.path("photo.jpg"));
    SaveArtwork(photo, {3000, 2000}, true);
    const Outcome framed = RunTool({"frame", photo.toStdString()});
    ASSERT_EQ(framed.status, kExitOk) << framed.err;
    const QStringList lines = QString::fromStdString(framed.out).split(u'\n', Qt::SkipEmptyParts);
    // Four lines in order (face, L, M, S), each a rectangle given as x,y,width,height that must
    // lie inside the picture.
    ASSERT_EQ(lines.size(), 4) << framed.out;
    const QStringList keys{u"face="_s, u"L="_s, u"M="_s, u"S="_s};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(lines[i].startsWith(keys[i])) << framed.out;
        const QStringList n = lines[i].mid(keys[i].size()).split(u',');
        ASSERT_EQ(n.size(), 4) << framed.out;
        // For the face line, the centre must fall in the portrait's face area scaled by four from
        // (1000, 333): from x 1348 and y 597, 280 pixels wide and high.
        const QRect r(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        EXPECT_TRUE(QRect(0, 0, 3000, 2000).contains(r)) << lines[i].toStdString();
        // The face pasted at (1000, 333) with its portrait four times larger.
        if (i == 0) EXPECT_TRUE(QRect(1000 + 87 * 4, 333 + 66 * 4, 70 * 4, 70 * 4).contains(r.center())) << framed.out;
    }

    const std::string out = dir.path("out");
    QDir().mkpath(QString::fromStdString(out));
    // --out writes L.png, M.png and S.png at their exact sizes while printing the same text as
    // without it.
    const Outcome written = RunTool({"frame", photo.toStdString(), "--out", out});
    ASSERT_EQ(written.status, kExitOk) << written.err;
    EXPECT_EQ(written.out, framed.out) << "the same frames with and without --out";
    const QSize sizes[3] = {{240, 240}, {96, 120}, {60, 60}};
    int k = 0;
    for (const char* name : {"/L.png", "/M.png", "/S.png"}) EXPECT_EQ(QImage(QString::fromStdString(out + name)).size(), sizes[k++]);
    EXPECT_EQ(RunTool({"frame", photo.toStdString(), "--out", out}).status, kExitFailure) << "no silent replacing";
    EXPECT_EQ(RunTool({"frame", photo.toStdString(), "--out", out, "--overwrite"}).status, kExitOk);

    const QString plain = QString::fromStdString(dir.path("plain.png"));
    SaveArtwork(plain, {1200, 900}, false);
    // Without a face the first line is face=none, and the frames are still printed.
    const Outcome none = RunTool({"frame", plain.toStdString()});
    ASSERT_EQ(none.status, kExitOk) << none.err;
    EXPECT_TRUE(none.out.starts_with("face=none\nL=")) << none.out;

    // A missing file and an undecodable one both fail, while no picture at all, or --size 3, is a
    // usage error.
    EXPECT_EQ(RunTool({"frame", dir.path("missing.jpg")}).status, kExitFailure);
    const QString broken = QString::fromStdString(dir.path("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not a picture");
    f.close();
    EXPECT_EQ(RunTool({"frame", broken.toStdString()}).status, kExitFailure);
    EXPECT_EQ(RunTool({"frame"}).status, kExitUsage);
    EXPECT_EQ(RunTool({"frame", photo.toStdString(), "--size", "3"}).status, kExitUsage);
}

struct FitBatch : ::testing::Test {
    TestInstallation inst{40, 40, {3}};
    std::string home = inst.home().toStdString();
    QString folder = inst.home() + u"/art"_s;
    Outcome run(std::vector<std::string> args)
    {
        args.insert(args.begin() + 1, {"--home", home});
        return RunTool(std::move(args));
    }
};

TEST_F(FitBatch, PicturesOfAnySizeAreFramedAndSaySoInTheDryRunToo)
{
    QDir().mkpath(folder);
    SaveArtwork(folder + u"/5.jpg"_s, {3000, 2000}, true);
    SaveArtwork(folder + u"/6_L.png"_s, {800, 600}, false);
    // With --fit each picture is framed first: the dry run opens with one frame line per CG saying
    // whether a face was found, followed by the would-write lines; the face-less 6_L.png supplies
    // only L.
    const std::vector<std::string> args{"import-set", "--set", "main", folder.toStdString(), "--fit"};

    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    const Outcome dry = run(dryArgs);
    ASSERT_EQ(dry.status, kExitOk) << dry.err;
    EXPECT_TRUE(dry.out.starts_with("frame CG 5: face\nframe CG 6: no-face\nwould write CG 5: L M S")) << dry.out;
    EXPECT_NE(dry.out.find("would write CG 6: L;"), std::string::npos) << dry.out;

    // Without --fit the same folder is what it always was: 6_L.png is of the wrong size, 5.jpg no name it takes.
    const Outcome exact = run({"import-set", "--set", "main", folder.toStdString(), "--dry-run"});
    EXPECT_EQ(exact.out.find("frame CG"), std::string::npos) << exact.out;
    EXPECT_NE(exact.out.find("refused CG 6"), std::string::npos) << exact.out;

    const Outcome done = run(args);
    ASSERT_EQ(done.status, kExitOk) << done.err;
    EXPECT_NE(done.out.find("write CG 5: L M S"), std::string::npos) << done.out;
    // Two written: CG 5 and CG 6.
    EXPECT_NE(done.out.find("written=2"), std::string::npos) << done.out;
}

TEST_F(FitBatch, AnExportedSetComesBackUnchangedWithFitToo)
{
    ASSERT_EQ(run({"export-set", "--set", "main", folder.toStdString()}).status, kExitOk);
    // Exported pictures already have exact sizes, so --fit takes them as they are and reports them
    // as exact, and the reimport still finds all 40 unchanged.
    const Outcome imported = run({"import-set", "--set", "main", folder.toStdString(), "--fit"});
    ASSERT_EQ(imported.status, kExitOk) << imported.err;
    EXPECT_NE(imported.out.find("frame CG 7: exact\n"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("written=0\nunchanged=40\nrefused=0\n"), std::string::npos) << imported.out;
}

}  // namespace
}  // namespace kao::tool
