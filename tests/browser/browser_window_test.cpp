// The editor program's browser on a small installation: categories and pages, save target,
// names, preview, press and double click, search, the library check, the added-library choice.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include "app/choice_window.h"
#include "app/editor_program.h"
#include "app/splash_window.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "platform/widgets/captions.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "browser_program.h"
#include "installation.h"
#include "library/file.h"
#include "library/journal.h"
#include "platform/program_folder.h"
#include "testing_dialogs.h"
#include "testing_wine_prefix.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using testing::TestInstallation;

// Every case starts its own program, so each checks the save target right after start-up before
// choosing a row and a page.
TEST(BrowserWindow, CategoriesPagesNamesAndSaveTarget)
{
    TestInstallation inst;
    struct Case {
        const char* name;
        Edition edition;
        int row;
        int page;
        int pages;
        int firstCg;     // in cell 0
        int filled;      // cells with a portrait
        bool named;
        game::SaveTarget target;
    };
    const Case cases[] = {
        {"pk historical 5, page 6", Edition::Expansion, 4, 5, 6, 1160, 32, true, game::SaveTarget::Main},
        {"base registered generals, page 5", Edition::Base, 9, 4, 5, 1437, 19, false, game::SaveTarget::Main},
        {"pk princesses: one page, no names", Edition::Expansion, 5, 0, 1, 1317, 24, false, game::SaveTarget::Main},
        {"pk expansion one: main set, unnamed", Edition::Expansion, 10, 0, 4, 1192, 40, false, game::SaveTarget::Main},
        {"pk added one: added set", Edition::Expansion, 12, 0, 6, 0, 40, false, game::SaveTarget::Added},
        {"base minor forces: all named", Edition::Base, 8, 0, 1, 1261, 16, true, game::SaveTarget::Main},
    };
    for (const Case& c : cases) {
        Program p(c.edition, inst);
        p.start();
        // Just after start-up the save target is the main set in either edition.
        EXPECT_EQ(p.model().saveTarget(), game::SaveTarget::Main) << "after start-up";
        p.choose(c.row);
        // Page 0 is already shown after choosing the row, so only the other pages need a click.
        if (c.page) p.browser().pageButton(c.page)->click();
        EXPECT_EQ(p.visiblePages(), c.pages) << c.name;
        const auto cgs = p.cgs();
        EXPECT_EQ(cgs[0], c.firstCg) << c.name;
        // cgs() gives -1 for an empty cell, so this counts the cells that hold a portrait.
        EXPECT_EQ(std::count_if(cgs.begin(), cgs.end(), [](int cg) { return cg >= 0; }), c.filled) << c.name;
        // On a page that is not full, the cell right after the filled ones is empty: the filled
        // cells run without a gap from cell 0.
        if (c.filled < game::kCellCount) EXPECT_EQ(cgs[c.filled], -1) << c.name;
        EXPECT_EQ(p.model().saveTarget(), c.target) << c.name;
        const GridCell& first = p.model().cells()[0];
        // The names file lists 名 plus the index. A named category shows 名 and the CG number, and
        // an unnamed one shows nothing.
        EXPECT_EQ(first.label, c.named ? u"名"_s + QString::number(c.firstCg) : QString()) << c.name;
        // The cell shows the portrait of its own set.
        const LibrarySet set = c.target == game::SaveTarget::Added ? LibrarySet::Added : LibrarySet::Main;
        // ColourOf depends on the set, so the colour at (10,10) shows which set the picture was
        // read from.
        EXPECT_EQ(first.picture.pixelColor(10, 10), TestInstallation::ColourOf(set, c.firstCg)) << c.name;
    }
}

TEST(BrowserWindow, ChoosingTheShownCategoryAgainRedrawsPageOne)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    p.browser().pageButton(3)->click();
    // Page index 3 of row 0 starts at CG 3 × 40 = 120.
    EXPECT_EQ(p.cgs()[0], 120);
    // Selecting the category already shown redraws page ① instead of staying on page 3.
    p.browser().selectCategory(0);
    EXPECT_EQ(p.cgs()[0], 0);
    EXPECT_EQ(p.model().currentPage(), 0);

    // The user picks the entry already shown from the open list: no change of index, page ① all
    // the same.
    QComboBox* list = p.browser().categoryList();
    // Picking the current entry from the open list does not change the index, and page ① must
    // still come back.
    p.browser().pageButton(2)->click();
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(p.model().currentPage(), 0);
    EXPECT_EQ(p.cgs()[0], 0);
    // Another entry by the keyboard: shown once, at page ①.
    QTest::keyClick(list, Qt::Key_Down);
    // Down on the closed list moves to row 1, shown once at page ①, which starts at CG 240.
    EXPECT_EQ(p.model().currentCategory(), 1);
    EXPECT_EQ(p.cgs()[0], 240);
}

