// What tells a user where they are in the browser and lets them work without a mouse: the marks
// in a cell's corner, the page button that stays down, the selection frame, the search by Enter
// and by CG number, the arrow keys and Enter, and the category, page and script of the last run.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "browser_program.h"
#include "config/browser_state.h"
#include "config/save_journal.h"
#include "installation.h"
#include "library/file.h"
#include "library/format.h"
#include "library/library_reader.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using testing::TestInstallation;

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A record in the store beside the set, as the first save of that size leaves it.
void KeepOriginal(const TestInstallation& inst, LibrarySet set, PortraitSize size, int cg)
{
    const library::SetPaths paths = {Native(inst.library(set, PortraitSize::L)), Native(inst.library(set, PortraitSize::M)),
                                     Native(inst.library(set, PortraitSize::S))};
    library::OriginalsStore store(library::SetOriginalsFolder(paths));
    ASSERT_TRUE(store.keep(paths[static_cast<int>(size)], {cg, 0, std::vector<uint8_t>(16, 1), {}}));
}

// A width no texture has, in the size table of one file: that CG can no longer be read.
void DamageWidth(const QString& file, int cg)
{
    auto f = library::File::OpenReadWrite(Native(file));
    ASSERT_TRUE(f);
    auto tables = library::ReadTables(*f);
    ASSERT_TRUE(tables);
    const uint8_t wide[2] = {0x2C, 0x01};  // 300
    ASSERT_TRUE(f->writeAt(tables->header.sizeTablePos + cg * library::kSizeElementSize + library::kSizeElementWidth, wide, 2));
}

// What a user sees when the pointer rests on a point of the grid.
QString ToolTipAt(PortraitGrid* grid, QPoint pos)
{
    // A tooltip fades out a moment after it is hidden: wait until the last one is gone.
    QToolTip::hideText();
    QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 120000);
    QHelpEvent help(QEvent::ToolTip, pos, grid->mapToGlobal(pos));
    QApplication::sendEvent(grid, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Four cell states are prepared before the program starts: an L record for CG 2, an M record for
// CG 3, a damaged width for CG 4 in the M file, and the compressed CG 3 from the installation's
// argument.
TEST(BrowserMarks, CompressedChangedAndUnreadableCellsCarryTheirMarks)
{
    // The cases below expect CG 3 to be marked Compressed in both sets, and cell 11 of the main
    // set to share CG 3's compressed entry; both follow from the {3} given here.
    TestInstallation inst(TestInstallation::kMainCount, TestInstallation::kAddedCount, {3});
    // A kept original of a single size is enough for the Changed mark: CG 2 has a record for L
    // only and still carries it.
    KeepOriginal(inst, LibrarySet::Main, PortraitSize::L, 2);  // a save that changed the L picture only
    KeepOriginal(inst, LibrarySet::Main, PortraitSize::M, 3);
    // Only Unreadable is expected for CG 4, so a cell that cannot be read shows that mark and no
    // other.
    DamageWidth(inst.library(LibrarySet::Main, PortraitSize::M), 4);
    // The Program is built after every file change, so start() reads the records and the damaged
    // table as they now are.
    Program p(Edition::Expansion, inst);
    p.start();
    PortraitGrid* grid = p.browser().grid();
    using M = std::vector<CellMark>;
    struct Case {
        const char* name;
        int row;
        int cell;
        M marks;
    };
    // Each expected list is in marksOf order. Row 12 is the added set's first category. Its cells
    // 2 and 3 show that the main set's records do not mark the added set's CGs of the same number.
    const Case cases[] = {
        {"raw and untouched", 0, 0, {}},
        {"changed in its L file", 0, 2, {CellMark::Changed}},
        {"compressed and changed", 0, 3, {CellMark::Compressed, CellMark::Changed}},
        {"sharing the compressed entry of CG 3", 0, 11, {CellMark::Compressed}},
        {"unreadable", 0, 4, {CellMark::Unreadable}},
        {"the added set keeps its own store", 12, 2, {}},
        {"the added set's CG 3: its own kind, its own store", 12, 3, {CellMark::Compressed}},
    };
    // marksOf reads the page shown at that moment, so the choose call decides which set's CG is
    // looked up for a cell number.
    for (const Case& c : cases) {
        p.choose(c.row);
        EXPECT_EQ(grid->marksOf(c.cell), c.marks) << c.name;
    }

    // Back to row 0, so cell 3 holds the main set's CG 3 with both of its marks.
    p.choose(0);
    // Each mark says what it means where it is drawn, and nowhere else.
    EXPECT_EQ(ToolTipAt(grid, MarkRect(3, 0).center()), MarkTip(CellMark::Compressed, text::Script::Simplified));
    // The second argument of MarkRect is the slot in the cell's corner: slot 1 of cell 3 holds
    // Changed, after Compressed in slot 0, matching the order that marksOf gives.
    EXPECT_EQ(ToolTipAt(grid, MarkRect(3, 1).center()), MarkTip(CellMark::Changed, text::Script::Simplified));
    // Cell 4 has one mark, so Unreadable sits in slot 0.
    EXPECT_EQ(ToolTipAt(grid, MarkRect(4, 0).center()), MarkTip(CellMark::Unreadable, text::Script::Simplified));
    // Slot 0 of an unmarked cell is plain portrait, and the grid must show no tooltip there.
    EXPECT_EQ(ToolTipAt(grid, MarkRect(0, 0).center()), QString()) << "a cell without marks";
    // The cell's centre lies outside every mark slot, so hovering the portrait gives no tooltip.
    EXPECT_EQ(ToolTipAt(grid, CellRect(3).center()), QString()) << "the portrait itself";
    // Drawn over the portrait: the mark's dark ground, not the cell's colour.
    const QImage shown = grid->grab().toImage();
    // The next line shows that an unmarked cell's slot corner has the CG's own colour. A different
    // colour here therefore means the mark is painted over the picture.
    EXPECT_NE(shown.pixelColor(MarkRect(3, 0).topLeft()), TestInstallation::ColourOf(LibrarySet::Main, 3));
    EXPECT_EQ(shown.pixelColor(MarkRect(0, 0).topLeft()), TestInstallation::ColourOf(LibrarySet::Main, 0));

    // A save marks the portrait at once: the browser draws the saved cell again.
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellRect(0).center());
    // The click has made cell 0 the current cell. An S record is then kept for it, and
    // redrawCurrentCell picks up the new Changed mark without the category being chosen again.
    KeepOriginal(inst, LibrarySet::Main, PortraitSize::S, 0);
    p.browser().redrawCurrentCell();
    // CG 0 was not given as compressed, so Changed is its only mark.
    EXPECT_EQ(grid->marksOf(0), M{CellMark::Changed});

    // Script button 1 switches the tooltips to the traditional script.
    p.browser().scriptButton(1)->click();
    const QString traditional = MarkTip(CellMark::Changed, text::Script::Traditional);
    // The traditional text must equal the GB-to-Big5 conversion of the simplified one, so the two
    // scripts carry the same wording.
    EXPECT_EQ(traditional, text::GbToBig5(MarkTip(CellMark::Changed, text::Script::Simplified)));
    // The tooltip shown after the switch already uses the new script, without a redraw of the
    // page.
    EXPECT_EQ(ToolTipAt(grid, MarkRect(0, 0).center()), traditional);
}

