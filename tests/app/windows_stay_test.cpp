// The editor program with its real message boxes and file dialogs, answered by keys and clicks as
// a user answers them: every box belongs to the window that asked for it, and closing it leaves
// every window as it was (the editor, the cutting and the colour window shown, the browser hidden).

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "app/choice_window.h"
#include "app/editor_program.h"
#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "cutter/cutting_window.h"
#include "editor/slot_import.h"
#include "editor/colour_window.h"
#include "editor/editor_window.h"
#include "editor/slot_files.h"
#include "editor/slot_view.h"
#include "installation.h"
#include "library/set_lock.h"
#include "modal_driver.h"
#include "platform/program_folder.h"
#include "platform/widgets/widget_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::app {
namespace {

using kao::testing::ModalDriver;
using kao::testing::TestInstallation;

// How the user closes a box: the keyboard's Return (Yes where it asks), or a click on its button.
enum class Closing { Key, Mouse };

void Answer(ModalDriver& driver, Closing closing, QMessageBox::StandardButton button)
{
    if (closing == Closing::Key) driver.pressKey(Qt::Key_Return);
    else driver.click(button);
}

QWidget* EditorWidget(EditorProgram& p) { return &p.editorWindow(); }

// The program on an installation, with the real dialog service and the browser shown.
struct Session {
    explicit Session(TestInstallation& inst) : scoped(dialogs)
    {
        platform::SetProgramFolder(inst.home());
        ProgramHooks hooks{[] { return Ok(); }, [this](int) { ++quits; }};
        program = std::make_unique<EditorProgram>(Edition::Expansion, hooks);
        program->start(false);
        program->browser().show();
    }
    ~Session()
    {
        if (cutter::CuttingWindow* w = cutter::OpenedCuttingWindow()) w->close();
        QTest::qWait(1);
    }
    void doubleClick(int cell)
    {
        QTest::mouseDClick(program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(cell).center());
    }
    editor::EditorWindow& editor() { return program->editorWindow(); }

    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped;
    std::unique_ptr<EditorProgram> program;
    int quits = 0;
};

class WindowsStay : public ::testing::TestWithParam<Closing> {
protected:
    void flows(Closing closing);
};

TEST_P(WindowsStay, EveryBoxBelongsToItsWindowAndClosingItLeavesTheWindowsAsTheyWere)
{
    kao::testing::InEventLoop([this] { flows(GetParam()); });
}

void WindowsStay::flows(Closing closing)
{
    TestInstallation inst(40, 40, {3});  // CG 3 block-compressed
    const QString wrongBmp = inst.home() + u"/wrong.bmp"_s;
    ASSERT_TRUE(editor::WriteBmpFile(wrongBmp, QImage(96, 120, QImage::Format_RGB32)));
    const QString broken = inst.home() + u"/broken.jpg"_s;
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString photo = inst.home() + u"/photo.png"_s;
    {
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(photo));
    }

    Session s(inst);
    ModalDriver driver;
    s.doubleClick(2);
    ASSERT_TRUE(s.editor().isVisible());
    ASSERT_FALSE(s.program->browser().isVisible());

