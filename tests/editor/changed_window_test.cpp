// The list of changed portraits in the running program, with its real message boxes answered by
// keys: opened from the browser on the set it shows, empty before any save, a row and the whole
// list put back after the question, the browser's page showing the originals at once, a refused
// restore said in a box of the list's own, and the open list following the editor's saves.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#include "app/editor_program.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "editor/editor_window.h"
#include "config/save_journal.h"
#include "editor/changed_window.h"
#include "installation.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "library_fixture.h"
#include "modal_driver.h"
#include "platform/program_folder.h"
#include "platform/widgets/widget_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using kao::testing::ModalDriver;
using kao::testing::TestInstallation;

struct Session {
    explicit Session(TestInstallation& inst) : scoped(dialogs)
    {
        platform::SetProgramFolder(inst.home());
        program = std::make_unique<app::EditorProgram>(Edition::Expansion, app::ProgramHooks{[] { return Ok(); }, [](int) {}});
        program->start(false);
        program->browser().show();
    }
    browser::BrowserWindow& browser() { return program->browser(); }
    ChangedWindow& list() { return program->changedWindow(); }
    library::SetPaths set(LibrarySet which) { return config::LibrarySetPaths(program->paths(), which); }
    // The browser's button, as a user presses it.
    void openList()
    {
        QTest::mouseClick(browser().changedButton(), Qt::LeftButton);
        // The rows' buttons take their places when the table is laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list()));
        QTest::qWait(1);
    }
    QStringList states()
    {
        QStringList rows;
        for (int i = 0; i < list().table()->rowCount(); ++i)
            rows << list().table()->item(i, 0)->text() + u' ' + list().table()->item(i, 2)->text();
        return rows;
    }
    // The middle pixel of a cell of the browser's page, as drawn.
    QColor cellColour(int cell) const
    {
        const QImage& picture = program->model().cells()[cell].picture;
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped;
    std::unique_ptr<app::EditorProgram> program;
};

TEST(ChangedWindow, ListsRestoresAndRefreshesTheBrowser)
{
    kao::testing::InEventLoop([] {
        // Every CG of the installation shares the entry of CG n mod 8: a change of CG 2 changes
        // CG 10, 18, 26 and 34 too, and the store keeps all their originals.
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        // A restore and a save write off the window's thread: their boxes come once they have ended.
        const auto boxesClosed = [&] {
            return driver.waitDone([&] { return !s.list().busy() && !s.program->editorWindow().busy(); });
        };

        s.openList();
        ASSERT_TRUE(s.list().isVisible());
        EXPECT_EQ(s.list().summary()->text(), u"主头像库：没有已修改的头像"_s);
        EXPECT_EQ(s.list().table()->rowCount(), 0);
        EXPECT_FALSE(s.list().restoreAllButton()->isEnabled());

        ASSERT_TRUE(library::WritePortraits(s.set(LibrarySet::Main), 2, library::testing::PatternPortrait(9), {}));
        ASSERT_TRUE(library::WritePortraits(s.set(LibrarySet::Main), 3, library::testing::PatternPortrait(9), {}));
        s.browser().redrawPage();
        ASSERT_NE(s.cellColour(2), TestInstallation::ColourOf(LibrarySet::Main, 2)) << "the page shows the change";
        s.openList();
        EXPECT_EQ(s.states(), (QStringList{u"2 已修改"_s, u"3 已修改"_s, u"10 已修改"_s, u"11 已修改"_s, u"18 已修改"_s,
                                           u"19 已修改"_s, u"26 已修改"_s, u"27 已修改"_s, u"34 已修改"_s, u"35 已修改"_s}));
        EXPECT_EQ(s.list().summary()->text(), u"主头像库：10 个已修改的头像"_s);
        EXPECT_TRUE(s.list().restoreAllButton()->isEnabled());

        // Escape answers No: nothing changes.
        driver.pressKey(Qt::Key_Escape);
        QTest::mouseClick(s.list().restoreButton(0), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts().back(), u"确定要把 CG 2 恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s);
        EXPECT_EQ(driver.met().back().owner.data(), &s.list());
        EXPECT_EQ(s.states()[0], u"2 已修改"_s);

        // Return answers Yes: CG 2 and the CGs sharing its entry show their originals, in the
        // list and on the browser's page.
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.list().restoreButton(0), Qt::LeftButton);
        ASSERT_TRUE(boxesClosed());
        EXPECT_EQ(s.states(), (QStringList{u"2 已恢复"_s, u"3 已修改"_s, u"10 已恢复"_s, u"11 已修改"_s, u"18 已恢复"_s,
                                           u"19 已修改"_s, u"26 已恢复"_s, u"27 已修改"_s, u"34 已恢复"_s, u"35 已修改"_s}));
        EXPECT_FALSE(s.list().restoreButton(0)->isEnabled()) << "nothing left to put back";
        EXPECT_EQ(s.cellColour(2), TestInstallation::ColourOf(LibrarySet::Main, 2));
        EXPECT_NE(s.cellColour(3), TestInstallation::ColourOf(LibrarySet::Main, 3));

        // "全部恢复": asked once, with the count; then every row is back, and it says how many.
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.list().restoreAllButton(), Qt::LeftButton);
        ASSERT_TRUE(boxesClosed());
        EXPECT_EQ(driver.texts().mid(driver.texts().size() - 2),
                  (QStringList{u"确定要把列表中 5 个已修改的头像全部恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s,
                               u"已把 5 个头像恢复为原始头像。"_s}));
        EXPECT_EQ(s.list().summary()->text(), u"主头像库：没有已修改的头像，10 个已恢复为原始头像"_s);
        EXPECT_FALSE(s.list().restoreAllButton()->isEnabled());
        EXPECT_EQ(s.cellColour(3), TestInstallation::ColourOf(LibrarySet::Main, 3));

        // The added set's list, from one of its categories; a damaged original is refused with
        // the library's message, in a box of the list's own, and nothing is written.
        const library::SetPaths added = s.set(LibrarySet::Added);
        ASSERT_TRUE(library::WritePortraits(added, 1, library::testing::PatternPortrait(9), {}));
        {
            const library::OriginalsStore store(library::SetOriginalsFolder(added));
            std::fstream f(store.recordPath(added[1], 1), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(40);
            f.put('\x55');
        }
        const std::vector<uint8_t> before = library::testing::ReadBytes(added[1]);
        s.browser().selectCategory(12);
        s.openList();
        EXPECT_EQ(s.list().summary()->text(), u"追加头像库：5 个已修改的头像"_s);
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.list().restoreAllButton(), Qt::LeftButton);
        ASSERT_TRUE(boxesClosed());
        EXPECT_TRUE(driver.texts().back().contains(u"原始头像记录已损坏"_s)) << driver.texts().back().toStdString();
        EXPECT_EQ(driver.met().back().owner.data(), &s.list());
        EXPECT_EQ(library::testing::ReadBytes(added[1]), before);
        EXPECT_TRUE(s.list().restoreAllButton()->isEnabled());

        // A save in the editor while the list is open: the list reads itself again.
        QTest::mousePress(s.browser().grid(), Qt::LeftButton, {}, browser::CellRect(5).center());
        QImage picture(240, 240, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        s.program->editorWindow().SetSlotPicture(0, picture);
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        s.program->editorWindow().save();
        ASSERT_TRUE(boxesClosed());
        EXPECT_EQ(driver.texts().back(), u"写入完成"_s);
        EXPECT_EQ(s.list().summary()->text(), u"追加头像库：10 个已修改的头像"_s);

        // Escape in the list, the window in front, closes it; the browser stays.
        s.list().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.list()));
        QTest::keyClick(&s.list(), Qt::Key_Escape);
        EXPECT_FALSE(s.list().isVisible());
        EXPECT_TRUE(s.browser().isVisible());
    });
}

