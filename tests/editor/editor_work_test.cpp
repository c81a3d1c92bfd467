// The user's work in the running program, with real message boxes answered by keys and clicks:
// unsaved pictures are asked about before the editor is left or its portrait replaced, a save
// writes only the sizes the user changed and so never undoes what another program (a real
// kaotool process) wrote meanwhile, what that program writes reaches the slots the user did not
// change, a save that waits for another program says so, can be stopped, and carries out the
// clicks made meanwhile afterwards, the colour window's "确定" changes only what was adjusted,
// and a start in the traditional script shows it in every window.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "app/choice_window.h"
#include "app/editor_program.h"
#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "config/browser_state.h"
#include "editor/changed_window.h"
#include "editor/colour_adjust.h"
#include "editor/colour_window.h"
#include "editor/editor_window.h"
#include "editor/slot_files.h"
#include "installation.h"
#include "library/set_lock.h"
#include "modal_driver.h"
#include "work_session.h"
#include "platform/program_folder.h"
#include "platform/widgets/waiting_strip.h"
#include "platform/widgets/widget_dialogs.h"
#include "portraits/portrait_reader.h"
#include "text/caption_table.h"
#include "text/code_tables.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using kao::testing::ModalDriver;
using kao::testing::TestInstallation;

using namespace testing;

// The order matters only for the trace text below, where the cast prints 0 for Cancel, 1 for
// Discard and 2 for Save.
enum class Answer { Cancel, Discard, Save };