TEST(BrowserPages, TheButtonOfThePageShownStaysDown)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    // Collects every checked page button. Comparing the result with a one-element vector therefore
    // also proves that exactly one button is down.
    auto down = [&] {
        std::vector<int> pages;
        for (int k = 0; k < game::kPageButtonCount; ++k)
            if (p.browser().pageButton(k)->isChecked()) pages.push_back(k);
        return pages;
    };
    // The steps share one program and run in order, so each expectation is the page left by all
    // the steps before it.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"start", [] {}},
        {"page ④", [&] { p.browser().pageButton(3)->click(); }},
        {"page ④ again", [&] { p.browser().pageButton(3)->click(); }},
        {"page key", [&] { QTest::keyClick(&p.browser(), Qt::Key_PageDown); }},
        {"another category", [&] { p.choose(5); }},
    };
    // Page ④ is index 3. Clicking it a second time leaves it down rather than toggling it off.
    // PageDown moves from 3 to 4, and choosing row 5 opens that category on page 0.
    const int expected[] = {0, 3, 3, 4, 0};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].second();
        EXPECT_EQ(down(), std::vector<int>{expected[i]}) << steps[i].first;
        // The model's page and the checked button must agree after every step.
        EXPECT_EQ(p.model().currentPage(), expected[i]) << steps[i].first;
    }
}