TEST(BrowserWindow, WheelAndPageKeysTurnPagesInsideTheCategory)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    // Row 5 has one page, so a downward wheel step has no page to go to.
    p.choose(5);  // one page only
    auto wheel = [&](int delta) {
        // A negative vertical delta is a wheel turn downward, toward the next page. 120 is one
        // notch.
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p.browser().grid(), &e);
    };
    wheel(-120);
    EXPECT_EQ(p.model().currentPage(), 0) << "no page past the category's last";
    p.choose(0);
    wheel(-120);
    EXPECT_EQ(p.model().currentPage(), 1);
    EXPECT_EQ(p.cgs()[0], 40);
    // The keys where the keyboard sends them: to the portraits, which have the focus.
    QTest::keyClick(p.browser().grid(), Qt::Key_PageDown);
    // From page 1 (CG 40), PageDown on the grid reaches page 2 (CG 80).
    EXPECT_EQ(p.cgs()[0], 80);
    wheel(120);
    QTest::keyClick(p.browser().grid(), Qt::Key_PageUp);
    QTest::keyClick(p.browser().grid(), Qt::Key_PageUp);
    // The wheel up goes back to page 1, the first PageUp to page 0, and the second stops at page
    // 0.
    EXPECT_EQ(p.model().currentPage(), 0);
    // From the window as well, wherever the focus is that does not take the keys itself.
    QTest::keyClick(&p.browser(), Qt::Key_PageDown);
    // The window turns the page as well when the key is sent to it rather than to the grid.
    EXPECT_EQ(p.model().currentPage(), 1);
}

TEST(BrowserWindow, PreviewFollowsHoverAndBackground)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    // Row 9 starts at CG 1418 and has no names, so the preview's label is "CG:" and the number
    // alone.
    p.choose(9);  // registered generals: no names
    PortraitGrid* grid = p.browser().grid();
    auto moveTo = [&](QPoint pos) { QTest::mouseMove(grid, pos); QCoreApplication::processEvents(); };

    moveTo(CellRect(0).center());
    ASSERT_TRUE(p.browser().previewShown());
    EXPECT_TRUE(p.browser().preview()->isVisible());
    EXPECT_EQ(p.browser().preview()->label(), u"CG:1418"_s);
    // The preview's first picture is the 240×240 one.
    EXPECT_EQ(p.browser().preview()->pictures()[0].size(), QSize(240, 240));
    moveTo(CellRect(1).center());
    // Moving straight to a neighbouring cell keeps the preview that is already shown.
    EXPECT_EQ(p.browser().preview()->label(), u"CG:1418"_s) << "a neighbour keeps the first preview";
    // (5, 740) lies inside the grid but on its background, below the cells, and hides the preview.
    moveTo(QPoint(5, 740));
    EXPECT_FALSE(p.browser().preview()->isVisible());
    moveTo(CellRect(1).center());
    EXPECT_EQ(p.browser().preview()->label(), u"CG:1419"_s);

    p.choose(0);
    EXPECT_FALSE(p.browser().preview()->isVisible()) << "showing a category hides the preview";
    moveTo(QPoint(5, 740));
    moveTo(CellRect(32).center());
    // In row 0 the label adds the name to the number: CG 32 and 名32.
    EXPECT_EQ(p.browser().preview()->label(), u"CG:32名32"_s);

    // A category change, a double click (and the editor's exit) hide the preview without arming it
    // again: the next one waits until the pointer has crossed the background.
    const std::pair<const char*, std::function<void()>> hiders[] = {
        {"category change", [&] { p.choose(1); }},
        {"double click", [&] {
             // The double click hides the browser as it opens the editor. show() brings the
             // browser back for the pointer moves that follow.
             QTest::mouseDClick(grid, Qt::LeftButton, {}, CellRect(32).center());
             p.browser().show();
         }},
    };
    // For each hider, the preview is first armed by crossing the background and shown on cell 32.
    // After hiding, cell 33 alone must not show it; it shows again only after the background is
    // crossed.
    for (const auto& [name, hide] : hiders) {
        moveTo(QPoint(5, 740));
        moveTo(CellRect(32).center());
        ASSERT_TRUE(p.browser().preview()->isVisible()) << name;
        hide();
        EXPECT_FALSE(p.browser().preview()->isVisible()) << name;
        moveTo(CellRect(33).center());
        EXPECT_FALSE(p.browser().preview()->isVisible()) << name << ": not before the background";
        moveTo(QPoint(5, 740));
        moveTo(CellRect(33).center());
        EXPECT_TRUE(p.browser().preview()->isVisible()) << name << ": after it";
    }
}

