// The batch window in the running program, with real events: a folder dropped on the browser (a
// drop event with its URL), the rows prepared off the window's thread, one left out, "应用" after
// its question with the library written all at once and its originals kept, the editor's unsaved
// portrait among the rows asked about, "取消" leaving the set as it was, "存为头像包…" through
// the save dialog with the pack read back, and the window's texts in the other script.

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/editor_program.h"
#include "batch/batch_session.h"
#include "browser/batch_window.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "browser/portrait_grid.h"
#include "cutter/cutting_window.h"
#include "editor/editor_window.h"
#include "installation.h"
#include "library/library_writer.h"
#include "library/set_access.h"
#include "library_fixture.h"
#include "modal_driver.h"
#include "pack/pack_file.h"
#include "platform/program_folder.h"
#include "platform/widgets/widget_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using kao::testing::kHangMs;
using kao::testing::ModalDriver;
using kao::testing::TestInstallation;

library::SetPaths MainSet(const TestInstallation& inst)
{
    library::SetPaths set;
    for (int s = 0; s < 3; ++s) set[s] = QFile::encodeName(inst.library(LibrarySet::Main, static_cast<PortraitSize>(s))).toStdString();
    return set;
}

std::array<std::vector<uint8_t>, 3> SetBytes(const TestInstallation& inst)
{
    const library::SetPaths set = MainSet(inst);
    return {library::testing::ReadBytes(set[0]), library::testing::ReadBytes(set[1]), library::testing::ReadBytes(set[2])};
}

// A folder of artwork: the bench's astronaut pasted into larger pictures, and one file that is
// no picture.
QString ArtworkFolder(const QTemporaryDir& dir, const QStringList& names)
{
    const QString folder = dir.filePath(u"artwork"_s);
    EXPECT_TRUE(QDir().mkpath(folder));
    const QImage face(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png"));
    int seed = 0;
    for (const QString& name : names) {
        QImage art(720, 540, QImage::Format_RGB32);
        art.fill(QColor(30 + 40 * seed++, 120, 160));
        QPainter p(&art);
        p.drawImage(QRect(200, 60, 360, 360), face);
        p.end();
        EXPECT_TRUE(art.save(folder + u'/' + name)) << name.toStdString();
    }
    return folder;
}

void Drop(QWidget* on, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(40, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the drag is taken";
    QDropEvent drop(QPointF(40, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &drop);
}

struct Session {
    explicit Session(TestInstallation& inst) : scoped(dialogs)
    {
        platform::SetProgramFolder(inst.home());
        program = std::make_unique<app::EditorProgram>(Edition::Expansion, app::ProgramHooks{[] { return Ok(); }, [](int) {}});
        program->start(false);
        program->browser().show();
    }
    BrowserWindow& browser() { return program->browser(); }
    BatchWindow& window() { return program->batchWindow(); }
    bool idle() { return !window().busy(); }
    // "CG name" per row, "-" after the name of a row left out or refused.
    QStringList rows()
    {
        QStringList out;
        QTableWidget* t = window().rowTable();
        for (int i = 0; i < t->rowCount(); ++i) {
            const QTableWidgetItem* cg = t->item(i, 0);
            out << cg->text() + u' ' + t->item(i, 1)->text().section(u'\n', 0, 0) +
                       (cg->flags().testFlag(Qt::ItemIsUserCheckable) && cg->checkState() == Qt::Checked ? QString() : u" -"_s);
        }
        return out;
    }
    int rowOf(int cg)
    {
        for (int i = 0; i < window().rowTable()->rowCount(); ++i)
            if (window().rowTable()->item(i, 0)->text() == QString::number(cg)) return i;
        return -1;
    }
    QColor cellColour(int cell) const
    {
        const QImage& picture = program->model().cells()[cell].picture;
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped;
    std::unique_ptr<app::EditorProgram> program;
};

TEST(BatchWindow, AFolderDroppedOnTheBrowserIsPreparedAndAppliedAllAtOnce)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8, {2});
        QTemporaryDir dir;
        const QString folder = ArtworkFolder(dir, {u"2.jpg"_s, u"3_L.png"_s, u"hero.png"_s, u"villain.png"_s});
        ASSERT_TRUE(kao::testing::WriteBytes(folder + u"/4.jpg"_s, QByteArray("no picture here")));
        const auto before = SetBytes(inst);
        Session s(inst);
        ModalDriver driver;
        // The framed portrait: pictures without a number go there and on.
        emit s.browser().grid()->cellPressed(5);

        Drop(&s.browser(), {folder});
        ASSERT_TRUE(s.window().isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.idle(); }, kHangMs));
        EXPECT_EQ(s.rows(), (QStringList{u"2 2.jpg"_s, u"3 3_L.png"_s, u"4 4.jpg -"_s, u"5 hero.png"_s, u"6 villain.png"_s}));
        const QTableWidget* t = s.window().rowTable();
        EXPECT_NE(t->item(2, 1)->text().indexOf(u"※"_s), -1) << "the refused row says why: " << t->item(2, 1)->text().toStdString();
        for (int row : {0, 1, 3, 4})
            for (int column : {2, 3, 4})
                EXPECT_FALSE(t->item(row, column)->data(Qt::DecorationRole).value<QPixmap>().isNull()) << row << "/" << column;
        EXPECT_EQ(s.window().progressBar()->value(), s.window().progressBar()->maximum());
        EXPECT_EQ(s.window().summary()->text(), u"5 张图片，将写入 4 个头像，1 张不能用。"_s);

        // The villain is left out by its check box.
        s.window().rowTable()->item(s.rowOf(6), 0)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(s.window().summary()->text(), u"5 张图片，将写入 3 个头像，1 张不能用。"_s);

        // "应用": asked first (Escape: nothing), then written on the window's worker and said.
        driver.pressKey(Qt::Key_Escape);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts().back(), u"把 3 个头像写入主头像库吗？原来的头像会保留，可以在“已修改头像”里恢复。"_s);
        EXPECT_EQ(SetBytes(inst), before);
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        EXPECT_EQ(driver.texts().back(), u"已写入 3 个头像。原来的头像已保留，可以在“已修改头像”里恢复。"_s);
        EXPECT_EQ(library::KeptOriginals(MainSet(inst)), (std::vector<int>{2, 3, 5}));
        EXPECT_NE(s.cellColour(2), TestInstallation::ColourOf(LibrarySet::Main, 2)) << "the browser's page follows";
        EXPECT_EQ(s.cellColour(3), TestInstallation::ColourOf(LibrarySet::Main, 3)) << "only L of CG 3";
        EXPECT_EQ(s.cellColour(6), TestInstallation::ColourOf(LibrarySet::Main, 6)) << "left out";
        EXPECT_NE(t->item(0, 1)->text().indexOf(u"头像库里已经是这张图片"_s), -1) << "the rows read the set again";
        EXPECT_FALSE(s.window().applyButton()->isEnabled()) << "nothing left to write but the row left out";

        // The set's originals put back: the files as they were.
        ASSERT_TRUE(library::RestoreOriginals(MainSet(inst), {}, {}));
        EXPECT_EQ(SetBytes(inst), before);

        // The other script: the window's texts follow the browser's switch.
        QTest::mouseClick(s.browser().scriptButton(1), Qt::LeftButton);
        EXPECT_EQ(s.window().applyButton()->text(), u"應用"_s);
        EXPECT_EQ(s.window().packButton()->text(), u"存為頭像包…"_s);
        EXPECT_EQ(s.window().adjustButton(0)->text(), u"調整…"_s);
        EXPECT_EQ(s.browser().batchButton()->text(), u"批量制作頭像…"_s);
        QTest::mouseClick(s.browser().scriptButton(0), Qt::LeftButton);
        EXPECT_EQ(s.window().applyButton()->text(), u"应用"_s);
        s.window().close();
    });
}