// Every way out of the editor (or away from its portrait) is tried with every answer to the
// unsaved-work question, so there are 4 × 3 = 12 rounds, each on CG 3 with a fresh import into L.
TEST(UnsavedWork, LeavingOrJumpingAsksFirstAndEachAnswerDoesWhatItSays)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        const QString fileL = inst.library(LibrarySet::Main, PortraitSize::L);

        // One way of leaving, with a flag saying whether the editor must be opened through the
        // browser so that a search can jump it to another portrait.
        struct Way {
            const char* name;
            bool search;  // the editor opened by the edit button, the browser beside it
            std::function<void()> act;
        };
        const Way ways[] = {
            {"the exit button", false, [&] { QTest::mouseClick(s.editor().exitButton(), Qt::LeftButton); }},
            {"Esc", false,
             [&] {
                 // Esc is only delivered if the editor really holds focus, so the wait for
                 // activation comes before the key.
                 s.editor().activateWindow();
                 ASSERT_TRUE(QTest::qWaitForWindowActive(&s.editor()));
                 QTest::keyClick(&s.editor(), Qt::Key_Escape);
             }},
            {"the close box", false, [&] { s.editor().close(); }},
            {"a search for 12", true,
             [&] {
                 // The box is cleared first, so the typed "12" is not appended to a previous
                 // round's text.
                 s.browser().searchText()->clear();
                 QTest::keyClicks(s.browser().searchText(), u"12"_s);
                 QTest::keyClick(s.browser().searchText(), Qt::Key_Return);
             }},
        };
        // Each round imports a different colour: round is raised before use, so the red part runs
        // 50, 60, … 160 over the 12 rounds, staying inside 0..255. A save therefore never matches
        // the colour an earlier round left in the file.
        int round = 0;
        for (const Way& way : ways) {
            for (Answer answer : {Answer::Cancel, Answer::Discard, Answer::Save}) {
                SCOPED_TRACE(std::string(way.name) + ", answer " + std::to_string(static_cast<int>(answer)));
                // CG 3 in the editor, its L replaced by a picture not saved yet.
                if (way.search) {
                    // With the search way the editor is opened by the browser's edit button, so
                    // the browser stays beside it to receive the search.
                    s.press(3);
                    QTest::mouseClick(s.browser().editButton(), Qt::LeftButton);
                } else {
                    s.doubleClick(3);
                }
                ASSERT_TRUE(s.editor().isVisible());
                const QColor colour(40 + 10 * ++round, 90, 160);
                s.import(0, colour);
                // Without the modified flag no question would be asked, and every check below
                // would test nothing.
                ASSERT_TRUE(s.editor().isWindowModified()) << "the title's *";
                const QByteArray before = FileBytes(fileL);
                const QColor original = LibraryColour(inst, PortraitSize::L, 3);

                // met() keeps every box of the whole test, so this round's boxes start at this
                // index.
                const std::size_t first = driver.met().size();
                // The answers are lined up before the action that raises the boxes. A Save costs
                // three boxes: the unsaved question, the sharing question and the completion box.
                if (answer == Answer::Cancel) driver.click(QMessageBox::Cancel);
                if (answer == Answer::Discard) driver.click(QMessageBox::Discard);
                if (answer == Answer::Save) {
                    driver.click(QMessageBox::Save);  // the confirmation of the save
                    driver.pressKey(Qt::Key_Return);  // CG 3 shares its pictures: that alone is asked
                    driver.pressKey(Qt::Key_Return);  // "写入完成"
                }
                way.act();
                // A round that ends with boxes still unanswered, or the loop still busy, fails
                // here instead of spilling into the next round.
                ASSERT_TRUE(s.settled(driver));
                ASSERT_GT(driver.met().size(), first);
                // The first box of the round must be the unsaved question, and it must be parented
                // to the editor rather than to the browser.
                EXPECT_EQ(driver.met()[first].text, kUnsaved);
                EXPECT_EQ(driver.met()[first].owner.data(), &s.editor());

                if (answer == Answer::Cancel) {
                    EXPECT_TRUE(s.editor().isVisible()) << "nothing happens";
                    EXPECT_TRUE(s.editor().isWindowModified());
                    EXPECT_EQ(s.editor().cgBox()->text(), u"3"_s);
                    EXPECT_EQ(SlotColour(s.editor(), 0), colour);
                    EXPECT_EQ(FileBytes(fileL), before);
                    // Back to where the next round starts: the work dropped, the editor left.
                    s.editor().model().discard();
                    s.editor().leave();
                    continue;
                }
                if (answer == Answer::Discard) {
                    EXPECT_EQ(FileBytes(fileL), before) << "nothing written";
                } else {
                    // Right after the Save answer comes the sharing question, not a second unsaved
                    // question.
                    EXPECT_TRUE(driver.met()[first + 1].text.startsWith(u"这个头像与 "_s)) << "not asked to confirm again";
                    EXPECT_EQ(LibraryColour(inst, PortraitSize::L, 3), colour) << "saved";
                }
                EXPECT_FALSE(s.editor().isWindowModified());
                // A search does not close the editor. After the answer it moves to CG 12, and the
                // test closes it itself for the next round.
                if (way.search) {
                    EXPECT_EQ(s.editor().cgBox()->text(), u"12"_s) << "then the jump";
                    EXPECT_EQ(s.program->model().selectedPortrait(), 12);
                    s.editor().leave();
                } else {
                    // The other three ways close the editor and bring back the browser.
                    EXPECT_FALSE(s.editor().isVisible()) << "then it leaves";
                    EXPECT_TRUE(s.browser().isVisible());
                    // Nothing stale stays behind to come back under the portrait later.
                    EXPECT_EQ(SlotColour(s.editor(), 0), answer == Answer::Save ? colour : original);
                }
            }
        }

        // The list of changed portraits putting back the portrait being edited asks as well.
        s.doubleClick(3);
        // The restore below must meet unsaved work on the very portrait it puts back.
        s.import(0, Qt::darkMagenta);
        s.program->openChangedList(LibrarySet::Main);
        editor::ChangedWindow& list = s.program->changedWindow();
        // The rows' buttons take their places when the table is laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // The one-millisecond wait lets the pending layout run, so that restoreButton(0) has its
        // place before it is clicked.
        QTest::qWait(1);
        ASSERT_GT(list.table()->rowCount(), 0);
        // Row 0 must be CG 3, or the restore below would hit another portrait.
        ASSERT_EQ(list.table()->item(0, 0)->text(), u"3"_s);
        // These are the bytes the Save rounds left in L, which a cancelled restore must keep.
        const QByteArray saved = FileBytes(fileL);
        // First Return confirms the restore question, then Cancel answers the unsaved question
        // that follows it.
        driver.pressKey(Qt::Key_Return);  // "确定要把 CG 3 恢复…"
        driver.click(QMessageBox::Cancel);
        QTest::mouseClick(list.restoreButton(0), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        // The last box met is the unsaved question: the restore asked about the editor's work
        // before touching anything.
        EXPECT_EQ(driver.texts().back(), kUnsaved);
        EXPECT_EQ(FileBytes(fileL), saved) << "cancelled: nothing put back";
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::darkMagenta));
        // Second try: the restore is confirmed again, and this time the unsaved work is discarded.
        driver.pressKey(Qt::Key_Return);
        driver.click(QMessageBox::Discard);
        QTest::mouseClick(list.restoreButton(0), Qt::LeftButton);
        // Settling the boxes is not enough here. The list's busy flag must also clear before the
        // library is read back.
        ASSERT_TRUE(s.settled(driver) && QTest::qWaitFor([&] { return !list.busy(); }, kHangMs));
        // The expected colour is the one the installation built CG 3 with, not the colour an
        // earlier Save round wrote.
        const QColor original = TestInstallation::ColourOf(LibrarySet::Main, 3);
        EXPECT_EQ(LibraryColour(inst, PortraitSize::L, 3), original) << "put back";
        EXPECT_EQ(SlotColour(s.editor(), 0), original) << "and the editor shows it";
        EXPECT_FALSE(s.editor().isWindowModified());
    });
}