TEST(BrowserWindow, PreviewShowsTheLargePortraitOneToOne)
{
    // One-pixel stripes: any scaling would blend them.
    std::array<QImage, 3> pictures;
    // The three picture sizes, in the same order as the preview's pictures.
    const QSize sizes[3] = {{240, 240}, {96, 120}, {60, 60}};
    for (int s = 0; s < 3; ++s) {
        pictures[s] = QImage(sizes[s], QImage::Format_RGB32);
        for (int y = 0; y < sizes[s].height(); ++y)
            for (int x = 0; x < sizes[s].width(); ++x) pictures[s].setPixelColor(x, y, (x + y) % 2 ? Qt::red : Qt::blue);
    }
    PreviewWindow preview;
    preview.setWindowOpacity(1.0);
    preview.setPortrait(pictures, u"CG:1"_s);
    const QImage shown = preview.grab().toImage();
    // The top-left corners of the three pictures in the preview. Each picture is checked at two
    // neighbouring pixels of its first row, at its last pixel and at one point of row 7.
    // Neighbouring pixels differ in the stripe pattern, so a shift or a blend shows up.
    const QPoint corners[3] = {{9, 8}, {256, 8}, {257, 188}};
    for (int s = 0; s < 3; ++s)
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(sizes[s].width() - 1, sizes[s].height() - 1),
                                QPoint(sizes[s].width() / 2, 7)})
            EXPECT_EQ(shown.pixelColor(corners[s] + at), pictures[s].pixelColor(at)) << s << " " << at.x() << "," << at.y();
}

TEST(BrowserWindow, EmptyCellsPreviewSelectAndOpenNothing)
{
    // With 20 portraits in the main file, cell 25 of row 0 is empty even though the names list
    // still has an entry for CG 25.
    TestInstallation inst(20, 40);  // a main file of 20 portraits: cells 20-39 of page ① are past its end
    struct Case {
        const char* name;
        int row;
        int cell;
        int label;  // the name the cell still shows, -1 none
    };
    // The first case is past the category's 24 portraits and has no name. The second is past the
    // end of the file but keeps its name from the names list.
    const Case cases[] = {
        {"past the category's end (姬, 24 portraits)", 5, 30, -1},
        {"past the end of the file", 0, 25, 25},
    };
    for (const Case& c : cases) {
        Program p(Edition::Expansion, inst);
        p.start();
        p.choose(c.row);
        PortraitGrid* grid = p.browser().grid();
        EXPECT_EQ(p.model().cells()[c.cell].label, c.label < 0 ? QString() : u"名"_s + QString::number(c.label)) << c.name;
        QTest::mouseMove(grid, CellRect(c.cell).center());
        EXPECT_FALSE(p.browser().previewShown()) << c.name;
        // Neither a press nor a double click on an empty cell selects it, opens the editor or
        // hides the browser.
        QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(c.cell).center());
        QTest::mouseDClick(grid, Qt::LeftButton, {}, CellRect(c.cell).center());
        EXPECT_TRUE(p.editor.opened.empty()) << c.name;
        EXPECT_EQ(p.editor.shown, 0) << c.name;
        EXPECT_TRUE(p.browser().isVisible()) << c.name;
        // Without a selected portrait the edit button stays disabled.
        EXPECT_FALSE(p.browser().editButton()->isEnabled()) << c.name;
    }
}