TEST(ChangedWindow, ControlsCarryTheirNamesAtTheirPlaces)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    ASSERT_TRUE(library::WritePortraits(s.set(LibrarySet::Main), 1, library::testing::PatternPortrait(9), {}));
    s.openList();
    ChangedWindow& w = s.list();
    EXPECT_EQ(w.objectName(), u"Form_Changed"_s);
    EXPECT_EQ(w.windowTitle(), u"已修改头像"_s);
    struct Place {
        QWidget* control;
        const char16_t* name;
        QRect rect;
    };
    const Place places[] = {
        {w.summary(), u"LB_Changed", {8, 8, 360, 17}},
        {w.table(), u"List_Changed", {8, 32, 360, 340}},
        {w.restoreAllButton(), u"Cmd_RestoreAll", {152, 384, 97, 25}},
        {w.closeButton(), u"Cmd_Close", {271, 384, 97, 25}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(QString::fromUtf16(place.name).toStdString());
        EXPECT_EQ(place.control->objectName(), QString::fromUtf16(place.name));
        EXPECT_EQ(place.control->geometry(), place.rect);
    }
    EXPECT_EQ(w.restoreButton(4)->objectName(), u"Cmd_Restore(4)"_s);
    EXPECT_EQ(w.restoreButton(4)->text(), u"恢复"_s);
    // Same look as the browser's buttons: the same font.
    EXPECT_EQ(w.restoreAllButton()->font(), s.browser().changedButton()->font());
}

}  // namespace
}  // namespace kao::editor