// Each case checks the exact list of boxes met when saving on the way out, with the sharing
// question present only when the portrait shares its pixels.
TEST(UnsavedWork, SaveThereIsTheConfirmationOnlyPortraitsSharingThePicturesAreAsked)
{
    struct Case {
        const char* name;
        int entries;  // in each file; the first 8 have pixels of their own, later ones share them
        QStringList boxes;
    };
    // In the 12-entry case the question names CG 11 as sharing the pictures of the CG 3 being
    // saved.
    const QString shared = u"这个头像与 CG 11 (L) 共用同一图像数据，保存会同时改变它们。\n\n仍然保存吗？"_s;
    const Case cases[] = {
        {"a portrait of its own", 8, {kUnsaved, u"写入完成"_s}},
        {"a portrait sharing its pictures", 12, {kUnsaved, shared, u"写入完成"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kao::testing::InEventLoop([&] {
            // A fresh installation per case, so the 8-entry and the 12-entry files do not mix.
            TestInstallation inst(c.entries, 8);
            Session s(inst);
            ModalDriver driver;
            s.doubleClick(3);
            s.import(0, Qt::darkGreen);
            driver.click(QMessageBox::Save);
            // The Save click answers the first box; every later box gets one Return, so 1 Return
            // for the 2-box case and 2 for the 3-box case.
            for (qsizetype i = 1; i < c.boxes.size(); ++i) driver.pressKey(Qt::Key_Return);
            QTest::mouseClick(s.editor().exitButton(), Qt::LeftButton);
            ASSERT_TRUE(s.settled(driver));
            // Comparing the whole list also proves that no extra confirmation was raised.
            EXPECT_EQ(driver.texts(), c.boxes);
            EXPECT_EQ(LibraryColour(inst, PortraitSize::L, 3), QColor(Qt::darkGreen));
            EXPECT_FALSE(s.editor().isVisible());
        });
    }
}

// A running kaotool that writes a portrait, as a user runs it beside the editor: L, M and S in
// their colours.
void KaotoolWrite(const TestInstallation& inst, int cg, std::array<QColor, 3> colours)
{
    // The write targets the main set of the pk edition inside the test installation's home.
    QStringList args{u"write"_s, u"--home"_s, inst.home(), u"--edition"_s, u"pk"_s, u"--set"_s, u"main"_s,
                     u"--cg"_s, QString::number(cg)};
    // One picture file per slot is added to the arguments, each filled with that slot's colour
    // from the array.
    for (int slot = 0; slot < kSlotCount; ++slot)
        args << PictureFile(inst.home(), u"tool"_s + QString::number(slot) + u".png"_s, slot, colours[slot]);
    QProcess tool;
    // The real tool binary is run as a separate process, so the editor sees a write made by
    // another program.
    tool.start(QStringLiteral(KAOTOOL_EXE), args);
    // A write that hangs or fails stops the test right here, before any check relies on it.
    ASSERT_TRUE(tool.waitForFinished(kHangMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // An exit code of 0 alone is not taken as a write; the tool must also report one on its
    // output.
    ASSERT_TRUE(tool.readAllStandardOutput().contains("written cg=")) << "as kaotool says";
}

// Same write, with one colour for L, M and S alike.
void KaotoolWrite(const TestInstallation& inst, int cg, QColor colour) { KaotoolWrite(inst, cg, {colour, colour, colour}); }

// Ctrl+Z and similar keys must reach the editor itself, so it is activated and the test waits for
// that before sending the key.
void PressInEditor(EditorWindow& e, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::keyClick(&e, key, modifiers);
}

// CG 8 is saved four times, each time after kaotool has written the library, checking which sizes
// are written and which questions are asked.
TEST(SaveAfterAnotherProgram, SizesTheUserDidNotChangeKeepWhatTheOtherProgramWrote)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        // Reads the library's L, M and S colours of a portrait, to compare all three sizes in one
        // check.
        const auto colours = [&](int cg) {
            return std::array<QColor, 3>{LibraryColour(inst, PortraitSize::L, cg), LibraryColour(inst, PortraitSize::M, cg),
                                         LibraryColour(inst, PortraitSize::S, cg)};
        };
        // The save's question answered Yes, and the box that ends it.
        const auto save = [&] {
            // One Return answers the save question and one the box that closes the save. The click
            // comes after the answers are lined up.
            driver.pressKey(Qt::Key_Return);
            driver.pressKey(Qt::Key_Return);
            QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
            ASSERT_TRUE(s.settled(driver));
        };

        s.doubleClick(8);
        // M's colour is kept from before the first save, because that save must leave M alone.
        const QColor demoM = LibraryColour(inst, PortraitSize::M, 8);
        s.import(0, Qt::red);
        save();
        ASSERT_EQ(driver.texts().back(), u"写入完成"_s);
        // Only L was imported, so only L changes: M and S keep their library colours.
        ASSERT_EQ(colours(8), (std::array<QColor, 3>{QColor(Qt::red), demoM, LibraryColour(inst, PortraitSize::S, 8)}));

        // The other program writes all three sizes; the user changes S only. The save asks about
        // S, which both changed; Yes writes S alone.
        KaotoolWrite(inst, 8, Qt::blue);
        s.import(2, Qt::green);
        // This extra Return, together with the two in save(), covers three boxes: the save
        // question, the S conflict and the completion box.
        driver.pressKey(Qt::Key_Return);  // all three boxes: Return
        save();
        // Only the last two boxes are checked: the conflict names S alone, because L and M were
        // not changed in the editor.
        EXPECT_EQ(driver.texts().mid(driver.texts().size() - 2),
                  (QStringList{u"另一个程序在打开之后修改了这个头像（S）。仍然用编辑器中的图片覆盖吗？"_s, u"写入完成"_s}));
        EXPECT_EQ(colours(8), (std::array<QColor, 3>{QColor(Qt::blue), QColor(Qt::blue), QColor(Qt::green)}))
            << "L and M as the other program wrote them, S the editor's";

        // No keeps the library's L, shows it in the editor and says so; Ctrl+Z brings the user's back.
        const QString changedL = u"另一个程序在打开之后修改了这个头像（L）。仍然用编辑器中的图片覆盖吗？"_s;
        const QString keptL = u"另一个程序写入的 L 保留在头像库中，编辑器中也换成了它（Ctrl+Z 可以取回编辑器中原来的图片）。"_s;
        // The user's L is yellow while kaotool writes cyan to all sizes, so L is a conflict.
        s.import(0, Qt::yellow);
        KaotoolWrite(inst, 8, Qt::cyan);
        // Return answers the save question, No answers the L conflict, and Return answers the
        // result box.
        driver.pressKey(Qt::Key_Return);
        driver.click(QMessageBox::No);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        // With L refused there is nothing left to write, so the result box starts with the
        // nothing-written text followed by the kept-L notice.
        EXPECT_EQ(driver.texts().mid(driver.texts().size() - 2), (QStringList{changedL, u"没有写入任何图片。"_s + keptL}));
        EXPECT_EQ(colours(8), (std::array<QColor, 3>{QColor(Qt::cyan), QColor(Qt::cyan), QColor(Qt::cyan)})) << "No keeps the library";
        // The editor now shows the library's cyan in every slot, which is why it no longer counts
        // as modified.
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(SlotColour(s.editor(), slot), QColor(Qt::cyan)) << slot;
        EXPECT_FALSE(s.editor().isWindowModified());
        // Taking the cyan into the editor was an undoable step, so Ctrl+Z brings back the yellow
        // L, unsaved again.
        PressInEditor(s.editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::yellow)) << "the user's L, unsaved";
        EXPECT_TRUE(s.editor().isWindowModified());

        // Yes writes, but not over a third program's write between the question and the write.
        KaotoolWrite(inst, 8, Qt::darkCyan);
        const std::size_t before = driver.met().size();
        // Return answers the save question. While the first L conflict box is open, kaotool writes
        // magenta and the box is then answered. That write makes the question come back once more.
        driver.pressKey(Qt::Key_Return);
        driver.meanwhile([&] { KaotoolWrite(inst, 8, Qt::magenta); }, Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        // The save question is skipped by starting one past the count of boxes before. The
        // conflict then appears twice, once for each kaotool write, and ends with the completion
        // box.
        EXPECT_EQ(driver.texts().mid(static_cast<qsizetype>(before) + 1), (QStringList{changedL, changedL, u"写入完成"_s}));
        // L holds the user's yellow after Yes. M and S keep the magenta of the second write, not
        // dark cyan.
        EXPECT_EQ(colours(8), (std::array<QColor, 3>{QColor(Qt::yellow), QColor(Qt::magenta), QColor(Qt::magenta)}));
        EXPECT_FALSE(s.editor().isWindowModified());

        // No to the L another program wrote; the user's S, which nobody else changed, is written.
        s.import(0, Qt::darkRed);
        s.import(2, Qt::darkGreen);
        KaotoolWrite(inst, 8, std::array<QColor, 3>{Qt::darkBlue, Qt::magenta, Qt::magenta});
        // Return on the save question, No on the L conflict, Return on the result box.
        driver.pressKey(Qt::Key_Return);
        driver.click(QMessageBox::No);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        // The result names S as written and keeps the other program's L in the editor.
        EXPECT_EQ(driver.texts().mid(driver.texts().size() - 2), (QStringList{changedL, u"写入完成：S。"_s + keptL}));
        EXPECT_EQ(colours(8), (std::array<QColor, 3>{QColor(Qt::darkBlue), QColor(Qt::magenta), QColor(Qt::darkGreen)}));
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::darkBlue));
        EXPECT_FALSE(s.editor().isWindowModified());
        // One undo steps back over the L taken from the library, but not over the S that was
        // saved.
        PressInEditor(s.editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::darkRed)) << "the user's L is one step back";
        EXPECT_EQ(SlotColour(s.editor(), 2), QColor(Qt::darkGreen)) << "S as written";
        EXPECT_TRUE(s.editor().isWindowModified());
    });
}