TEST(BrowserWindow, PressAndDoubleClickHandThePortraitToTheEditor)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst);
    p.start();
    PortraitGrid* grid = p.browser().grid();
    p.choose(5);  // princesses: 24 portraits
    QTest::mousePress(grid, Qt::LeftButton, {}, CellRect(30).center());
    EXPECT_TRUE(p.editor.opened.empty()) << "an empty cell does nothing";
    EXPECT_FALSE(p.browser().editButton()->isEnabled());

    // Enabling the button by hand and clicking it with nothing selected brings the prompt, with
    // its title.
    p.browser().editButton()->setEnabled(true);
    p.browser().editButton()->click();
    EXPECT_EQ(p.dialogs.MessageTexts(), QStringList{u"请选择要编辑的头像!"_s});
    EXPECT_EQ(p.dialogs.shown.back().message.title, std::optional(u"提示"_s));

    p.choose(12);  // added one
    // A right-button press also selects, and it hands cell 3 of the added set to the editor: CG 3,
    // the added set, category 12 and no name.
    QTest::mousePress(grid, Qt::RightButton, {}, CellRect(3).center());
    ASSERT_EQ(p.editor.opened.size(), 1u);
    const portraits::OpenedPortrait& o = p.editor.opened[0];
    EXPECT_EQ(o.cg, 3);
    EXPECT_EQ(o.set, LibrarySet::Added);
    EXPECT_EQ(o.category, 12);
    EXPECT_EQ(o.name, QString());
    EXPECT_EQ(o.pictures[0].size(), QSize(240, 240));
    // The third picture is checked against the added set's colour, so all sizes come from the set
    // that was shown.
    EXPECT_EQ(o.pictures[2].pixelColor(30, 30), TestInstallation::ColourOf(LibrarySet::Added, 3));
    EXPECT_TRUE(p.browser().editButton()->isEnabled());

    // The edit button after another category: the selected portrait, with the current category.
    p.choose(1);
    // After another category is chosen, the edit button opens the earlier selection but passes the
    // current category, 1, and shows the editor.
    p.browser().editButton()->click();
    EXPECT_EQ(p.editor.category, 1);
    EXPECT_EQ(p.editor.shown, 1);
    EXPECT_TRUE(p.browser().isVisible()) << "the edit button leaves the browser visible";

    p.choose(0);
    QTest::mouseMove(grid, CellRect(5).center());
    // A double click hands CG 5 with its name to the editor, shows it a second time, and hides the
    // browser, the choice window and the preview.
    QTest::mouseDClick(grid, Qt::LeftButton, {}, CellRect(5).center());
    EXPECT_EQ(p.editor.opened.back().cg, 5);
    EXPECT_EQ(p.editor.opened.back().name, u"名5"_s);
    EXPECT_EQ(p.editor.shown, 2);
    EXPECT_FALSE(p.browser().isVisible());
    EXPECT_FALSE(p.program->choiceWindow().isVisible());
    EXPECT_FALSE(p.browser().preview()->isVisible());
}

TEST(BrowserWindow, SearchTurnsToTheHitAndWrapsAround)
{
    TestInstallation inst;
    // false skips the default names, so this test writes its own list before start().
    Program p(Edition::Expansion, inst, false);
    QFile names(inst.home() + u"/names.txt"_s);
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1277; ++i) {
        // Three entries contain 关: CGs 700, 705 and 1200. Every other entry is 张 and its index.
        const QString name = i == 700 ? u"关羽"_s : i == 705 ? u"关平"_s : i == 1200 ? u"关索"_s : u"张"_s + QString::number(i);
        names.write((name + u"\n"_s).toUtf8());
    }
    names.close();
    p.start();
    // The spaces around the search word are ignored, as with the CG number " 77 " in the
    // orientation test.
    p.browser().searchText()->setText(u" 关 "_s);
    struct Step {
        int category, page, highlight, lastMatch;
    };
    const Step steps[] = {
        {2, 5, 20, 700},  // 史实武将③, the page and cell of CG 700
        {2, 5, 25, 705},
        {0, 0, -1, 1200}, // expansion: 1200 lies in no searched row, so row 0, page ①, no frame
        {0, 0, -1, -1},   // nothing further: nothing changes
        {2, 5, 20, 700},  // and the next press starts again from the top
    };
    for (const Step& s : steps) {
        // Each press goes on from lastMatch. After the last hit, one press finds nothing and
        // resets, so the next press starts from the first hit again.
        p.browser().searchButton()->click();
        EXPECT_EQ(p.model().currentCategory(), s.category) << s.lastMatch;
        EXPECT_EQ(p.model().currentPage(), s.page) << s.lastMatch;
        EXPECT_EQ(p.browser().grid()->highlight(), s.highlight) << s.lastMatch;
        EXPECT_EQ(p.model().lastMatch(), s.lastMatch);
    }

    // The frame marks the hit only until the user turns the page or changes the category.
    const std::pair<const char*, std::function<void()>> turns[] = {
        {"page button", [&] { p.browser().pageButton(1)->click(); }},
        {"page key", [&] { QTest::keyClick(&p.browser(), Qt::Key_PageUp); }},
        {"category list", [&] { QTest::keyClick(p.browser().categoryList(), Qt::Key_Up); }},
    };
    p.browser().searchText()->setText(u"关羽"_s);
    // Up to two presses restore a highlight, since a press right after the last hit finds nothing.
    for (const auto& [name, turn] : turns) {
        // A press after the last hit finds nothing; the one after it finds the hit again.
        for (int i = 0; i < 2 && p.browser().grid()->highlight() == PortraitGrid::kNoHighlight; ++i)
            p.browser().searchButton()->click();
        ASSERT_NE(p.browser().grid()->highlight(), PortraitGrid::kNoHighlight) << name;
        // Each way of turning, by button, key or list, must clear the highlight of the hit.
        turn();
        EXPECT_EQ(p.browser().grid()->highlight(), PortraitGrid::kNoHighlight) << name;
    }
}

