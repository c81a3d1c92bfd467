// The editor model on a small installation, without a window: the save's refusals and the rule
// that a portrait goes back only into its own set, the save itself, restore, and the backup
// export's names.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "portraits/portrait_reader.h"
#include "editor/editor_model.h"
#include "editor/slot_files.h"
#include "installation.h"
#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "slot_pattern.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using kao::testing::TestInstallation;
using testing::SlotPattern;

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The model on an installation whose CG 3 is block-compressed in every file.
class EditorModelTest : public ::testing::Test {
protected:
    // Both numbers of 40 size the test installation; the {3} makes CG 3 block-compressed in every
    // file, as the class comment says.
    EditorModelTest() : inst_(40, 40, {3})
    {
        // Set before any test step, so slot files and the backup folder are placed under this
        // installation's home.
        platform::SetProgramFolder(inst_.home());
        for (int s = 0; s < 3; ++s) {
            // Size index s is cast to PortraitSize, so 0, 1 and 2 are L, M and S for both sets.
            paths_.mainLibrary[s] = inst_.library(LibrarySet::Main, static_cast<PortraitSize>(s));
            paths_.addedLibrary[s] = inst_.library(LibrarySet::Added, static_cast<PortraitSize>(s));
        }
    }

    // A portrait as the browser hands it over, its slots then filled with the test pattern.
    void Open(LibrarySet set, int cg, int category = 0)
    {
        portraits::OpenedPortrait portrait;
        portrait.set = set;
        portrait.cg = cg;
        portrait.category = category;
        portrait.name = u"名"_s;
        // The model is given the portrait first and the test patterns afterwards, so the slots are
        // changed relative to what was opened.
        model_.open(portrait);
        for (int s = 0; s < kSlotCount; ++s) model_.SetSlotPicture(s, SlotPattern(s));
    }

    // All six library files, to see that nothing changed.
    QList<QByteArray> Libraries() const
    {
        QList<QByteArray> bytes;
        // Main L, M, S, then added L, M, S: a list compared whole, so any byte change in any of
        // the six files fails.
        for (const auto* set : {&paths_.mainLibrary, &paths_.addedLibrary})
            for (const QString& path : *set) bytes << FileBytes(path);
        return bytes;
    }

    // The three pictures of a CG as its set's files hold them.
    std::array<QImage, 3> Read(LibrarySet set, int cg)
    {
        std::array<QImage, 3> pictures;
        for (int s = 0; s < 3; ++s)
            pictures[s] = reader_.open(paths_.library(set, static_cast<PortraitSize>(s))) ? reader_.read(cg) : QImage();
        return pictures;
    }

    TestInstallation inst_;
    config::PathSet paths_;
    portraits::PortraitReader reader_;
    // Declared after paths_ and reader_, since it is built from them and members are constructed
    // in declaration order.
    EditorModel model_{Edition::Expansion, paths_, reader_};
};

TEST_F(EditorModelTest, RefusedSavesLeaveEveryLibraryAlone)
{
    struct Case {
        const char* name;
        std::optional<LibrarySet> portrait;  // nothing: no portrait was ever opened
        int cg;
        game::SaveTarget target;
        const char* tag;
        QString message;  // the start of what the user is shown
    };
    // The target checks (none chosen, then the wrong set) are all listed before the missing
    // portrait and the out-of-range CG; the out-of-range case checks only its tag, as its message
    // is left empty.
    const Case cases[] = {
        {"no target chosen", LibrarySet::Main, 2, game::SaveTarget::None, "no-target", u"保存时选择数据库错误！"_s},
        {"main portrait, added target", LibrarySet::Main, 2, game::SaveTarget::Added, "wrong-set",
         u"正在编辑的是主头像库的头像，而当前选择的是追加头像库。"_s},
        {"added portrait, main target", LibrarySet::Added, 2, game::SaveTarget::Main, "wrong-set",
         u"正在编辑的是追加头像库的头像，而当前选择的是主头像库。"_s},
        {"no portrait open", std::nullopt, 0, game::SaveTarget::Main, "no-cg", u"没有要保存的头像编号。"_s},
        {"a CG past the end of the set", LibrarySet::Main, 100000, game::SaveTarget::Main, "cg-out-of-range", QString()},
    };
    const QList<QByteArray> before = Libraries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model each time, so no case sees a portrait opened by another.
        EditorModel model(Edition::Expansion, paths_, reader_);
        if (c.portrait) {
            portraits::OpenedPortrait portrait;
            portrait.set = *c.portrait;
            portrait.cg = c.cg;
            model.open(portrait);
        }
        for (int s = 0; s < kSlotCount; ++s) model.SetSlotPicture(s, SlotPattern(s));
        // The slot files are removed first, so the check after the save proves this save wrote
        // them.
        for (int s = 0; s < kSlotCount; ++s) QFile::remove(SlotFilePath(s));

        const Status saved = model.save(c.target);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().tag, c.tag);
        const QString message = QString::fromStdString(saved.error().message);
        // An empty expected message skips the text check, leaving only the tag.
        if (!c.message.isEmpty()) EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_EQ(Libraries(), before);
        // The slot files are written before anything is checked, as the save always has.
        for (int s = 0; s < kSlotCount; ++s) EXPECT_TRUE(QFile::exists(SlotFilePath(s))) << s;
    }
}

