// The browser on the screen it runs on (ctest runs this program on several screen sizes and
// scale factors): it opens inside the screen, its rows of controls stay in reach, its grid
// scales at whole factors and its texts are not clipped; the docked choice window stays on the
// screen. KAO_GRID_SCALE is the factor the grid takes in a window as large as the screen.

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/choice_window.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "browser_program.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using testing::TestInstallation;

QRect OnScreen(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

QRect Room(const QWidget& w) { return w.screen()->availableGeometry(); }

std::vector<QAbstractButton*> Buttons(BrowserWindow& b)
{
    std::vector<QAbstractButton*> all = {b.searchButton(), b.scriptButton(0), b.scriptButton(1), b.packsButton(),
                                         b.changedButton(), b.settingsButton(), b.editButton(), b.exitButton()};
    for (int k = 0; k < game::kPageButtonCount; ++k) all.push_back(b.pageButton(k));
    return all;
}

// Every control the user needs is on the screen and shows its whole text, in both scripts.
void ExpectInReachAndWhole(BrowserWindow& b, const char* when)
{
    SCOPED_TRACE(when);
    const QRect room = Room(b);
    EXPECT_TRUE(room.contains(OnScreen(&b))) << "the window inside the screen";
    for (int script : {1, 0}) {
        b.scriptButton(script)->click();
        for (QAbstractButton* button : Buttons(b)) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(button->isVisibleTo(&b) == false || room.contains(OnScreen(button)));
            EXPECT_TRUE(b.rect().contains(QRect(button->mapTo(&b, QPoint(0, 0)), button->size())));
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << button->text().toStdString();
        }
        EXPECT_TRUE(b.rect().contains(QRect(b.pathLabel()->mapTo(&b, QPoint(0, 0)), b.pathLabel()->size())));
    }
}

// The program started on a small installation.
class BrowserOnThisScreen : public ::testing::Test {
protected:
    void SetUp() override { p.start(); }

    TestInstallation inst{40, 40};
    Program p{Edition::Expansion, inst};
    BrowserWindow& b = p.browser();
    const QRect room = Room(b);
};

TEST_F(BrowserOnThisScreen, OpensInsideWithItsControlsInReach)
{
    if (room.height() >= 809 + 60 && room.width() >= 1000 + 20)
        EXPECT_EQ(b.size(), QSize(1000, 809)) << "the described size where there is room";
    EXPECT_EQ(b.grid()->scale(), 1);
    ExpectInReachAndWhole(b, "as opened");

    // The choice window docks beside the browser and stays on the screen wherever it stands.
    QWidget& choice = p.program->choiceWindow();
    for (const QPoint at : {room.topLeft(), QPoint(room.right() - b.width() + 1, room.top())}) {
        b.move(at);
        b.dockChoiceWindow();
        EXPECT_TRUE(room.contains(choice.frameGeometry())) << at.x();
        if (room.width() >= b.frameGeometry().width() + choice.frameGeometry().width())
            EXPECT_FALSE(choice.frameGeometry().intersects(b.frameGeometry())) << "beside it, where the screen has room";
    }
}

TEST_F(BrowserOnThisScreen, ThePortraitUnderThePointerIsPreviewedOnTheScreen)
{
    // The browser in the screen's bottom right corner, the pointer over the last cell of a row
    // in view: the preview that follows the pointer turns to the pointer's other side instead
    // of leaving the screen.
    b.move(room.bottomRight() - QPoint(b.frameGeometry().width(), b.frameGeometry().height()) + QPoint(1, 1));
    for (const int cell : {0, 31}) {
        SCOPED_TRACE(cell);
        const QPoint inGrid = CellRect(cell).center();
        QCursor::setPos(b.grid()->mapToGlobal(inGrid));
        QTest::mouseMove(b.grid(), inGrid);
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.preview()->isVisible(); }, 60000));
        EXPECT_TRUE(room.contains(b.preview()->frameGeometry())) << "the preview inside the screen";
        emit b.grid()->backgroundHovered();  // the pointer between cells: the preview goes
        ASSERT_FALSE(b.preview()->isVisible());
    }
}

TEST_F(BrowserOnThisScreen, ASizeChosenOnALargerScreenIsFittedToThisOne)
{
    config::BrowserState state = b.shownState();
    state.size = QSize(5000, 4000);
    b.restoreShown(state);
    EXPECT_TRUE(room.contains(OnScreen(&b)));
    ExpectInReachAndWhole(b, "fitted");
}

TEST_F(BrowserOnThisScreen, AWindowAsLargeAsTheScreenScalesTheGridAtAWholeFactor)
{
    b.setGeometry(room);
    const int scale = qEnvironmentVariableIntValue("KAO_GRID_SCALE");
    ASSERT_GT(scale, 0) << "KAO_GRID_SCALE names the factor this screen allows";
    EXPECT_EQ(b.grid()->scale(), scale);
    EXPECT_EQ(b.grid()->size(), QSize(1000, 760) * scale);
    ExpectInReachAndWhole(b, "as large as the screen");

    // The cells scale with the grid: a press in the middle of cell 9, drawn k times larger,
    // opens cell 9's portrait.
    QTest::mouseClick(b.grid(), Qt::LeftButton, {}, CellRect(9).center() * scale);
    ASSERT_EQ(p.editor.opened.size(), 1u);
    EXPECT_EQ(p.editor.opened.back().cg, p.cgs()[9]);
    // Portraits are drawn in whole pixels: each source pixel a k x k block of its own colour
    // (away from the selection frame and the marks drawn over the cell).
    const QImage shot = b.grid()->grab().toImage();
    const QImage portrait = p.model().cells()[9].picture;
    const qreal dpr = shot.devicePixelRatio();
    for (const QPoint source : {QPoint(10, 10), QPoint(50, 60), QPoint(80, 110)}) {
        const QPointF centre = QPointF(CellRect(9).topLeft() + source) * scale + QPointF(scale, scale) / 2;
        EXPECT_EQ(shot.pixelColor((centre * dpr).toPoint()).rgb(), portrait.pixelColor(source).rgb()) << source.x();
    }

    // Back to the smallest window the screen allows: one whole factor, the grid in a scroll area.
    b.resize(b.minimumSize());
    EXPECT_EQ(b.grid()->scale(), 1);
    ExpectInReachAndWhole(b, "at the smallest");
}

}  // namespace
}  // namespace kao::browser