TEST(BrowserWindow, MissingAddedFileStartsTheSettingsToolAndEnds)
{
    TestInstallation inst;
    // Without the added set's S file the installation is incomplete, and start() goes to the
    // settings tool instead of the browser.
    ASSERT_TRUE(QFile::remove(inst.library(LibrarySet::Added, PortraitSize::S)));
    Program p(Edition::Expansion, inst);
    p.settingsResult = MakeError("program-missing", "没有找到 Set");
    p.program->start(false);
    EXPECT_TRUE(p.program->ended());
    EXPECT_EQ(p.quits, 1);
    EXPECT_EQ(p.settingsStarts, 1);
    // Two messages appear: first the notice before the settings tool starts, then the tool's
    // error. The program ends after both.
    ASSERT_EQ(p.dialogs.MessageTexts().size(), 2);
    EXPECT_EQ(p.dialogs.MessageTexts()[0], u"主头像库没有找到,准备启动配置工具！"_s);
    EXPECT_FALSE(p.dialogs.shown[0].message.title.has_value()) << "no title of its own";
    EXPECT_FALSE(p.browser().isVisible());
}

TEST(BrowserWindow, SettingsToolFailureIsReportedAndTheProgramGoesOn)
{
    TestInstallation inst;
    Program p(Edition::Base, inst);
    p.start();
    p.settingsResult = MakeError("program-missing", "没有找到 Set");
    // The settings button starts the tool. Its error is reported, and the program goes on running.
    p.browser().settingsButton()->click();
    EXPECT_EQ(p.settingsStarts, 1);
    ASSERT_EQ(p.dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(p.dialogs.MessageTexts()[0].contains(u"没有找到 Set"_s));
    EXPECT_FALSE(p.program->ended());
    // Closing the browser by its frame, unlike closing the choice window, ends the program.
    p.browser().close();
    EXPECT_TRUE(p.program->ended()) << "closing the browser by its frame ends the program";
}

// The expansion's installer record, pointing at the installation's game folder through drive Z:.
bool RegisterGame(const platform::testing::FakeWinePrefix& prefix, const TestInstallation& inst)
{
    // Drive Z: together with the game's path gives the Windows form of the same folder.
    QString winGame = u"Z:"_s + inst.game();
    winGame.replace(u'/', u'\\');
    // In a .reg file, each backslash in a string value is written as two, so the backslashes are
    // doubled after the slashes are turned into backslashes.
    winGame.replace(u"\\"_s, u"\\\\"_s);
    return prefix.writeUserReg(platform::testing::UserRegHeader() +
                               "\n[Software\\\\Zemtra\\\\Velmora13pk\\\\Install] 1700000000\n"
                               "\"InstallInfo\"=\"" + winGame.toUtf8() + "\"\n");
}

TEST(BrowserWindow, AddedLibraryChoiceReloadsOnTheRememberedCategory)
{
    TestInstallation inst;
    platform::testing::FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(RegisterGame(prefix, inst));
    Program p(Edition::Expansion, inst);
    p.start();
    // The folders are shown from start-up, not only after the first page change.
    EXPECT_EQ(p.browser().pathLabel()->text(), u"master:"_s + inst.game() + u" backup:"_s + inst.game())
        << "the folders from the start, not a bare \"-\"";
    p.choose(3);
    p.browser().pageButton(2)->click();
    // Choosing the game's added library reloads on the remembered category 3, back at page 0,
    // whose first cell is CG 720.
    p.program->choiceWindow().button(config::AddedLibraryChoice::Game)->click();
    EXPECT_EQ(p.model().currentCategory(), 3);
    EXPECT_EQ(p.model().currentPage(), 0);
    EXPECT_EQ(p.cgs()[0], 720);
    EXPECT_TRUE(p.browser().isVisible());
    EXPECT_EQ(p.browser().pathLabel()->text(), u"master:"_s + inst.game() + u" backup:"_s + inst.game());
    EXPECT_TRUE(p.dialogs.MessageTexts().isEmpty());

    // Closing the choice window by its frame only hides it.
    p.program->choiceWindow().close();
    EXPECT_FALSE(p.program->choiceWindow().isVisible());
    EXPECT_FALSE(p.program->ended());
}

TEST(BrowserWindow, AddedLibraryChoiceKeepsTheCurrentSetWhenTheOtherIsIncomplete)
{
    TestInstallation inst;
    platform::testing::FakeWinePrefix prefix;
    ASSERT_TRUE(prefix.isValid());
    {
        // No registry holds the game (a demo installation): the buttons say so.
        ASSERT_TRUE(prefix.writeUserReg(platform::testing::UserRegHeader()));
        // Without the game in the registry, both choices are disabled and their text says so.
        Program p(Edition::Expansion, inst);
        p.start();
        for (auto choice : {config::AddedLibraryChoice::Game, config::AddedLibraryChoice::Documents}) {
            QPushButton* button = p.program->choiceWindow().button(choice);
            EXPECT_FALSE(button->isEnabled());
            EXPECT_TRUE(button->text().contains(u"注册表中没有游戏"_s)) << button->text().toStdString();
        }
    }
    ASSERT_TRUE(RegisterGame(prefix, inst));
    Program p(Edition::Expansion, inst);
    p.start();
    EXPECT_TRUE(p.program->choiceWindow().button(config::AddedLibraryChoice::Documents)->isEnabled());
    p.choose(3);
    p.browser().pageButton(2)->click();
    // The paths are copied before the failing choice, so they can be compared afterwards.
    const config::PathSet before = p.program->paths();
    // The documents folder holds no added library.
    p.program->choiceWindow().button(config::AddedLibraryChoice::Documents)->click();
    ASSERT_EQ(p.dialogs.MessageTexts().size(), 1);
    const QString message = p.dialogs.MessageTexts()[0];
    EXPECT_EQ(message.count(u"EDIT_KAO_"_s), 3) << message.toStdString();
    EXPECT_EQ(p.dialogs.shown[0].asking, &p.program->choiceWindow());
    EXPECT_FALSE(p.program->ended());
    EXPECT_EQ(p.settingsStarts, 0);
    EXPECT_EQ(p.program->paths().addedLibrary, before.addedLibrary) << "the current set is kept";
    EXPECT_EQ(p.model().currentPage(), 2) << "and the page shown";
    EXPECT_TRUE(p.browser().isVisible());
}

TEST(BrowserWindow, InterruptedSaveIsRolledBackAtStartWithANotice)
{
    TestInstallation inst;
    const std::string m = QFile::encodeName(inst.library(LibrarySet::Main, PortraitSize::M)).toStdString();
    // The M file's bytes are read whole before damage, up to a limit of 1 << 30 bytes.
    const auto before = *library::ReadWholeFile(m, 1 << 30);
    // A journal holding the original bytes of the first 100 bytes, then those bytes damaged.
    ASSERT_TRUE(library::WriteJournal(QFile::encodeName(inst.home() + u"/kaoedit-save.journal"_s).toStdString(),
                                      {{m, 0, std::vector<uint8_t>(before.begin(), before.begin() + 100)}}));
    {
        // The file sits in its own block, so it is released before the program starts and replays
        // the journal.
        auto f = std::move(*library::File::OpenReadWrite(m));
        const std::vector<uint8_t> junk(100, 0xEE);
        // The first 100 bytes are overwritten, exactly the span that the journal holds as original
        // bytes.
        ASSERT_TRUE(f.writeAt(0, junk.data(), junk.size()));
    }
    Program p(Edition::Expansion, inst);
    p.start();
    // Starting replays the journal: the file matches its earlier bytes, and a message mentioning
    // 恢复 is shown.
    EXPECT_EQ(*library::ReadWholeFile(m, 1 << 30), before);
    ASSERT_FALSE(p.dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(p.dialogs.MessageTexts()[0].contains(u"恢复"_s));
    EXPECT_EQ(p.cgs()[0], 0) << "the browser opens on the restored library";
}

TEST(BrowserWindow, ScriptSwitchConvertsCaptionsAndLabelsOnce)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst, false);
    QFile names(inst.home() + u"/names.txt"_s);
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    // Two names, for cells 0 and 1, with characters that differ between the two scripts.
    names.write(u"刘备\n关羽\n"_s.toUtf8());
    names.close();
    p.start();
    BrowserWindow& b = p.browser();
    b.scriptButton(1)->click();
    EXPECT_EQ(b.searchButton()->text(), u"搜索史武將"_s);
    EXPECT_EQ(b.editButton()->text(), u"編輯頭像"_s);
    EXPECT_EQ(b.pageButton(0)->text(), u"①"_s);
    // The category list entries are converted as well, and the current index stays at 0.
    EXPECT_EQ(b.categoryList()->itemText(16), u"追加⑤"_s);
    EXPECT_EQ(b.categoryList()->currentIndex(), 0) << "the selection stays";
    EXPECT_EQ(p.model().cells()[0].label, u"劉備"_s);
    EXPECT_EQ(p.model().cells()[1].label, u"關羽"_s);
    // Clicking the checked button again must leave the converted labels unchanged.
    b.scriptButton(1)->click();
    EXPECT_EQ(p.model().cells()[1].label, u"關羽"_s) << "clicking the selected button converts nothing again";
    // Page ① drawn again after the switch still uses the traditional script.
    b.pageButton(0)->click();
    EXPECT_EQ(p.model().cells()[1].label, u"關羽"_s) << "pages drawn later follow the script";

    // Back to simplified, the captions, the list entries and the labels return to their original
    // text.
    b.scriptButton(0)->click();
    EXPECT_EQ(b.searchButton()->text(), u"搜索史武将"_s);
    EXPECT_EQ(b.categoryList()->itemText(10), u"PK追加一"_s);
    EXPECT_EQ(p.model().cells()[0].label, u"刘备"_s);
}

