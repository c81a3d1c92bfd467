#include "tool/tool.h"

#include <QImage>
#include <QProcess>

#include <sstream>

#include <gtest/gtest.h>

#include "library/format.h"
#include "library_fixture.h"
#include "picture/picture_io.h"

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
        if (c.status == kExitFailure) EXPECT_NE(o.err.find("kaotool: "), std::string::npos) << c.name;
    }
}

TEST(Kaotool, InfoListGridAndExportShowTheFile)
{
    TempDir dir;
    const auto paths = SmallSet(dir);
    EXPECT_EQ(RunTool({"info", paths[1]}).out,
              "tag=KAO1\nEntryCount=3\nOffsetTablePos=32\nSizeCount=3\nSizeTablePos=56\n");
    const Outcome list = RunTool({"list", paths[1]});
    EXPECT_NE(list.out.find("0 92 raw 96 120 128\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" block 96 120 128\n"), std::string::npos) << list.out;

    ASSERT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid")}).status, kExitOk);
    EXPECT_EQ(library::testing::ReadBytes(dir.path("grid")).size(), 64u * 64 * 4);
    EXPECT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid")}).status, kExitFailure) << "no silent replacing";
    EXPECT_EQ(RunTool({"grid", paths[2], "1", dir.path("grid"), "--overwrite"}).status, kExitOk);

    for (const char* name : {"m.png", "m.bmp"}) {
        ASSERT_EQ(RunTool({"export", paths[1], "0", dir.path(name)}).status, kExitOk) << name;
        const QImage image(QString::fromStdString(dir.path(name)));
        ASSERT_EQ(image.size(), QSize(96, 120)) << name;
        // The fixture's pattern: blue = x + seed, green = y, red = seed (seed 1 for CG 0).
        EXPECT_EQ(image.pixel(5, 100), qRgb(1, 100, 6)) << name << ": upright, exact";
    }
    const Outcome all = RunTool({"export-all", paths[0], dir.path("all")});
    EXPECT_EQ(all.out, "written=3\nunreadable=0\n");
}

TEST(Kaotool, ConvertsBetweenTheScripts)
{
    const Outcome big5 = RunTool({"gb2big5", "搜索史武将 ABC"});
    ASSERT_EQ(big5.status, kExitOk) << big5.err;
    EXPECT_EQ(big5.out, "搜索史武將 ABC\n");
    EXPECT_EQ(RunTool({"big52gb", "編輯頭像"}).out, "编辑头像\n");
}

TEST(Kaotool, DemoInstallationResolvesAndTakesAWrite)
{
    TempDir dir;
    const std::string home = dir.path("demo");
    // The real program, as a user runs it.
    QProcess demo;
    demo.start(QStringLiteral(KAOTOOL_EXE), {u"demo"_s, QString::fromStdString(home)});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    const Outcome paths = RunTool({"paths", "--home", home, "--edition", "pk"});
    ASSERT_EQ(paths.status, kExitOk) << paths.err;
    const std::string grp = home + "/game/grp/";
    EXPECT_NE(paths.out.find("main_m=" + grp + "KAO_M.V13\n"), std::string::npos) << paths.out;
    EXPECT_NE(paths.out.find("added_m=" + grp + "EDIT_KAO_M.v13\n"), std::string::npos) << paths.out;

    const Outcome mainList = RunTool({"list", grp + "KAO_M.V13"});
    EXPECT_NE(mainList.out.find("\n1597 "), std::string::npos);
    EXPECT_NE(mainList.out.find(" block "), std::string::npos);
    EXPECT_NE(mainList.out.find(" raw "), std::string::npos);
    const Outcome addedList = RunTool({"list", grp + "EDIT_KAO_M.v13"});
    EXPECT_NE(addedList.out.find("\n239 "), std::string::npos);
    EXPECT_EQ(addedList.out.find(" block "), std::string::npos) << "users save into the added set: all raw";

    // Three pictures of the exact sizes go into CG 1500 of the main set and come back.
    const std::string pics[3] = {dir.path("l.png"), dir.path("m.png"), dir.path("s.png")};
    const QSize sizes[3] = {{240, 240}, {96, 120}, {60, 60}};
    for (int s = 0; s < 3; ++s) {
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
    EXPECT_EQ(RunTool({"write", "--home", home, "--set", "main", "--cg", "5", pics[0], pics[1], pics[2]}).status,
              kExitFailure) << "CG 5 of the demo's main set is block-compressed";
}

}  // namespace
}  // namespace kao::tool