// For both kinds of lock held elsewhere, the save shows a waiting strip, keeps the window live,
// and on cancel writes nothing and asks nothing more.
TEST(SaveWaitingForAnotherProgram, SaysSoKeepsAnsweringAndCancelLeavesEveryByte)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        // Long enough that only the cancel ends the wait.
        qputenv("KAO_LOCK_WAIT_MS", QByteArray::number(kHangMs));
        Session s(inst);
        ModalDriver driver;
        s.doubleClick(2);
        s.import(0, Qt::yellow);
        // The lock API takes file names as std::string in the local file encoding. The original
        // bytes of all three sizes are kept for the final comparison.
        std::vector<std::string> files;
        QList<QByteArray> before;
        for (PortraitSize size : {PortraitSize::L, PortraitSize::M, PortraitSize::S}) {
            files.push_back(QFile::encodeName(inst.library(LibrarySet::Main, size)).toStdString());
            before << FileBytes(inst.library(LibrarySet::Main, size));
        }

        struct Case {
            const char* name;
            library::LockKind held;  // another writer: the question waits; another reader: the write waits
            int boxes;               // answered before the wait: the save's question
        };
        // Against an exclusive holder the save's question itself waits. Against a shared holder
        // the question is answered and then the write waits.
        for (const Case& c : {Case{"another writer", library::LockKind::Exclusive, 0},
                              Case{"another reader", library::LockKind::Shared, 1}}) {
            SCOPED_TRACE(c.name);
            // A zero timeout means the test takes the lock at once or fails, so the editor is sure
            // to find it held.
            auto other = library::FileLocks::Take(files, c.held, std::chrono::milliseconds(0));
            ASSERT_TRUE(other) << other.error().message;
            // Only when the question comes before the wait is a Return lined up for it.
            if (c.boxes) driver.pressKey(Qt::Key_Return);
            const std::size_t metBefore = driver.met().size();
            QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);

            platform::WaitingStrip* strip = s.editor().waitingStrip();
            // Once the strip shows, the save is blocked on the lock; the checks below run during
            // the wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, kHangMs)) << "the wait is shown";
            EXPECT_EQ(strip->text()->text(), u"另一个程序正在写入头像库，正在等待…"_s);
            EXPECT_EQ(s.editor().cursor().shape(), Qt::BusyCursor);
            EXPECT_FALSE(s.editor().saveButton()->isEnabled()) << "no second save meanwhile";
            // The window keeps answering: its status tick and its painting go on.
            s.editor().mainStatus()->clear();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !s.editor().mainStatus()->text().isEmpty(); }, kHangMs));
            EXPECT_FALSE(s.editor().grab().isNull());

            // Cancelling the strip is the only thing that ends the wait, since the lock wait is
            // set to kHangMs.
            QTest::mouseClick(strip->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(s.settled(driver));
            // The count may grow only by the question answered before the wait: no box follows a
            // cancel.
            EXPECT_EQ(driver.met().size(), metBefore + c.boxes) << "cancel says nothing more";
            EXPECT_FALSE(strip->isVisible());
            EXPECT_NE(s.editor().cursor().shape(), Qt::BusyCursor);
            EXPECT_TRUE(s.editor().saveButton()->isEnabled());
            EXPECT_TRUE(s.editor().isWindowModified()) << "still unsaved";
            // The names are decoded back from the lock's strings, and every size must keep its
            // bytes.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(FileBytes(QFile::decodeName(files[i].c_str())), before[i]) << i;
        }

        // Free again: the same save writes.
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_EQ(driver.texts().back(), u"写入完成"_s);
        EXPECT_EQ(LibraryColour(inst, PortraitSize::L, 2), QColor(Qt::yellow));
        // The variable belongs to the whole process, so it is removed here and later tests do not
        // inherit the long wait.
        qunsetenv("KAO_LOCK_WAIT_MS");
    });
}