TEST(BrowserWindow, ControlsCarryTheirNamesAtTheirPlaces)
{
    TestInstallation inst(40, 40);
    Program p(Edition::Expansion, inst);
    p.start();
    BrowserWindow& b = p.browser();
    EXPECT_EQ(b.objectName(), u"Form_CGBR"_s);
    EXPECT_EQ(b.preview()->objectName(), u"Form_3CGBR"_s);
    EXPECT_EQ(p.program->choiceWindow().objectName(), u"Form4"_s);
    struct Place {
        QWidget* control;
        const char16_t* name;
        QRect rect;  // in the window's client area
    };
    const Place places[] = {
        {b.categoryList(), u"Com_CG", {0, 0, 177, 24}},
        {b.pageButton(0), u"Cmd_CGPG(0)", {176, 0, 25, 25}},
        {b.pageButton(5), u"Cmd_CGPG(5)", {336, 0, 25, 25}},
        {b.searchText(), u"tx_ser", {368, 0, 113, 22}},
        {b.searchButton(), u"Command1", {488, 0, 89, 21}},
        {b.scriptFrame(), u"Frame1", {792, 0, 209, 25}},
        {b.scriptButton(0), u"MsgOP(0)", {800, 2, 80, 21}},
        {b.scriptButton(1), u"MsgOP(1)", {892, 2, 80, 21}},
        {b.grid(), u"Picture1", {0, 24, 1000, 760}},
        {b.settingsButton(), u"Command2", {624, 744, 97, 25}},
        {b.editButton(), u"Cmd_Change", {744, 744, 97, 25}},
        {b.exitButton(), u"PushButton1", {864, 744, 97, 25}},
        {b.changedButton(), u"Cmd_Changed", {504, 744, 97, 25}},
        {b.pathLabel(), u"LB_Path", {0, 792, 1000, 17}},
        {p.program->choiceWindow().button(config::AddedLibraryChoice::Game), u"PushButton1", {8, 24, 145, 49}},
        {p.program->choiceWindow().button(config::AddedLibraryChoice::Documents), u"PushButton2", {8, 96, 145, 49}},
    };
    for (const Place& place : places) {
        const QString name = QString::fromUtf16(place.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(place.control->objectName(), name);
        // The control's origin is mapped into its window's coordinates and paired with its size,
        // so nested controls are checked against the window's client area.
        EXPECT_EQ(QRect(place.control->mapTo(place.control->window(), QPoint(0, 0)), place.control->size()), place.rect);
    }
    // Every text of the script switch finds its control by that name.
    EXPECT_EQ(platform::ApplyCaptions(b, text::CaptionWindow::Browser, Edition::Expansion, text::Script::Simplified), QStringList());
}

TEST(BrowserWindow, NamesBeyondGb2312ShowInTraditionalScriptAndComeBackExactly)
{
    TestInstallation inst;
    Program p(Edition::Expansion, inst, false);
    struct Name {
        QString simplified;
        QString traditional;
    };
    const Name names[] = {
        {u"荀彧"_s, u"荀彧"_s},      // 彧, 惇, 郃: GBK beyond GB2312, in Big5
        {u"夏侯惇"_s, u"夏侯惇"_s},
        {u"张郃"_s, u"張郃"_s},
        {u"费祎"_s, u"費祎"_s},      // 祎: not in Big5, kept
        {u"孙昇"_s, u"孫昇"_s},      // 昇 goes back to 升 in the Big5 table
        {u"後藤"_s, u"後藤"_s},      // 後 too, to 后
    };
    QFile list(inst.home() + u"/names.txt"_s);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (const Name& n : names) list.write((n.simplified + u"\n"_s).toUtf8());
    list.close();
    p.start();
    BrowserWindow& b = p.browser();
    // Traditional is shown first, then simplified. Every label must match its column, so the way
    // back returns each name exactly.
    for (const auto& [button, column] : {std::pair{1, &Name::traditional}, std::pair{0, &Name::simplified}}) {
        b.scriptButton(button)->click();
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(p.model().cells()[i].label, names[i].*column) << names[i].simplified.toStdString();
    }
}

}  // namespace
}  // namespace kao::browser