// The editor holds unsaved work on a portrait of the batch: asked as everywhere; "取消" writes
// nothing, "放弃" lets the batch write and the editor then shows the set.
TEST(BatchWindow, TheEditorsUnsavedPortraitAmongTheRowsIsAskedAbout)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);
        QTemporaryDir dir;
        const QString folder = ArtworkFolder(dir, {u"3.png"_s});
        Session s(inst);
        ModalDriver driver;
        QTest::mouseDClick(s.browser().grid(), Qt::LeftButton, {}, CellRect(3).center());
        editor::EditorWindow& e = s.program->editorWindow();
        QImage red(240, 240, QImage::Format_RGB32);
        red.fill(Qt::red);
        e.SetSlotPicture(0, red);
        ASSERT_TRUE(e.isWindowModified());
        const auto before = SetBytes(inst);

        s.program->openBatchWindow({folder});
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.idle(); }, kHangMs));
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Escape);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        EXPECT_EQ(driver.texts().back(), u"头像已修改，尚未保存。"_s);
        EXPECT_EQ(SetBytes(inst), before);
        EXPECT_TRUE(e.isWindowModified());

        driver.pressKey(Qt::Key_Return);
        driver.click(QMessageBox::Discard);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        EXPECT_TRUE(driver.texts().back().startsWith(u"已写入 1 个头像"_s)) << driver.texts().back().toStdString();
        EXPECT_FALSE(e.isWindowModified());
        EXPECT_NE(SetBytes(inst), before);
        s.window().close();
    });
}

// "取消" while the write waits for the set's lock: nothing is written, and the window says so.
TEST(BatchWindow, CancelLeavesTheSetAsItWas)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);
        QTemporaryDir dir;
        const QString folder = ArtworkFolder(dir, {u"1.png"_s, u"2.png"_s});
        Session s(inst);
        ModalDriver driver;
        s.program->openBatchWindow({folder});
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.idle(); }, kHangMs));
        const auto before = SetBytes(inst);
        {
            // Another program reads the set meanwhile.
            const library::SetPaths set = MainSet(inst);
            auto reading = library::LockForReading({set.begin(), set.end()});
            ASSERT_TRUE(reading);
            driver.pressKey(Qt::Key_Return);
            driver.pressKey(Qt::Key_Return);
            QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
            EXPECT_FALSE(s.window().folderButton()->isEnabled()) << "the window waits for its write";
            EXPECT_FALSE(s.window().close()) << "and stays while it writes";
            QTest::mouseClick(s.window().cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        }
        EXPECT_EQ(driver.texts().back(), u"已取消，头像库没有任何改动。"_s);
        EXPECT_EQ(SetBytes(inst), before);
        EXPECT_TRUE(library::KeptOriginals(MainSet(inst)).empty());
        EXPECT_TRUE(s.window().applyButton()->isEnabled()) << "and can write again";
        s.window().close();
    });
}

