// The portrait-pack window in the running program, with its real file dialogs and message boxes
// answered by keys: a pack opened by the file dialog and by a drop, its before/after grid with the
// conflict marked, the apply after the question with the browser's page following, the removal,
// a pack made from the set's changed portraits, and the window's texts in the other script.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/editor_program.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "browser/pack_window.h"
#include "config/save_journal.h"
#include "installation.h"
#include "library/library_writer.h"
#include "library_fixture.h"
#include "modal_driver.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
#include "platform/program_folder.h"
#include "platform/widgets/widget_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using kao::testing::ModalDriver;
using kao::testing::TestInstallation;

library::SetPaths MainSet(const TestInstallation& inst)
{
    library::SetPaths set;
    for (int s = 0; s < 3; ++s) set[s] = inst.library(LibrarySet::Main, static_cast<PortraitSize>(s)).toStdString();
    return set;
}

// A pack of CG 2 and CG 5 changed to a pattern in another installation.
QString MakePackFile(const TestInstallation& modder)
{
    const library::SetPaths set = MainSet(modder);
    for (int cg : {2, 5}) EXPECT_TRUE(library::WritePortraits(set, cg, library::testing::PatternPortrait(40 + cg), {}));
    pack::MakeRequest request;
    request.name = "Autumn";
    request.author = "modder";
    request.description = "two faces";
    auto made = pack::MakePack(set, request, {});
    EXPECT_TRUE(made) << made.error().message;
    const QString file = modder.home() + u"/autumn.kaopack"_s;
    EXPECT_TRUE(picture::WriteWholeFile(file, made->bytes));
    return file;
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
    PackWindow& window() { return program->packWindow(); }
    QColor cellColour(int cell) const
    {
        const QImage& picture = program->model().cells()[cell].picture;
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }
    QStringList rows()
    {
        QStringList out;
        QTableWidget* t = window().previewTable();
        for (int i = 0; i < t->rowCount(); ++i) out << t->item(i, 0)->text() + u' ' + t->item(i, 4)->text();
        return out;
    }

    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped;
    std::unique_ptr<app::EditorProgram> program;
};

TEST(PackWindow, OpensShowsAppliesRemovesAndMakesPacks)
{
    kao::testing::InEventLoop([] {
        TestInstallation modder(8, 8);
        const QString file = MakePackFile(modder);
        TestInstallation inst(8, 8);
        // Something else changed CG 5 here: the pack meets a conflict there.
        ASSERT_TRUE(library::WritePortraits(MainSet(inst), 5, library::testing::PatternPortrait(77), {}));
        const auto before = library::testing::ReadBytes(MainSet(inst)[0]);
        Session s(inst);
        ModalDriver driver;

        QTest::mouseClick(s.browser().packsButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window()));
        EXPECT_FALSE(s.window().applyButton()->isEnabled()) << "nothing to apply yet";

        driver.chooseFile(file);
        QTest::mouseClick(s.window().openButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(s.window().nameLabel()->text(), u"Autumn"_s);
        EXPECT_EQ(s.window().authorLabel()->text(), u"作者：modder"_s);
        EXPECT_EQ(s.window().descriptionLabel()->text(), u"two faces"_s);
        EXPECT_EQ(s.rows(), (QStringList{u"2 将写入"_s, u"5 ※ 冲突：已被别的修改改过"_s}));
        EXPECT_EQ(s.window().summary()->text(), u"2 个头像，其中 1 个有冲突"_s);
        const QVariant thumb = s.window().previewTable()->item(0, 3)->data(Qt::DecorationRole);
        EXPECT_FALSE(thumb.value<QPixmap>().isNull()) << "the picture after the apply";

        // The question names the conflict; Escape answers No and nothing is written.
        driver.pressKey(Qt::Key_Escape);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_TRUE(driver.texts().back().startsWith(u"有 1 个头像"_s)) << driver.texts().back().toStdString();
        EXPECT_EQ(library::testing::ReadBytes(MainSet(inst)[0]), before);

        // Yes: applied on the window's worker, then said; the browser's page follows.
        driver.pressKey(Qt::Key_Return);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 60000);
        EXPECT_EQ(driver.texts().back(), u"头像包已应用：写入 2 个头像。"_s);
        EXPECT_FALSE(s.window().applying());
        EXPECT_EQ(s.window().progressBar()->value(), s.window().progressBar()->maximum());
        EXPECT_EQ(s.rows(), (QStringList{u"2 已相同"_s, u"5 已相同"_s}));
        EXPECT_FALSE(s.window().applyButton()->isEnabled()) << "nothing left to apply";
        ASSERT_EQ(s.window().appliedList()->count(), 1);
        EXPECT_TRUE(s.window().appliedList()->item(0)->text().startsWith(u"Autumn（modder）"_s));
        EXPECT_NE(s.cellColour(2), TestInstallation::ColourOf(LibrarySet::Main, 2)) << "the browser redrew";

        // "移除" after its question: the set as it was before the apply, and the page with it.
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().removeButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(s.window().appliedList()->count(), 0);
        EXPECT_EQ(library::testing::ReadBytes(MainSet(inst)[0]), before);
        EXPECT_EQ(s.cellColour(2), TestInstallation::ColourOf(LibrarySet::Main, 2));

        // A drop opens a pack as the dialog does.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDropEvent drop(QPointF(20, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&s.window(), &drop);
        EXPECT_EQ(s.rows(), (QStringList{u"2 将写入"_s, u"5 ※ 冲突：已被别的修改改过"_s}));

        // "制作头像包…": the name first, then the file by the save dialog; CG 5 is the set's one change.
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().makeButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts().back(), u"请填写头像包的名称。"_s);
        s.window().makeName()->setText(u"Mine"_s);
        const QString out = inst.home() + u"/mine.kaopack"_s;
        driver.chooseFile(out);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().makeButton(), Qt::LeftButton);
        QTRY_VERIFY(driver.done());
        EXPECT_EQ(driver.texts().back(), u"头像包已制作："_s + out + u"（1 个头像）"_s);
        auto mine = pack::OpenPack(out);
        ASSERT_TRUE(mine) << mine.error().message;
        EXPECT_EQ(mine->manifest.cgs(), std::vector<int>{5});

        // The other script: the window's texts follow the browser's switch.
        QTest::mouseClick(s.browser().scriptButton(1), Qt::LeftButton);
        EXPECT_EQ(s.window().applyButton()->text(), u"應用"_s);
        EXPECT_EQ(s.window().makeButton()->text(), u"制作頭像包…"_s);
        QTest::mouseClick(s.browser().scriptButton(0), Qt::LeftButton);
        EXPECT_EQ(s.window().makeButton()->text(), u"制作头像包…"_s);
        s.window().close();
    });
}