// A click in the browser during a blocked save is held back. Once the save ends, by writing or by
// cancel, the click runs and asks about any work left unsaved.
TEST(SaveWaitingForAnotherProgram, ClicksInTheBrowserMeanwhileAreCarriedOutAfterTheWait)
{
    struct Case {
        const char* name;
        bool exit;       // a click on the browser's 退出, else on another portrait's cell
        bool cancelled;  // the wait is stopped: the work is still unsaved and is asked about
    };
    const Case cases[] = {
        {"退出, the save goes through", true, false},
        {"退出, the wait cancelled", true, true},
        {"another cell, the save goes through", false, false},
        {"another cell, the wait cancelled", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kao::testing::InEventLoop([&] {
            TestInstallation inst(40, 40);
            // Long enough that the wait ends only by cancel or by releasing the lock.
            qputenv("KAO_LOCK_WAIT_MS", QByteArray::number(kHangMs));
            Session s(inst);
            ModalDriver driver;
            // CG 2 in the editor beside the browser, its L changed.
            s.press(2);
            QTest::mouseClick(s.browser().editButton(), Qt::LeftButton);
            s.import(0, Qt::yellow);
            const QByteArray before = FileBytes(inst.library(LibrarySet::Main, PortraitSize::L));
            std::vector<std::string> files;
            for (PortraitSize size : {PortraitSize::L, PortraitSize::M, PortraitSize::S})
                files.push_back(QFile::encodeName(inst.library(LibrarySet::Main, size)).toStdString());
            // Another program reads the set: the save's write waits for it.
            auto other = library::FileLocks::Take(files, library::LockKind::Shared, std::chrono::milliseconds(0));
            ASSERT_TRUE(other) << other.error().message;

            driver.pressKey(Qt::Key_Return);  // "确定要保存或更新有头像吗？"
            QTest::mouseClick(s.editor().saveButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.editor().waitingStrip()->isVisible(); }, kHangMs));
            // The click lands while the strip shows: on 退出 or on cell 5.
            if (c.exit) QTest::mouseClick(s.browser().exitButton(), Qt::LeftButton);
            else s.press(5);
            // The short wait gives the click a chance to act too early, so the checks below would
            // catch it.
            QTest::qWait(50);
            // The program has not ended, the editor still shows CG 2, and the only box so far is
            // the save question.
            EXPECT_FALSE(s.program->ended()) << "nothing happens while the save waits";
            EXPECT_EQ(s.editor().cgBox()->text(), u"2"_s);
            EXPECT_EQ(driver.met().size(), 1u);

            if (c.cancelled) {
                // Then the click's own question: 放弃 ends the program, 取消 keeps the portrait.
                driver.click(c.exit ? QMessageBox::Discard : QMessageBox::Cancel);
                // After the cancel the work is still unsaved, so the held-back click raises the
                // unsaved question, which the answer lined up above meets.
                QTest::mouseClick(s.editor().waitingStrip()->cancelButton(), Qt::LeftButton);
            } else {
                driver.pressKey(Qt::Key_Return);  // "写入完成"
                // Releasing the shared lock lets the write go on; its completion box gets the
                // Return lined up above.
                other->release();
            }
            ASSERT_TRUE(s.settled(driver));
            QStringList asked;
            // Only the first line of each box is compared, so each of the two boxes is reduced to
            // that line.
            for (const QString& text : driver.texts()) asked << text.section(u'\n', 0, 0);
            const QStringList wanted{u"确定要保存或更新有头像吗？"_s, c.cancelled ? kUnsaved : u"写入完成"_s};
            EXPECT_EQ(asked, wanted);
            // L changed exactly when the save went through.
            EXPECT_EQ(FileBytes(inst.library(LibrarySet::Main, PortraitSize::L)) == before, c.cancelled);
            if (c.exit) {
                EXPECT_TRUE(s.program->ended()) << "the program ends after the wait";
            } else {
                EXPECT_FALSE(s.program->ended());
                // After a save the held-back click moves the editor to CG 5. After the cancel,
                // Cancel on the question keeps CG 2 and its unsaved work.
                EXPECT_EQ(s.editor().cgBox()->text(), c.cancelled ? u"2"_s : u"5"_s);
                EXPECT_EQ(s.editor().isWindowModified(), c.cancelled);
            }
            qunsetenv("KAO_LOCK_WAIT_MS");
        });
    }
}