TEST(BrowserSelection, TheSelectedPortraitKeepsAFrameOfItsOwn)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    PortraitGrid* grid = p.browser().grid();
    // A press, not a full click, is enough to select. The selection is kept apart from the search
    // highlight, which stays empty.
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(13).center());
    EXPECT_EQ(grid->selection(), 13);
    EXPECT_EQ(grid->highlight(), PortraitGrid::kNoHighlight) << "the search frame is another thing";

    const std::pair<const char*, std::function<void()>> steps[] = {
        {"another page", [&] { p.browser().pageButton(1)->click(); }},
        {"back to page ①", [&] { p.browser().pageButton(0)->click(); }},
        {"another category", [&] { p.choose(1); }},
        {"back to the category", [&] { p.choose(0); }},
        {"the added set's CG 13", [&] { p.choose(12); }},
        {"a press there", [&] { QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(20).center()); }},
        {"the main set again", [&] { p.choose(0); }},
    };
    // A value of -1 means the selected portrait is not on the page shown. The selection of CG 13
    // returns with page ① of row 0, but not with the added set's cell 13. The press at cell 20 of
    // the added set moves the selection there, so row 0 then shows none. The selection therefore
    // follows the portrait, not the cell number.
    const int expected[] = {-1, 13, -1, 13, -1, 20, -1};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].second();
        EXPECT_EQ(grid->selection(), expected[i]) << steps[i].first;
    }

    // Both frames on one cell, each in its own colour.
    p.browser().searchText()->setText(u"20"_s);
    // Searching 20 on row 0 both selects and highlights CG 20, so both frames fall on cell 20.
    p.browser().searchButton()->click();
    ASSERT_EQ(grid->selection(), 20);
    ASSERT_EQ(grid->highlight(), 20);
    const QImage shown = grid->grab().toImage();
    // Each frame is sampled at its rect's left edge at mid-height. The search frame has a fixed
    // red, and the selection frame must differ both from it and from the portrait underneath.
    const QColor selection = shown.pixelColor(SelectionRect(20).left(), SelectionRect(20).center().y());
    const QColor search = shown.pixelColor(HighlightRect(20).left(), HighlightRect(20).center().y());
    EXPECT_EQ(search, QColor(255, 60, 60));
    EXPECT_NE(selection, search);
    EXPECT_NE(selection, TestInstallation::ColourOf(LibrarySet::Main, 20));
}

TEST(BrowserSearch, EnterSearchesDigitsJumpAndNothingFoundIsSaid)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    BrowserWindow& b = p.browser();
    // The library folders, which a word of the search replaces until the next page.
    const QString folders = u"master:"_s + inst.game() + u" backup:"_s + inst.game();
    struct Case {
        const char* name;
        int startRow;
        QString text;
        bool byEnter;
        int row, page, cell;  // -1: nothing found, nothing changes
    };
    // The cells follow from each category's first CG. Row 2 starts at 480, so 700 = 480 + 5·40 +
    // 20. Row 9 starts at 1418, so 1500 = 1418 + 2·40 + 2. The spaces around 77 are ignored,
    // giving 40 + 37. The full-width digits read as 12.
    const Case cases[] = {
        {"a name by Enter", 9, u"名700"_s, true, 2, 5, 20},
        {"a CG number by Enter", 0, u"1500"_s, true, 9, 2, 2},
        {"a CG number in the category shown", 0, u" 77 "_s, false, 0, 1, 37},
        {"digits of the full-width form", 0, u"１２"_s, false, 0, 0, 12},
        {"a CG number in the added set shown", 12, u"1050"_s, true, 16, 2, 10},
        {"a CG number of no category", 0, u"1389"_s, true, -1, -1, -1},
        {"past the added categories", 12, u"1100"_s, false, -1, -1, -1},
        {"a name nobody has", 3, u"无此人"_s, true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        p.choose(c.startRow);
        // Every search starts from page ①, so a failed search can be checked against page 0 and
        // the starting row.
        b.pageButton(0)->click();
        // The editor's count is taken before the search. A search that finds nothing must not hand
        // anything to the editor.
        const std::size_t opened = p.editor.opened.size();
        b.searchText()->setText(c.text);
        // Enter in the search field and the search button must lead to the same result.
        if (c.byEnter) QTest::keyClick(b.searchText(), Qt::Key_Return);
        else b.searchButton()->click();
        if (c.row < 0) {
            EXPECT_EQ(b.pathLabel()->text(), u"没有找到"_s) << c.name;
            EXPECT_EQ(p.model().currentCategory(), c.startRow) << c.name;
            EXPECT_EQ(p.model().currentPage(), 0) << c.name;
            EXPECT_EQ(p.editor.opened.size(), opened) << c.name;
            continue;
        }
        // On a hit, the label goes back to the library folders and replaces any earlier not-found
        // text.
        EXPECT_EQ(b.pathLabel()->text(), folders) << c.name;
        EXPECT_EQ(p.model().currentCategory(), c.row) << c.name;
        EXPECT_EQ(p.model().currentPage(), c.page) << c.name;
        EXPECT_EQ(b.grid()->highlight(), c.cell) << c.name;
    }

    // The number jumped to is selected: the editor has it, and the keys go on from it.
    b.searchText()->setText(u"1500"_s);
    b.searchButton()->click();
    ASSERT_FALSE(p.editor.opened.empty());
    // A jump selects the cell as well as highlighting it, so CG 1500 reaches the editor.
    EXPECT_EQ(p.editor.opened.back().cg, 1500);
    EXPECT_EQ(b.grid()->selection(), 2);
    // The word goes with the next page shown.
    b.searchText()->setText(u"99999"_s);
    b.searchButton()->click();
    EXPECT_EQ(b.pathLabel()->text(), u"没有找到"_s);
    b.pageButton(1)->click();
    EXPECT_EQ(b.pathLabel()->text(), folders);
}

