// The page model against another program: the browser keeps its library files open with their
// tables between pages, and a write by kaotool in between must still show, pixels and sizes.

#include <gtest/gtest.h>

#include "browser/browser_model.h"
#include "config/path_set.h"
#include "library_fixture.h"
#include "picture/picture_io.h"
#include "platform/program_folder.h"
#include "tool_process.h"
#include "writers_fixture.h"

namespace kao::browser {
namespace {

using library::testing::Pattern;
using tool::testing::RunToolProcess;
using tool::testing::WritersInstallation;

std::vector<uint8_t> Pixels(const QImage& image) { return picture::PictureFromImage(image).pixels; }

TEST(BrowserModel, ShowsWhatAnotherProgramWroteBetweenTwoPages)
{
    WritersInstallation inst(8);  // M entries stored at 96 x 100: a write changes the size table
    platform::SetProgramFolder(QString::fromStdString(inst.home()));
    const config::PathSet paths = config::ResolvePathSet(Edition::Expansion);
    // Files trusted by their times at once, so that only their stamps tell a change.
    portraits::PortraitReader reader(std::chrono::milliseconds(0));
    BrowserModel model(Edition::Expansion, paths, reader);
    ASSERT_TRUE(model.showCategory(0));
    ASSERT_EQ(model.cells()[3].picture.size(), QSize(96, WritersInstallation::kStoredMHeight));
    ASSERT_EQ(model.readPortrait(3)[0].size(), QSize(240, 240));

    const auto files = inst.portraitFiles("new", 7);
    const auto written = RunToolProcess({"write", "--home", inst.home(), "--set", "main", "--cg", "3", files[0], files[1], files[2]});
    ASSERT_EQ(written.status, 0) << written.err;

    model.showPage(0);
    EXPECT_EQ(Pixels(model.cells()[3].picture), Pattern(96, 120, 7)) << "the new size table and pixels";
    EXPECT_EQ(Pixels(model.cells()[2].picture), Pattern(96, WritersInstallation::kStoredMHeight, WritersInstallation::PristineSeed(2)));
    const auto preview = model.readPortrait(3);
    EXPECT_EQ(Pixels(preview[0]), Pattern(240, 240, 7));
    EXPECT_EQ(Pixels(preview[1]), Pattern(96, 120, 7));
}

}  // namespace
}  // namespace kao::browser
