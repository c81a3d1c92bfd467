// Undo, redo and the clipboard in the running editor, with real events: every way a picture gets
// into a slot is a step that Ctrl+Z takes back and Ctrl+Shift+Z or Ctrl+Y brings again, pixel for
// pixel, the steps are named in the buttons' menus in the script shown, and a save or another
// portrait starts a new history; Ctrl+C and Ctrl+V carry a slot's picture between portraits, and a
// picture of another size opens in the cutting window.

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "cutter/cutting_window.h"
#include "editor/colour_window.h"
#include "editor/slot_view.h"
#include "text/code_tables.h"
#include "text/qstring_text.h"
#include "work_session.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using namespace testing;

// What the user sees of the editor's work: the three slots and the title's *.
struct Shown {
    std::array<QImage, 3> pictures;
    bool modified = false;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(const EditorWindow& e)
{
    return {{e.slotPictures().display(0), e.slotPictures().display(1), e.slotPictures().display(2)}, e.isWindowModified()};
}

// A picture with its own pattern, so that no two steps show the same pixels.
QImage Pattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * seed) & 255, (y + 7 * seed) & 255, (x ^ y) & 255));
    return image;
}

QString Saved(const QString& path, const QImage& image)
{
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

void Keys(EditorWindow& e, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::keyClick(&e, key, modifiers);
}

// The names in a step button's menu, as it shows them when opened.
QStringList MenuNames(QToolButton* button)
{
    emit button->menu()->aboutToShow();
    QStringList names;
    for (QAction* a : button->menu()->actions()) names << a->text();
    return names;
}

ColourWindow* OpenedColourWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* colour = qobject_cast<ColourWindow*>(w); colour && colour->isVisible()) return colour;
    return nullptr;
}