// Each size shows its own state: a portrait whose L alone was changed since the pack was made
// names L as the conflict and M and S as the same, as `kaotool pack show` does.
TEST(PackWindow, EachSizeShowsItsOwnState)
{
    kao::testing::InEventLoop([] {
        TestInstallation modder(8, 8);
        const QString file = MakePackFile(modder);
        TestInstallation inst(8, 8);
        std::array<library::Picture, 3> mixed = library::testing::PatternPortrait(45);  // the pack's CG 5
        mixed[0] = library::testing::PatternPortrait(77)[0];
        ASSERT_TRUE(library::WritePortraits(MainSet(inst), 5, mixed, {}));
        Session s(inst);
        s.program->openPackWindow(LibrarySet::Main);
        s.window().openPack(file);
        EXPECT_EQ(s.rows(), (QStringList{u"2 将写入"_s, u"5 L：※ 冲突　M S：已相同"_s}));
        EXPECT_EQ(s.window().previewTable()->item(1, 4)->toolTip(), u"L：※ 冲突：已被别的修改改过\nM：已相同\nS：已相同"_s);
        EXPECT_EQ(s.window().summary()->text(), u"2 个头像，其中 1 个有冲突"_s);
        s.window().close();
    });
}

// A cancel before the write leaves nothing: either the apply had finished, or the set is as it was.
TEST(PackWindow, CancelledApplyLeavesTheSetAsItWas)
{
    kao::testing::InEventLoop([] {
        TestInstallation modder(8, 8);
        const QString file = MakePackFile(modder);
        TestInstallation inst(8, 8);
        const auto before = library::testing::ReadBytes(MainSet(inst)[0]);
        Session s(inst);
        ModalDriver driver;
        s.program->openPackWindow(LibrarySet::Main);
        s.window().openPack(file);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(s.window().applyButton(), Qt::LeftButton);
        EXPECT_FALSE(s.window().openButton()->isEnabled()) << "the window waits for its worker";
        QTest::mouseClick(s.window().cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.done() && !s.window().applying(), 60000);
        if (driver.texts().back() == u"已取消，头像库没有任何改动。"_s) {
            EXPECT_EQ(library::testing::ReadBytes(MainSet(inst)[0]), before);
            EXPECT_EQ(s.window().appliedList()->count(), 0);
        } else {
            EXPECT_EQ(s.window().appliedList()->count(), 1);
        }
        s.window().close();
    });
}

}  // namespace
}  // namespace kao::browser
