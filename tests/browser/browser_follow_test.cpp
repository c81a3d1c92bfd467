// The browser beside another program: what a real kaotool process writes or puts back shows on
// the page, in the preview and in the marks a moment later, without a click.

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "browser_program.h"
#include "installation.h"
#include "modal_driver.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using testing::TestInstallation;

using kao::testing::kHangMs;

// Colour at the picture's centre; a null picture gives an invalid QColor, so comparing it with a
// real colour fails instead of reading out of range.
QColor Middle(const QImage& picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// Runs the tool as a separate process and fails on a timeout or a non-zero exit, printing its
// error output; an ASSERT here returns only from this helper, not from the test.
void Kaotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(KAOTOOL_EXE), args);
    ASSERT_TRUE(tool.waitForFinished(kHangMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(BrowserFollows, AnotherProgramsWriteAndRestoreShowWithoutAClick)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Program p(Edition::Expansion, inst);
        p.start();
        const QColor original = TestInstallation::ColourOf(LibrarySet::Main, 7);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.browser()));
        // Hovering cell 7 shows the preview, so the later checks can see that the preview follows
        // the write too.
        QTest::mouseMove(p.browser().grid(), CellRect(7).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.browser().preview()->isVisible(); }, kHangMs));
        ASSERT_EQ(Middle(p.browser().preview()->pictures()[0]), original);

        // One magenta picture is appended for each of three sizes, 240x240, 96x120 and 60x60, each
        // named by its width, e.g. new96.png.
        QStringList write{u"write"_s, u"--home"_s, inst.home(), u"--set"_s, u"main"_s, u"--cg"_s, u"7"_s};
        for (const QSize size : {QSize(240, 240), QSize(96, 120), QSize(60, 60)}) {
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::magenta);
            const QString file = inst.home() + u"/new"_s + QString::number(size.width()) + u".png"_s;
            ASSERT_TRUE(picture.save(file));
            write << file;
        }
        Kaotool(write);
        // Copies cell 7 afresh at each call, so every wait sees the model's current state rather
        // than what it held before the write.
        const auto cell = [&] { return p.model().cells()[7]; };
        EXPECT_TRUE(QTest::qWaitFor([&] { return Middle(cell().picture) == QColor(Qt::magenta); }, kHangMs))
            << "the page shows the new portrait";
        EXPECT_TRUE(cell().marks.changed);
        EXPECT_EQ(Middle(p.browser().preview()->pictures()[0]), QColor(Qt::magenta)) << "and so does the preview";

        // Restoring CG 7 must bring back the installation's colour and clear the changed mark,
        // again without a click.
        Kaotool({u"restore"_s, u"--home"_s, inst.home(), u"--set"_s, u"main"_s, u"--cg"_s, u"7"_s});
        EXPECT_TRUE(QTest::qWaitFor([&] { return Middle(cell().picture) == original; }, kHangMs)) << "put back";
        EXPECT_FALSE(cell().marks.changed) << "a restored portrait is changed no longer";
        EXPECT_EQ(Middle(p.browser().preview()->pictures()[0]), original);
    });
}

}  // namespace
}  // namespace kao::browser