// 确定 with nothing adjusted leaves everything untouched; after one adjustment only that size
// changes, as a single undo step.
TEST(ColourWindow, OkWithNothingAdjustedLeavesNothingUnsaved)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        s.doubleClick(4);
        // Finds the colour window among the visible top-level widgets, or returns null so the
        // ASSERT below can stop the test.
        const auto colourWindow = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* colour = qobject_cast<ColourWindow*>(w); colour && colour->isVisible()) return colour;
            return static_cast<ColourWindow*>(nullptr);
        };
        // What the editor shows before the window opens, for comparison after each 确定.
        const std::array<QImage, 3> shown{s.editor().slotPictures().display(0), s.editor().slotPictures().display(1),
                                          s.editor().slotPictures().display(2)};

        QTest::mouseClick(s.editor().colourButton(), Qt::LeftButton);
        ColourWindow* colour = colourWindow();
        ASSERT_TRUE(colour);
        // Pressed with no scroll bar moved.
        QTest::mouseClick(colour->okButton(), Qt::LeftButton);
        EXPECT_FALSE(s.editor().isWindowModified()) << "no * and no question on leaving";
        // Each slot must show exactly the same image, not merely a similar one.
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(s.editor().slotPictures().display(slot), shown[slot]) << slot;
        EXPECT_FALSE(s.editor().undoButton()->isEnabled()) << "no step either";

        // An adjusted size is handed back, as a step of its own.
        QTest::mouseClick(s.editor().colourButton(), Qt::LeftButton);
        colour = colourWindow();
        ASSERT_TRUE(colour);
        // Only L's red bar is moved, so only L counts as adjusted.
        colour->scrollBar(0, kRed)->setValue(5);
        QTest::mouseClick(colour->okButton(), Qt::LeftButton);
        EXPECT_TRUE(s.editor().isWindowModified());
        EXPECT_NE(s.editor().slotPictures().display(0), shown[0]);
        // S was not adjusted, so its picture is handed back untouched.
        EXPECT_EQ(s.editor().slotPictures().display(2), shown[2]) << "S unadjusted: its corners stay";
        // The tooltip names one step, and that step is for L alone.
        EXPECT_EQ(s.editor().undoButton()->toolTip(), u"撤销 颜色调试 L (Ctrl+Z)"_s);

        // Undoing the single step brings the editor back to unmodified, so leaving raises no box.
        PressInEditor(s.editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(s.editor().isWindowModified());
        QTest::mouseClick(s.editor().exitButton(), Qt::LeftButton);
        EXPECT_FALSE(s.editor().isVisible());
        // No box was met anywhere in this test.
        EXPECT_TRUE(driver.met().empty()) << "nothing asked";
    });
}