// "存为头像包…" by the save dialog: a pack of the rows, read back; the set stays as it was.
TEST(BatchWindow, RowsAreSavedAsAPackWithoutTouchingTheSet)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);
        QTemporaryDir dir;
        const QString folder = ArtworkFolder(dir, {u"1.png"_s, u"7_S.png"_s});
        Session s(inst);
        ModalDriver driver;
        QTest::mouseClick(s.browser().batchButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window()));
        // The folder by the folder dialog.
        driver.chooseFile(folder);
        QTest::mouseClick(s.window().folderButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        ASSERT_EQ(s.rows(), (QStringList{u"1 1.png"_s, u"7 7_S.png"_s}));
        const auto before = SetBytes(inst);

        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().packButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts().back(), u"请填写头像包的名称。"_s);
        QTest::keyClicks(s.window().packName(), u"Faces"_s);
        const QString file = dir.filePath(u"faces.kaopack"_s);
        driver.chooseFile(file);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().packButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.waitDone([&] { return s.idle(); }));
        EXPECT_EQ(driver.texts().back(), u"头像包已制作："_s + file + u"（2 个头像）"_s);
        auto pack = pack::OpenPack(file);
        ASSERT_TRUE(pack) << pack.error().message;
        EXPECT_EQ(pack->manifest.name, "Faces");
        EXPECT_EQ(pack->manifest.cgs(), (std::vector<int>{1, 7}));
        EXPECT_EQ(pack->pictures.size(), 4u) << "L M S of CG 1, S of CG 7";
        EXPECT_EQ(SetBytes(inst), before);
        s.window().close();
    });
}

// "调整…" opens the cutting window on the row's picture at the row's frames; the frame moved
// there and confirmed cuts the row again, which then says its frames were placed by hand.
TEST(BatchWindow, AdjustOpensTheCuttingWindowOnTheRowsFrames)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);
        QTemporaryDir dir;
        const QString folder = ArtworkFolder(dir, {u"2.png"_s});
        Session s(inst);
        ModalDriver driver;
        s.program->openBatchWindow({folder});
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.idle(); }, kHangMs));
        const framing::Frames before = s.window().session().rows()[0].pictures->frames;
        const QImage after = s.window().session().rows()[0].now->afterView;

        QTest::mouseClick(s.window().adjustButton(0), Qt::LeftButton);
        cutter::CuttingWindow* c = cutter::OpenedCuttingWindow();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
        ASSERT_TRUE(c->model().framesProposed());
        EXPECT_FALSE(c->proposing()) << "the row's frames are taken, no face looked for again";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c->model().pictureFrame(k), before.frames[k]) << k;

        // L's corner put at the picture's top-left by a right click on the canvas.
        const QPoint corner = c->canvas()->mapTo(c, QPoint(2, 2));
        QTest::mousePress(c->windowHandle(), Qt::RightButton, {}, corner);
        QTest::mouseRelease(c->windowHandle(), Qt::RightButton, {}, corner);
        const QRect moved = c->model().pictureFrame(0);
        ASSERT_NE(moved, before.frames[0]);
        QTest::mouseClick(c->cutButton(), Qt::LeftButton);
        QTest::mouseClick(c->okButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.idle() && s.window().session().rows()[0].adjusted; }, kHangMs));
        const batch::BatchRow& row = s.window().session().rows()[0];
        EXPECT_EQ(row.pictures->frames.frames[0], moved);
        EXPECT_NE(row.now->afterView, after);
        EXPECT_NE(s.window().rowTable()->item(0, 1)->text().indexOf(u"方框已手动调整"_s), -1);
        s.window().close();
    });
}

// A folder of thousands is refused whole, in one message; the window keeps what it had.
TEST(BatchWindow, AFolderOfThousandsIsRefusedInOneMessage)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);
        QTemporaryDir dir;
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(kao::testing::WriteBytes(dir.filePath(u"p"_s + QString::number(i) + u".png"_s), QByteArray()));
        Session s(inst);
        ModalDriver driver;
        driver.pressKey(Qt::Key_Return);
        Drop(&s.browser(), {dir.path()});
        ASSERT_TRUE(driver.done());
        EXPECT_TRUE(driver.texts().back().contains(u"超过 500 张"_s)) << driver.texts().back().toStdString();
        EXPECT_EQ(s.window().rowTable()->rowCount(), 0);
        EXPECT_FALSE(s.window().busy());
        s.window().close();
    });
}

}  // namespace
}  // namespace kao::browser