TEST(BrowserKeys, ArrowsMoveTheSelectionAndTurnPagesEnterOpensTheEditor)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    PortraitGrid* grid = p.browser().grid();
    // The grid has the focus from the start, so the arrow keys reach it without a click.
    EXPECT_EQ(p.browser().focusWidget(), grid) << "the keys reach the grid from the start";
    EXPECT_EQ(grid->focusPolicy(), Qt::StrongFocus);
    struct Step {
        Qt::Key key;
        int page, cell;
    };
    // Down adds 8 (1, 9, 17, 25, 33), so the grid has 8 cells to a row and 40 to a page. Down from
    // cell 33 would give 41, which continues on page 1 at cell 1 (CG 41). Up from there goes back
    // to page 0, cell 33.
    const Step steps[] = {
        {Qt::Key_Right, 0, 0},   // the first key selects the first cell
        {Qt::Key_Left, 0, 0},    // the first cell of the category: it stops
        {Qt::Key_Up, 0, 0},
        {Qt::Key_Right, 0, 1},
        {Qt::Key_Down, 0, 9},
        {Qt::Key_Down, 0, 17},
        {Qt::Key_Down, 0, 25},
        {Qt::Key_Down, 0, 33},
        {Qt::Key_Down, 1, 1},    // below the last row: the next page's first row
        {Qt::Key_Up, 0, 33},
        {Qt::Key_Right, 0, 34},
    };
    for (const Step& s : steps) {
        QTest::keyClick(grid, s.key);
        EXPECT_EQ(p.model().currentPage(), s.page) << s.page << "/" << s.cell;
        EXPECT_EQ(grid->selection(), s.cell) << s.page << "/" << s.cell;
        // Row 0 starts at CG 0, so CG = 40 × page + cell. Every step hands the new selection to
        // the editor.
        EXPECT_EQ(p.editor.opened.back().cg, 40 * s.page + s.cell) << "the editor follows the selection";
    }
    // From cell 39, Right continues to the next page's cell 0, and Left returns to cell 39 of the
    // page before.
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(39).center());
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(p.model().currentPage(), 1);
    EXPECT_EQ(grid->selection(), 0);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(p.model().currentPage(), 0);
    EXPECT_EQ(grid->selection(), 39);

    // The category's last portrait: 姬 has 24, so neither Right nor Down goes past CG 1340.
    p.choose(5);
    // Row 5 starts at CG 1317 and has 24 portraits, so cell 23 is CG 1340. Right would give cell
    // 24 and Down cell 31; both are past the end, so the selection stays.
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(23).center());
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        QTest::keyClick(grid, key);
        EXPECT_EQ(grid->selection(), 23);
    }
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->selection(), 23);
    // Down from cell 20 would reach cell 28, which is past the category's 24 portraits, so the
    // selection stays on 20.
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(20).center());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->selection(), 20) << "no portrait below";

    const int shown = p.editor.shown;
    // Enter opens the selected cell: 1317 + 20 = CG 1337. The editor is shown once more and the
    // browser is hidden.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(p.editor.shown, shown + 1);
    EXPECT_EQ(p.editor.opened.back().cg, 1337);
    EXPECT_FALSE(p.browser().isVisible()) << "as a double click does";
}