// A running kaotool with other arguments.
void Kaotool(const QStringList& args)
{
    // Any failure to finish, or a non-zero exit, stops the calling test with the tool's error
    // output.
    QProcess tool;
    tool.start(QStringLiteral(KAOTOOL_EXE), args);
    ASSERT_TRUE(tool.waitForFinished(kHangMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// The user changes L of CG 6. kaotool writes and then restores CG 6, and each time the editor
// takes up M and S but keeps the user's L.
TEST(AnotherProgram, ItsWritesAndRestoresReachTheSlotsTheUserDidNotChange)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        s.doubleClick(6);
        const QColor original = TestInstallation::ColourOf(LibrarySet::Main, 6);
        s.import(0, Qt::red);

        // The write reaches the editor only later, so the first check waits for it; once M has
        // followed, S is checked directly.
        KaotoolWrite(inst, 6, Qt::blue);
        EXPECT_TRUE(QTest::qWaitFor([&] { return SlotColour(s.editor(), 1) == QColor(Qt::blue); }, kHangMs)) << "M follows";
        EXPECT_EQ(SlotColour(s.editor(), 2), QColor(Qt::blue)) << "S follows";
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::red)) << "the user's L stays";
        // The user's L is still unsaved, so the window stays modified.
        EXPECT_TRUE(s.editor().isWindowModified());

        Kaotool({u"restore"_s, u"--home"_s, inst.home(), u"--edition"_s, u"pk"_s, u"--set"_s, u"main"_s, u"--cg"_s, u"6"_s});
        // After the restore, M and S return to the installation's colour for CG 6, while L stays
        // red.
        EXPECT_TRUE(QTest::qWaitFor([&] { return SlotColour(s.editor(), 1) == original; }, kHangMs)) << "a restore too";
        EXPECT_EQ(SlotColour(s.editor(), 2), original);
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::red));
    });
}