TEST_F(EditorModelTest, SaveWritesTheOwnSetAndRestorePutsTheOriginalBack)
{
    // Before any portrait is opened restore is not an error, just NothingToRestore.
    EXPECT_EQ(*model_.restore(), RestoreOutcome::NothingToRestore) << "no portrait open";
    Open(LibrarySet::Added, 2, 12);
    EXPECT_EQ(*model_.restore(), RestoreOutcome::NothingToRestore) << "never changed";

    // CG 2 shares its entries with 10, 18, 26 and 34: the question says so before the save.
    const Result<QString> question = model_.saveQuestionWork()({});
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->startsWith(u"确定要保存或更新有头像吗？\n\n这个头像与 CG "_s)) << question->toStdString();
    const QByteArray mainBefore = FileBytes(paths_.mainLibrary[0]);
    const QByteArray addedBefore = FileBytes(paths_.addedLibrary[0]);
    // The portrait is in the added set, and Added is its own target, so this save is allowed.
    const Status saved = model_.save(game::SaveTarget::Added);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(FileBytes(paths_.mainLibrary[0]), mainBefore) << "the other set is untouched";
    const auto written = Read(LibrarySet::Added, 2);
    // Converted to the stored format first, since the comparison includes the format; L and M come
    // back exactly.
    EXPECT_EQ(written[0], SlotPattern(0).convertToFormat(written[0].format())) << "L upright, exactly";
    EXPECT_EQ(written[1], SlotPattern(1).convertToFormat(written[1].format())) << "M upright, exactly";
    // Only S's middle pixel is compared: its corners do not come back as the pattern.
    EXPECT_EQ(written[2].pixelColor(30, 30), SlotPattern(2).pixelColor(30, 30));

    const Result<RestoreOutcome> restored = model_.restore();
    ASSERT_TRUE(restored) << restored.error().message;
    EXPECT_EQ(*restored, RestoreOutcome::Restored);
    // Restore puts the added L file back byte for byte, and re-reads the slots from it.
    EXPECT_EQ(FileBytes(paths_.addedLibrary[0]), addedBefore);
    const QColor original = TestInstallation::ColourOf(LibrarySet::Added, 2);
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(model_.slotPictures().display(s).pixelColor(20, 20), original) << "slot " << s << " read back";
        // After the re-read each save buffer is its display turned upside down, as after an
        // import.
        EXPECT_EQ(model_.slotPictures().saveBuffer(s), model_.slotPictures().display(s).mirrored(false, true)) << s;
    }
}

TEST_F(EditorModelTest, ExportNamesFollowTheSetOfTheCategoryAtOpening)
{
    struct Case {
        const char* name;
        Edition edition;
        int category;
        QStringList files;  // none: nothing is written
    };
    // The category index chosen at opening decides the names: base makes 9 main and 10 added,
    // expansion 11 main and 12 added; added names carry an E, and -1 writes nothing.
    const Case cases[] = {
        {"base, last main row", Edition::Base, 9, {u"7_L.BMP"_s, u"7_M.BMP"_s, u"7_S.BMP"_s}},
        {"base, first added row", Edition::Base, 10, {u"7_EL.BMP"_s, u"7_EM.BMP"_s, u"7_ES.BMP"_s}},
        {"expansion, last main row", Edition::Expansion, 11, {u"7_L.BMP"_s, u"7_M.BMP"_s, u"7_S.BMP"_s}},
        {"expansion, first added row", Edition::Expansion, 12, {u"7_EL.BMP"_s, u"7_EM.BMP"_s, u"7_ES.BMP"_s}},
        {"no category", Edition::Expansion, -1, {}},
    };
    const QString folder = platform::BackupFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so each case starts without the backup folder and sees only its own
        // files.
        QDir(folder).removeRecursively();
        EditorModel model(c.edition, paths_, reader_);
        portraits::OpenedPortrait portrait;
        portrait.cg = 7;
        portrait.category = c.category;
        model.open(portrait);
        for (int s = 0; s < kSlotCount; ++s) model.SetSlotPicture(s, SlotPattern(s));

        if (!c.files.isEmpty()) {
            // Only cases that write anything are tried before the folder exists; the -1 case has
            // nothing to write and would not report the missing folder.
            const Result<ExportOutcome> missing = model.exportBackup();
            ASSERT_FALSE(missing) << "the folder is not made by the export";
            EXPECT_EQ(QString::fromStdString(missing.error().message), u"备份文件夹不存在："_s + folder);
        }
        // Creates the backup folder, which the export itself does not make.
        platform::makeDir();
        const Result<ExportOutcome> exported = model.exportBackup();
        ASSERT_TRUE(exported) << exported.error().message;
        EXPECT_EQ(*exported, c.files.isEmpty() ? ExportOutcome::NothingToDo : ExportOutcome::Written);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList(c.files));
        // Each file goes back into its slot and shows what was exported.
        for (int s = 0; s < c.files.size(); ++s) {
            // The export's files are read back into the same slots, so the exported pictures must
            // import unchanged and upright.
            const Status imported = model.importPicture(s, folder + c.files[s]);
            ASSERT_TRUE(imported) << imported.error().message;
            EXPECT_EQ(model.slotPictures().display(s), SlotPattern(s)) << s;
        }
    }
}

}  // namespace
}  // namespace kao::editor