TEST(Undo, FiveMixedChangesStepBackAndForwardToTheExactPixels)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        s.doubleClick(3);
        EditorWindow& e = s.editor();
        std::vector<Shown> states{ShownBy(e)};
        EXPECT_FALSE(e.undoButton()->isEnabled());
        EXPECT_FALSE(e.redoButton()->isEnabled());

        // 1. A file chosen for L in the real file dialog.
        driver.chooseFile(Saved(inst.home() + u"/l.png"_s, Pattern({240, 240}, 3)));
        QTest::mouseDClick(e.slotView(0), Qt::LeftButton, {}, {20, 20});
        ASSERT_TRUE(s.settled(driver));
        states.push_back(ShownBy(e));
        // 2. A file dropped on M.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Saved(inst.home() + u"/m.png"_s, Pattern({96, 120}, 5)))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(e.slotView(1), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(e.slotView(1), &drop);
        states.push_back(ShownBy(e));
        // 3. A picture cut in the cutting window: all three slots at once.
        driver.chooseFile(Saved(inst.home() + u"/photo.png"_s, Pattern({400, 300}, 11)));
        QTest::mouseClick(e.browseButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow();
        ASSERT_TRUE(cutting);
        QTest::mouseClick(cutting->cutButton(), Qt::LeftButton);
        QTest::mouseClick(cutting->okButton(), Qt::LeftButton);
        states.push_back(ShownBy(e));
        // 4. L made grey in the colour window.
        QTest::mouseClick(e.colourButton(), Qt::LeftButton);
        ColourWindow* colour = OpenedColourWindow();
        ASSERT_TRUE(colour);
        QTest::mouseClick(colour->greyBox(0), Qt::LeftButton);
        QTest::mouseClick(colour->okButton(), Qt::LeftButton);
        states.push_back(ShownBy(e));
        // 5. A picture of M's size pasted into M.
        QGuiApplication::clipboard()->setImage(Pattern({96, 120}, 13));
        QTest::mouseClick(e.slotView(1), Qt::LeftButton);
        Keys(e, Qt::Key_V, Qt::ControlModifier);
        states.push_back(ShownBy(e));

        for (std::size_t i = 1; i < states.size(); ++i) {
            EXPECT_NE(states[i], states[i - 1]) << "change " << i << " changed something";
            EXPECT_TRUE(states[i].modified) << i;
        }
        EXPECT_EQ(MenuNames(e.undoButton()), (QStringList{u"粘贴 M"_s, u"颜色调试 L"_s, u"截取图片"_s, u"拖入 M"_s, u"导入 L"_s}));
        EXPECT_EQ(MenuNames(e.redoButton()), QStringList());

        // Back through all five, then forward again with both redo keys.
        for (int i = 5; i-- > 0;) {
            Keys(e, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(ShownBy(e), states[static_cast<std::size_t>(i)]) << "undone to " << i;
        }
        EXPECT_FALSE(e.isWindowModified()) << "all undone: nothing unsaved";
        EXPECT_FALSE(e.undoButton()->isEnabled());
        Keys(e, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ShownBy(e), states[0]) << "nothing more to undo";
        for (std::size_t i = 1; i < states.size(); ++i) {
            if (i % 2) Keys(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else Keys(e, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(ShownBy(e), states[i]) << "redone to " << i;
        }

        // A step chosen in the menu: back to after the drop; a new change then drops what was undone.
        emit e.undoButton()->menu()->aboutToShow();
        e.undoButton()->menu()->actions()[2]->trigger();
        EXPECT_EQ(ShownBy(e), states[2]);
        EXPECT_EQ(MenuNames(e.redoButton()), (QStringList{u"截取图片"_s, u"颜色调试 L"_s, u"粘贴 M"_s}));
        s.import(2, Qt::darkYellow);
        EXPECT_FALSE(e.redoButton()->isEnabled());
        EXPECT_EQ(MenuNames(e.undoButton()), (QStringList{u"导入 S"_s, u"拖入 M"_s, u"导入 L"_s}));

        // The names follow the script.
        if (text::ProgramCodeTables().available()) {
            s.browser().scriptButton(1)->click();
            EXPECT_EQ(MenuNames(e.undoButton()), (QStringList{text::GbToBig5(u"导入 S"_s), text::GbToBig5(u"拖入 M"_s),
                                                              text::GbToBig5(u"导入 L"_s)}));
            EXPECT_EQ(e.undoButton()->text(), text::GbToBig5(u"撤销"_s));
            s.browser().scriptButton(0)->click();
        }

        // A save starts a new history.
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_FALSE(e.undoButton()->isEnabled());
        EXPECT_FALSE(e.redoButton()->isEnabled());

        // So does another portrait, whose history is its own.
        s.import(0, Qt::darkBlue);
        driver.click(QMessageBox::Discard);
        s.program->browser().show();
        s.press(6);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_EQ(e.cgBox()->text(), u"6"_s);
        EXPECT_FALSE(e.undoButton()->isEnabled());
    });
}

TEST(Clipboard, CopyAndPasteBetweenPortraitsAndOtherSizesInTheCuttingWindow)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        s.press(3);
        QTest::mouseClick(s.browser().editButton(), Qt::LeftButton);
        EditorWindow& e = s.editor();

        // Ctrl+C on CG 3's M, Ctrl+V into CG 5's M.
        const QImage m3 = e.slotPictures().display(1);
        QTest::mouseClick(e.slotView(1), Qt::LeftButton);
        Keys(e, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), m3);
        s.press(5);
        ASSERT_EQ(e.cgBox()->text(), u"5"_s);
        ASSERT_NE(e.slotPictures().display(1), m3);
        QTest::mouseClick(e.slotView(1), Qt::LeftButton);
        Keys(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e.slotPictures().display(1), m3);
        EXPECT_EQ(e.slotPictures().saveBuffer(1), m3.mirrored(false, true));
        EXPECT_TRUE(e.isWindowModified());
        EXPECT_EQ(e.undoButton()->toolTip(), u"撤销 粘贴 M (Ctrl+Z)"_s);

        struct Case {
            const char* name;
            int focused;
            QSize size;
            bool intoSlot;  // else the cutting window opens on it
        };
        const Case cases[] = {
            {"L's size into L", 0, {240, 240}, true},
            {"S's size into S", 2, {60, 60}, true},
            {"S's size into L", 0, {60, 60}, false},
            {"a photo into M", 1, {300, 200}, false},
        };
        int seed = 20;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Shown before = ShownBy(e);
            const QImage picture = Pattern(c.size, ++seed);
            QGuiApplication::clipboard()->setImage(picture);
            QTest::mouseClick(e.slotView(c.focused), Qt::LeftButton);
            Keys(e, Qt::Key_V, Qt::ControlModifier);
            cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow();
            if (c.intoSlot) {
                EXPECT_EQ(e.slotPictures().display(c.focused), picture);
                EXPECT_FALSE(cutting && cutting->isVisible());
                continue;
            }
            EXPECT_EQ(ShownBy(e), before) << "the slots wait for the cut";
            ASSERT_TRUE(cutting && cutting->isVisible());
            EXPECT_EQ(cutting->model().pictureSize(), c.size);
            EXPECT_TRUE(cutting->model().picFile().isEmpty()) << "no file behind it";
            // A zoom step shows the same picture again; the cut takes it into the slots.
            cutting->zoomBox()->setText(u"2"_s);
            QTest::mouseClick(cutting->zoomButton(), Qt::LeftButton);
            EXPECT_EQ(cutting->model().pictureSize(), c.size);
            QTest::mouseClick(cutting->cutButton(), Qt::LeftButton);
            QTest::mouseClick(cutting->okButton(), Qt::LeftButton);
            EXPECT_EQ(e.slotPictures().display(0).pixelColor(0, 0), picture.pixelColor(0, 0)) << "cut from its corner";
            EXPECT_EQ(e.undoButton()->toolTip(), u"撤销 截取图片 (Ctrl+Z)"_s);
        }

        // Nothing to paste: said so, nothing changes.
        const Shown before = ShownBy(e);
        QGuiApplication::clipboard()->setText(u"文字"_s);
        driver.pressKey(Qt::Key_Return);
        Keys(e, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_EQ(driver.texts(), QStringList{u"剪贴板中没有图片。"_s});
        EXPECT_EQ(ShownBy(e), before);
    });
}

}  // namespace
}  // namespace kao::editor
