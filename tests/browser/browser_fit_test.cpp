// The browser on the screen it runs on (ctest runs this program on several screen sizes and
// scale factors): it opens inside the screen, its rows of controls stay in reach and its texts
// are not clipped; maximised, its grid fills the window, drawn in whole steps of device pixels or
// smoothly filtered, never with pixels of uneven width; the docked choice window stays on the
// screen.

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
#include "library/format.h"
#include "library/library_writer.h"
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

// An M portrait of one-pixel stripes, black and white: drawn at any scale, the width of its
// pixels shows.
std::array<library::Picture, 3> StripedPortrait()
{
    std::array<library::Picture, 3> pictures;
    for (int s = 0; s < 3; ++s) {
        const auto& d = library::kPortraitDims[s];
        pictures[s] = {d.width, d.height, std::vector<uint8_t>(static_cast<std::size_t>(d.width) * d.height * 4)};
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                std::fill_n(pictures[s].pixels.begin() + (static_cast<std::ptrdiff_t>(y) * d.width + x) * 4, 3, x % 2 ? 255 : 0);
    }
    return pictures;
}
constexpr int kStripedCell = 9;

// The program started on a small installation, with cell 9's portrait striped.
class BrowserOnThisScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        library::SetPaths set;
        for (int s = 0; s < 3; ++s) set[s] = inst.library(LibrarySet::Main, static_cast<PortraitSize>(s)).toStdString();
        ASSERT_TRUE(library::WritePortraits(set, kStripedCell, StripedPortrait(), {}));
        p.start();
    }

    TestInstallation inst{40, 40};
    Program p{Edition::Expansion, inst};
    BrowserWindow& b = p.browser();
    const QRect room = Room(b);
};

TEST_F(BrowserOnThisScreen, OpensInsideWithItsControlsInReach)
{
    if (room.height() >= 809 + 60 && room.width() >= 1000 + 20) {
        EXPECT_EQ(b.size(), QSize(1000, 809)) << "the described size where there is room";
        EXPECT_EQ(b.grid()->scale(), 1);
        EXPECT_EQ(b.grid()->geometry(), QRect(0, 24, 1000, 760));
    }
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
        const QPoint inGrid = (QPointF(CellRect(cell).center()) * b.grid()->scale()).toPoint();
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

// The colours along one row of device pixels through the middle of a cell as drawn, clear of its
// edges and frames.
std::vector<QRgb> DrawnRow(BrowserWindow& b, int cell)
{
    const QImage shot = b.grid()->grab().toImage();
    const qreal k = b.grid()->scale() * shot.devicePixelRatio();
    const QRect c = CellRect(cell);
    const int y = qRound((c.top() + c.height() / 2.0) * k);
    std::vector<QRgb> row;
    for (int x = qRound((c.left() + 3) * k); x < qRound((c.right() - 2) * k); ++x) row.push_back(shot.pixel(x, y) & 0xFFFFFF);
    return row;
}

TEST_F(BrowserOnThisScreen, AMaximisedWindowIsFilledByTheGrid)
{
    b.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.isMaximized() && b.width() >= room.width() * 9 / 10; }, 60000));
    const QRect g = b.grid()->geometry();
    SCOPED_TRACE(QStringLiteral("window %1x%2, grid %3x%4 at scale %5")
                     .arg(b.width()).arg(b.height()).arg(g.width()).arg(g.height()).arg(b.grid()->scale()).toStdString());
    EXPECT_TRUE(g.width() >= b.width() * 8 / 10 || g.height() >= b.height() * 8 / 10) << "the grid fills the window";
    EXPECT_TRUE(b.rect().contains(g)) << "never cut";
    ExpectInReachAndWhole(b, "maximised");
    // The bottom row stays under the last row's names.
    const int namesEnd = g.top() + qRound((LabelRect(39).bottom() + 1) * b.grid()->scale());
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(b.packsButton()), static_cast<QAbstractButton*>(b.exitButton())})
        EXPECT_GE(button->y(), namesEnd) << button->objectName().toStdString();

    // The cells scale with the grid: a press in the middle of cell 9, wherever it is drawn,
    // opens cell 9's portrait.
    QTest::mouseClick(b.grid(), Qt::LeftButton, {}, (QPointF(CellRect(kStripedCell).center()) * b.grid()->scale()).toPoint());
    ASSERT_EQ(p.editor.opened.size(), 1u);
    EXPECT_EQ(p.editor.opened.back().cg, p.cgs()[kStripedCell]);

    // No pixel of a portrait is drawn wider than its neighbour: in a whole step each stripe is k
    // device pixels wide, every one of them; otherwise the stripes are filtered, not copied.
    const std::vector<QRgb> row = DrawnRow(b, kStripedCell);
    ASSERT_FALSE(row.empty());
    const qreal k = b.grid()->scale() * b.grid()->devicePixelRatioF();
    if (!b.grid()->smooth()) {
        std::vector<int> runs{1};
        for (std::size_t i = 1; i < row.size(); ++i) {
            if (row[i] == row[i - 1]) ++runs.back();
            else runs.push_back(1);
        }
        const std::vector<int> inner(runs.begin() + 1, runs.end() - 1);  // the ends are cut by the edges
        EXPECT_EQ(inner, std::vector<int>(inner.size(), qRound(k))) << "whole steps of " << k << " device pixels";
    } else {
        const auto copied = std::count_if(row.begin(), row.end(), [](QRgb c) { return c == 0 || c == 0xFFFFFF; });
        EXPECT_LT(copied, static_cast<std::ptrdiff_t>(row.size() / 4)) << "filtered at " << k << " device pixels a pixel";
    }

    // Back to the smallest window: still inside the screen, its controls in reach.
    b.showNormal();
    b.resize(b.minimumSize());
    ExpectInReachAndWhole(b, "at the smallest");
    EXPECT_TRUE(b.rect().contains(b.grid()->geometry()));
}

}  // namespace
}  // namespace kao::browser
