#pragma once
// The running editor program on a small installation, with the real dialog service, for the window
// tests of the user's work: presses and double clicks in the browser, pictures imported into the
// slots, and what the slots and the library files show.

#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/editor_program.h"
#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "editor/editor_window.h"
#include "installation.h"
#include "modal_driver.h"
#include "platform/program_folder.h"
#include "platform/widgets/widget_dialogs.h"
#include "portraits/portrait_reader.h"

namespace kao::editor::testing {

using namespace Qt::StringLiterals;

using kao::testing::kHangMs;
using kao::testing::ModalDriver;
using kao::testing::TestInstallation;
inline const QString kUnsaved = u"头像已修改，尚未保存。"_s;

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The middle pixel of a size of a CG as its set's files hold it now.
inline QColor LibraryColour(const TestInstallation& inst, PortraitSize size, int cg)
{
    portraits::PortraitReader reader(std::chrono::milliseconds(0));
    if (!reader.open(inst.library(LibrarySet::Main, size))) return {};
    const QImage picture = reader.read(cg);
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

inline QColor SlotColour(const EditorWindow& e, int slot)
{
    const QImage& picture = e.slotPictures().display(slot);
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// A picture file of a slot's size in one colour.
inline QString PictureFile(const QString& dir, const QString& name, int slot, QColor colour)
{
    QImage picture(SlotSize(slot), QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir + u'/' + name;
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

// The program on an installation, with the real dialog service and the browser shown.
struct Session {
    explicit Session(TestInstallation& inst) : inst(inst), scoped(dialogs)
    {
        platform::SetProgramFolder(inst.home());
        program = std::make_unique<app::EditorProgram>(Edition::Expansion, app::ProgramHooks{[] { return Ok(); }, [](int) {}});
        program->start(false);
        program->browser().show();
    }
    EditorWindow& editor() { return program->editorWindow(); }
    browser::BrowserWindow& browser() { return program->browser(); }
    void press(int cell) { QTest::mousePress(browser().grid(), Qt::LeftButton, {}, browser::CellRect(cell).center()); }
    void doubleClick(int cell) { QTest::mouseDClick(browser().grid(), Qt::LeftButton, {}, browser::CellRect(cell).center()); }
    // A picture file of one colour imported into a slot, as a double click or a drop does.
    void import(int slot, QColor colour)
    {
        editor().importInto(slot, PictureFile(inst.home(), u"in"_s + QString::number(slot) + u".png"_s, slot, colour));
    }
    // The boxes a step expects have all been answered, and no write is running.
    bool settled(ModalDriver& driver)
    {
        return driver.waitDone([this] { return !editor().busy(); });
    }

    TestInstallation& inst;
    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped;
    std::unique_ptr<app::EditorProgram> program;
};

}  // namespace kao::editor::testing