namespace kao::browser {
namespace {

TEST(StartUp, SplashEndsByClickOrTimerThenTheBrowserOpens)
{
    TestInstallation inst(40, 40);
    Program p(Edition::Expansion, inst);
    // The backup folder must not exist before start(true), so its creation can be checked.
    const QString backup = inst.home() + u"/CGBACK"_s;
    ASSERT_FALSE(QFileInfo::exists(backup));
    // start(true) shows the splash, and the browser stays hidden until the splash ends.
    p.program->start(true);
    app::SplashWindow* splash = p.program->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(542, 234));
    EXPECT_EQ(splash->objectName(), u"Form2"_s);
    EXPECT_FALSE(p.browser().isVisible()) << "the browser waits for the splash";
    // A click ends the splash at once. The browser then shows, and the backup folder already
    // exists.
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_TRUE(p.browser().isVisible()) << "a click ends the splash at once";
    EXPECT_TRUE(QFileInfo(backup).isDir()) << "the backup folder is made before the browser opens";
    // A second click on a splash that has already ended leaves the browser on category 0.
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_EQ(p.model().currentCategory(), 0);

    // Without a click the timer ends it; an existing backup folder is left as it is.
    QFile marker(backup + u"/keep.BMP"_s);
    // A file in the existing backup folder must still be there after the second start.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    Program q(Edition::Base, inst);
    q.program->start(true);
    // The spy records the splash's finished signal, so the timer's path can be waited on and
    // counted once.
    QSignalSpy finished(q.program->splash(), &app::SplashWindow::finished);
    QTimer* timer = q.program->splash()->timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), app::SplashWindow::kTimerMs);
    timer->setInterval(0);  // the same timer, fired now instead of in three seconds
    ASSERT_TRUE(finished.wait(120000));  // only a hang takes this long
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(q.browser().isVisible());
    // The second start leaves the existing backup folder and its file as they were.
    EXPECT_TRUE(QFileInfo::exists(backup + u"/keep.BMP"_s));
}

}  // namespace
}  // namespace kao::browser