    // Each flow: what the user does, the boxes it shows and the window each belongs to.
    struct Flow {
        const char* name;
        std::function<void()> act;
        QStringList messages;
        std::function<QWidget*()> owner;  // of every dialog the flow shows; none: the service picks
    };
    const auto editor = [&] { return EditorWidget(*s.program); };
    const auto cutting = [] { return static_cast<QWidget*>(cutter::OpenedCuttingWindow()); };
    using Button = QPushButton* (editor::EditorWindow::*)() const;
    const auto clickEditor = [&](Button button) { QTest::mouseClick((s.editor().*button)(), Qt::LeftButton); };
    // A question answered Yes, then the box that tells how it went.
    const auto askThenTell = [&](Button button) {
        return [&, button] {
            Answer(driver, closing, QMessageBox::Yes);
            Answer(driver, closing, QMessageBox::Ok);
            clickEditor(button);
        };
    };
    const Flow flows[] = {
        {"import refused",
         [&] {
             driver.chooseFile(wrongBmp);
             Answer(driver, closing, QMessageBox::Ok);
             QTest::mouseDClick(s.editor().slotView(0), Qt::LeftButton, {}, QPoint(100, 100));
         },
         {u"图片像数不正确！规格：240X240"_s}, editor},
        {"cutting window's invalid picture",
         [&] {
             driver.chooseFile(broken);
             Answer(driver, closing, QMessageBox::Ok);
             clickEditor(&editor::EditorWindow::browseButton);
         },
         {u"无效图片"_s}, cutting},
        {"save done",
         [&] {
             QImage grey(240, 240, QImage::Format_RGB32);
             grey.fill(Qt::gray);
             s.editor().SetSlotPicture(0, grey);
             askThenTell(&editor::EditorWindow::saveButton)();
         },
         {u"确定要保存或更新有头像吗？"_s, u"写入完成"_s}, editor},
        {"restore question, then its result", askThenTell(&editor::EditorWindow::restoreButton),
         {u"确定要把这个头像恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s, u"原始头像已恢复"_s}, editor},
        {"a window of its own closes",
         [] {
             QWidget other;
             other.show();
             QTest::qWait(1);
             other.close();
         },
         {}, nullptr},
        {"a box no window asked for",
         [&] {
             Answer(driver, closing, QMessageBox::Ok);
             platform::Dialogs().ShowMessage(nullptr, {platform::MessageIcon::None, QString(), u"通知"_s});
         },
         {u"通知"_s}, nullptr},
    };

    const auto expectWindowsAsTheyWere = [&](const char* after) {
        QTest::qWait(20);  // whatever closing the box posted has run
        EXPECT_TRUE(s.editor().isVisible()) << after;
        EXPECT_FALSE(s.program->browser().isVisible()) << after;
        EXPECT_FALSE(s.program->choiceWindow().isVisible()) << after;
        EXPECT_EQ(s.quits, 0) << after;
    };
    // A save or a restore writes off the window's thread: its boxes come once it has ended.
    const auto boxesClosed = [&] {
        return driver.waitDone([&] { return !s.editor().busy(); });
    };
    for (const Flow& flow : flows) {
        const std::size_t before = driver.met().size();
        flow.act();
        ASSERT_TRUE(boxesClosed()) << flow.name;
        QStringList messages;
        for (std::size_t i = before; i < driver.met().size(); ++i) {
            const ModalDriver::Met& met = driver.met()[i];
            // A message's first line: what follows it (a save's notice of shared entries) is not the point here.
            if (met.kind == u"message"_s) messages << met.text.section(u'\n', 0, 0);
            // The file dialog belongs to the editor, whose button or slot asked for it.
            QWidget* owner = met.kind == u"file"_s ? editor() : flow.owner ? flow.owner() : met.owner.data();
            EXPECT_EQ(met.owner.data(), owner) << flow.name << ": " << met.text.toStdString();
        }
        EXPECT_EQ(messages, flow.messages) << flow.name;
        expectWindowsAsTheyWere(flow.name);
        if (cutting()) {
            EXPECT_TRUE(cutting()->isVisible()) << flow.name << ": the cutting window stays";
        }
    }
    ASSERT_NE(cutting(), nullptr);

    // A refused save (another program holds the set), with the cutting window open: the box
    // belongs to the editor.
    s.editor().leave();
    s.doubleClick(3);
    {
        qputenv("KAO_LOCK_WAIT_MS", "50");
        std::vector<std::string> files;
        for (PortraitSize size : {PortraitSize::L, PortraitSize::M, PortraitSize::S})
            files.push_back(QFile::encodeName(inst.library(LibrarySet::Main, size)).toStdString());
        auto other = library::FileLocks::Take(files, library::LockKind::Exclusive);
        ASSERT_TRUE(other) << other.error().message;
        QImage grey(240, 240, QImage::Format_RGB32);
        grey.fill(Qt::gray);
        s.editor().SetSlotPicture(0, grey);
        // After the wait, what the busy set says; no question before it.
        Answer(driver, closing, QMessageBox::Ok);
        clickEditor(&editor::EditorWindow::saveButton);
        ASSERT_TRUE(boxesClosed());
        qunsetenv("KAO_LOCK_WAIT_MS");
    }
    EXPECT_TRUE(driver.texts().back().contains(QString::fromUtf8(library::kLibraryBusyText))) << driver.texts().back().toStdString();
    EXPECT_EQ(driver.met().back().owner.data(), editor());
    expectWindowsAsTheyWere("save refused");

    clickEditor(&editor::EditorWindow::colourButton);
    editor::ColourWindow* colour = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<editor::ColourWindow*>(w); c && c->isVisible()) colour = c;
    ASSERT_NE(colour, nullptr) << "the colour window is open";
    // The cutting window cannot hand its previews over when a slot file cannot be written.
    ASSERT_TRUE(QDir().mkpath(editor::SlotFilePath(0)));
    Answer(driver, closing, QMessageBox::Ok);
    QTest::mouseClick(cutter::OpenedCuttingWindow()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(driver.met().back().owner.data(), cutting());
    expectWindowsAsTheyWere("the cutting window's refusal");
    EXPECT_TRUE(cutting() && cutting()->isVisible());
    EXPECT_TRUE(colour->isVisible());
    QDir(editor::SlotFilePath(0)).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(ByKeyAndByMouse, WindowsStay, ::testing::Values(Closing::Key, Closing::Mouse),
                         [](const auto& info) { return info.param == Closing::Key ? "Key" : "Mouse"; });

}  // namespace
}  // namespace kao::app