// A saved traditional-script choice is read at start and shown in the editor, the choice window
// and the changed list. The browser's script buttons switch all of them at once, both ways.
TEST(ScriptAtStart, AStartInTraditionalScriptShowsItInEveryWindowAndTheSwitchWorksAtOnce)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        // The program folder is pointed at the installation, and the browser state with the
        // traditional script is written before the session starts, so the start reads it.
        platform::SetProgramFolder(inst.home());
        ASSERT_TRUE(config::WriteBrowserState(config::BrowserStatePath(Edition::Expansion), {0, 0, text::Script::Traditional}));
        Session s(inst);
        // The conversion used for the expected texts needs the code tables; without them every
        // comparison below would be meaningless.
        ASSERT_TRUE(text::ProgramCodeTables().available());
        ASSERT_TRUE(s.browser().scriptButton(1)->isChecked());
        // Expected texts are built from the simplified captions through the same GB-to-Big5
        // conversion.
        const auto big5 = [](const QString& simplified) { return text::GbToBig5(simplified); };

        s.doubleClick(1);
        EditorWindow& e = s.editor();
        // The status line is filled before it is compared.
        e.statusTick();
        // Every editor text of the caption table, in traditional script.
        const auto editorTexts = [&](text::Script script) {
            QStringList wrong;
            for (const text::Caption& c : text::CaptionTable(Edition::Expansion)) {
                if (c.window != text::CaptionWindow::Editor) continue;
                // The control name is held as Latin-1 and the caption text as UTF-8, each with its
                // length given.
                const QString name = QString::fromLatin1(c.control.data(), static_cast<qsizetype>(c.control.size()));
                const QString simplified = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
                const QString wanted = script == text::Script::Traditional ? big5(simplified) : simplified;
                auto* button = e.findChild<QAbstractButton*>(name);
                auto* label = e.findChild<QLabel*>(name);
                const QString shown = button ? button->text() : label ? label->text() : QString();
                if (shown != wanted) wrong << name + u": "_s + shown;
            }
            return wrong;
        };
        EXPECT_EQ(editorTexts(text::Script::Traditional), QStringList());
        EXPECT_EQ(e.hint()->text(), big5(u"双击图框选择固定格式图片大：240X240 中：96X120 小：60X60"_s)) << "the slot hint";
        EXPECT_EQ(e.mainStatus()->text(), big5(u"主头像库正常"_s));
        EXPECT_EQ(e.nameBox()->text(), big5(u"主头像库"_s));
        // Only the first line of the choice button's text is compared.
        EXPECT_EQ(s.program->choiceWindow().button(config::AddedLibraryChoice::Game)->text().section(u'\n', 0, 0),
                  big5(u"使用 追-主头像库(游戏)"_s));
        // The changed list is opened after the start, so its texts come from the script chosen at
        // start.
        s.program->openChangedList(LibrarySet::Main);
        EXPECT_EQ(s.program->changedWindow().summary()->text(), big5(u"主头像库：没有已修改的头像"_s));
        EXPECT_EQ(s.program->changedWindow().restoreAllButton()->text(), big5(u"全部恢复"_s));

        // The switch works from the first click, and every window follows it.
        s.browser().scriptButton(0)->click();
        EXPECT_EQ(editorTexts(text::Script::Simplified), QStringList());
        EXPECT_EQ(e.mainStatus()->text(), u"主头像库正常"_s);
        EXPECT_EQ(s.program->changedWindow().summary()->text(), u"主头像库：没有已修改的头像"_s);
        EXPECT_EQ(s.program->choiceWindow().button(config::AddedLibraryChoice::Game)->text().section(u'\n', 0, 0),
                  u"使用 追-主头像库(游戏)"_s);
        s.browser().scriptButton(1)->click();
        EXPECT_EQ(editorTexts(text::Script::Traditional), QStringList());
        EXPECT_EQ(s.program->changedWindow().restoreAllButton()->text(), big5(u"全部恢复"_s));
        // The changed list opened above is closed before the test ends.
        s.program->changedWindow().close();
    });
}

}  // namespace
}  // namespace kao::editor