TEST(BrowserKeys, KeysStopAtTheEndOfAShortFile)
{
    TestInstallation inst(45, 40);  // page ② of 史实武将① holds CG 40 to 44 only
    Program p(Edition::Expansion, inst);
    p.start();
    PortraitGrid* grid = p.browser().grid();
    // Cell 37 is CG 37. Down would give CG 45, which is not in a file of 45 portraits (0 to 44),
    // so the page and the selection stay.
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(37).center());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(p.model().currentPage(), 0) << "CG 45, below it, is past the file's end";
    EXPECT_EQ(grid->selection(), 37);
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(39).center());
    // From cell 39, the first Right reaches page 1, cell 0 (CG 40). The next four reach cell 4 (CG
    // 44), and the last three stop at the end of the file.
    for (int i = 0; i < 8; ++i) QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(p.model().currentPage(), 1);
    EXPECT_EQ(grid->selection(), 4);
}

TEST(BrowserState, TheLastCategoryPageAndScriptComeBackPerEdition)
{
    TestInstallation inst;
    {
        Program p(Edition::Expansion, inst);
        p.start();
        p.choose(3);
        p.browser().pageButton(2)->click();
        p.browser().scriptButton(1)->click();
        // A size chosen by the user is saved along with the category, the page and the script.
        p.browser().resize(1300, 900);
        p.browser().exitButton()->click();
        // The exit button ends the program, and the state is written as part of that exit.
        EXPECT_TRUE(p.program->ended());
    }
    // The same edition reads back size 1300×900, category 3, page index 2 and the traditional
    // script.
    Program q(Edition::Expansion, inst);
    q.start();
    EXPECT_EQ(q.browser().size(), QSize(1300, 900)) << "the size the user chose";
    EXPECT_EQ(q.model().currentCategory(), 3);
    EXPECT_EQ(q.model().currentPage(), 2);
    EXPECT_EQ(q.model().rememberedCategory(), 3);
    EXPECT_TRUE(q.browser().pageButton(2)->isChecked());
    EXPECT_TRUE(q.browser().scriptButton(1)->isChecked());
    EXPECT_EQ(q.browser().searchButton()->text(), u"搜索史武將"_s);
    // Row 3 starts at CG 720, so cell 0 of page index 2 is CG 800. Its name is shown in the
    // traditional script that was restored.
    EXPECT_EQ(q.model().cells()[0].label, text::GbToBig5(u"名800"_s));
    EXPECT_TRUE(q.dialogs.MessageTexts().isEmpty());

    // The other edition has a state of its own.
    Program base(Edition::Base, inst);
    base.start();
    EXPECT_EQ(base.browser().size(), QSize(1000, 809));
    EXPECT_EQ(base.model().currentCategory(), 0);
    EXPECT_TRUE(base.browser().scriptButton(0)->isChecked());
}

TEST(BrowserState, AMissingOrDamagedStateStartsAsBefore)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // nothing: no file at all
    };
    // Every case must end in the defaults (category 0, page 0, simplified, no message). Row 5 has
    // a single page, so page 1 of category 5 is out of range.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"binary junk", QByteArray("\x00\xff\x13" "category=3", 14)},
        {"cut off after the page", QByteArray("category=3\npage=")},
        {"a category past the table", QByteArray("category=17\npage=0\nscript=gb\n")},
        {"a page past the category", QByteArray("category=5\npage=1\nscript=gb\n")},
        {"an unknown script", QByteArray("category=3\npage=1\nscript=latin\n")},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh installation, so no state file carries over from the case before.
        TestInstallation inst;
        // The program folder is set ahead of the Program constructor, so the state path computed
        // next points into this installation.
        platform::SetProgramFolder(inst.home());
        if (c.file) {
            QFile f(config::BrowserStatePath(Edition::Expansion));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        Program p(Edition::Expansion, inst);
        p.start();
        EXPECT_TRUE(p.browser().isVisible()) << c.name;
        EXPECT_EQ(p.model().currentCategory(), 0) << c.name;
        EXPECT_EQ(p.model().currentPage(), 0) << c.name;
        EXPECT_TRUE(p.browser().scriptButton(0)->isChecked()) << c.name;
        EXPECT_TRUE(p.dialogs.MessageTexts().isEmpty()) << c.name;
        // The exit writes a whole, sound state over it.
        p.browser().exitButton()->click();
        EXPECT_EQ(config::ReadBrowserState(config::BrowserStatePath(Edition::Expansion), Edition::Expansion),
                  (config::BrowserState{0, 0, text::Script::Simplified, QSize(1000, 809)})) << c.name;
    }
}

}  // namespace
}  // namespace kao::browser
