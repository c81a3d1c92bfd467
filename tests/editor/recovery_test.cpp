// Unsaved pictures survive the editor: a second editor process with unsaved pictures, killed with
// SIGKILL or ended with SIGTERM (also while its save waits for the library), leaves them in its
// recovery file and the libraries untouched, and the next start offers them back into the
// editor, unsaved; while that editor still runs, a start of its own does not touch them. A logout asks as the exit does, or keeps the file where
// it cannot ask. A damaged recovery file is refused with a message and set aside, nothing else
// lost. The file's format is pinned byte by byte, so that later versions read it.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "editor/unsaved_work.h"
#include "library/record_file.h"
#include "library/set_lock.h"
#include "picture/picture_io.h"
#include "work_session.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using namespace testing;

QImage Pattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * seed) & 255, (y * 3 + seed) & 255, 90));
    return image;
}

QString RecoveryFile(const TestInstallation& inst) { return inst.home() + u"/kaoedit-unsaved-pk.dat"_s; }

QList<QByteArray> Libraries(const TestInstallation& inst)
{
    QList<QByteArray> bytes;
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added})
        for (PortraitSize size : {PortraitSize::L, PortraitSize::M, PortraitSize::S}) bytes << FileBytes(inst.library(set, size));
    return bytes;
}

TEST(Recovery, AnEditorKilledOrTerminatedOffersItsUnsavedPicturesAtTheNextStart)
{
    struct Case {
        const char* name;
        bool terminate;  // SIGTERM, else SIGKILL
        bool saving;     // its save waits for this program's lock on the library
    };
    for (const Case& c : {Case{"SIGKILL", false, false}, Case{"SIGTERM", true, false},
                          Case{"SIGTERM while a save waits for the library", true, true}}) {
        SCOPED_TRACE(c.name);
        kao::testing::InEventLoop([&] {
            TestInstallation inst(40, 40);
            const QImage l = Pattern({240, 240}, 3), m = Pattern({96, 120}, 7);
            ASSERT_TRUE(l.save(inst.home() + u"/l.png"_s) && m.save(inst.home() + u"/m.png"_s));
            const QList<QByteArray> libraries = Libraries(inst);

            std::optional<library::FileLocks> reading;
            if (c.saving) {
                std::vector<std::string> files;
                for (PortraitSize size : {PortraitSize::L, PortraitSize::M, PortraitSize::S})
                    files.push_back(QFile::encodeName(inst.library(LibrarySet::Main, size)).toStdString());
                auto taken = library::FileLocks::Take(files, library::LockKind::Shared, std::chrono::milliseconds(0));
                ASSERT_TRUE(taken) << taken.error().message;
                reading = std::move(*taken);
            }
            QProcess child;
            QStringList args{inst.home(), u"3"_s, inst.home() + u"/l.png"_s, inst.home() + u"/m.png"_s};
            if (c.saving) args << u"save"_s;
            child.start(QStringLiteral(EDITOR_CHILD_EXE), args);
            ASSERT_TRUE(child.waitForReadyRead(kHangMs)) << child.readAllStandardError().toStdString();
            ASSERT_EQ(child.readAllStandardOutput(), QByteArray("ready\n"));
            ASSERT_TRUE(QFile::exists(RecoveryFile(inst))) << "written at the change";
            if (!c.saving) {
                // An editor started while the other runs leaves the other's work alone.
                ModalDriver driver;
                Session running(inst);
                QTest::qWait(50);
                EXPECT_TRUE(driver.met().empty()) << "nothing offered";
                EXPECT_NE(running.program->unsavedKeeper()->path(), RecoveryFile(inst));
            }

            if (c.terminate) child.terminate();
            else child.kill();
            ASSERT_TRUE(child.waitForFinished(kHangMs));
            reading.reset();
            if (c.terminate) {
                EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "it ends cleanly";
                EXPECT_EQ(child.exitCode(), 0);
            } else {
                EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            }
            EXPECT_EQ(Libraries(inst), libraries) << "nothing written into the libraries";
            ASSERT_TRUE(QFile::exists(RecoveryFile(inst)));

            ModalDriver driver;
            driver.pressKey(Qt::Key_Return);
            Session s(inst);
            ASSERT_TRUE(s.settled(driver));
            EXPECT_EQ(driver.texts(), QStringList{u"上次有未保存的头像（CG 3）。要恢复吗？"_s});
            EditorWindow& e = s.editor();
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(e.cgBox()->text(), u"3"_s);
            EXPECT_EQ(e.slotPictures().display(0), l);
            EXPECT_EQ(e.slotPictures().display(1), m);
            EXPECT_EQ(SlotColour(e, 2), TestInstallation::ColourOf(LibrarySet::Main, 3)) << "S as the library holds it";
            EXPECT_TRUE(e.isWindowModified()) << "unsaved";
            EXPECT_EQ(Libraries(inst), libraries);

            // Put back as one step: undone, the slots show the library and nothing is kept any more.
            EXPECT_EQ(e.undoButton()->toolTip(), u"撤销 恢复未保存的头像 (Ctrl+Z)"_s);
            e.undo();
            EXPECT_EQ(SlotColour(e, 0), TestInstallation::ColourOf(LibrarySet::Main, 3));
            EXPECT_FALSE(e.isWindowModified());
            EXPECT_FALSE(QFile::exists(RecoveryFile(inst)));
        });
    }
}

TEST(Recovery, TheFileFollowsTheWorkAndNoDropsIt)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        {
            Session s(inst);
            s.doubleClick(4);
            EXPECT_FALSE(QFile::exists(RecoveryFile(inst)));
            s.import(2, Qt::green);
            EXPECT_TRUE(QFile::exists(RecoveryFile(inst)));
            s.editor().undo();
            EXPECT_FALSE(QFile::exists(RecoveryFile(inst))) << "nothing unsaved, nothing kept";
            s.editor().redo();
            EXPECT_TRUE(QFile::exists(RecoveryFile(inst)));
            // Saved: gone.
            ModalDriver driver;
            driver.pressKey(Qt::Key_Return);
            driver.pressKey(Qt::Key_Return);
            s.editor().save();
            ASSERT_TRUE(s.settled(driver));
            EXPECT_FALSE(QFile::exists(RecoveryFile(inst)));
            s.import(0, Qt::blue);
            ASSERT_TRUE(QFile::exists(RecoveryFile(inst)));
        }
        // "否" to the offer drops the work.
        ModalDriver driver;
        driver.click(QMessageBox::No);
        Session s(inst);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_EQ(driver.texts(), QStringList{u"上次有未保存的头像（CG 4）。要恢复吗？"_s});
        EXPECT_FALSE(QFile::exists(RecoveryFile(inst)));
        EXPECT_FALSE(s.program->editorWindow().isVisible());
    });
}

TEST(Recovery, ALogoutAsksAsTheExitDoesOrKeepsTheFileWhereItCannotAsk)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(8, 8);  // no portrait shares its pictures: 保存 asks nothing more
        Session s(inst);
        ModalDriver driver;
        s.doubleClick(5);
        s.import(0, Qt::magenta);

        EXPECT_TRUE(s.program->sessionMayEnd(false)) << "nobody to ask: the session ends";
        EXPECT_TRUE(QFile::exists(RecoveryFile(inst))) << "and the file keeps the work";
        EXPECT_TRUE(driver.met().empty());

        struct Case {
            QMessageBox::StandardButton answer;
            bool ends;
            bool saved;
        };
        for (const Case& c : {Case{QMessageBox::Cancel, false, false}, Case{QMessageBox::Discard, true, false},
                              Case{QMessageBox::Save, true, true}}) {
            SCOPED_TRACE(int(c.answer));
            s.import(0, Qt::magenta);
            driver.click(c.answer);
            EXPECT_EQ(s.program->sessionMayEnd(true), c.ends);
            ASSERT_TRUE(s.settled(driver));
            EXPECT_EQ(driver.texts().back(), kUnsaved);
            EXPECT_EQ(s.editor().isWindowModified(), !c.ends);
            EXPECT_EQ(QFile::exists(RecoveryFile(inst)), !c.ends);
            EXPECT_EQ(LibraryColour(inst, PortraitSize::L, 5) == QColor(Qt::magenta), c.saved);
        }
    });
}

TEST(Recovery, ADamagedFileIsRefusedWithAMessageAndSetAside)
{
    // A whole file of work on CG 7, then damaged as a cut-off write or a flipped bit leaves it.
    UnsavedWork work;
    work.cg = 7;
    work.name = u"名"_s;
    work.pictures[0] = Pattern({240, 240}, 9);
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
    };
    const Case cases[] = {
        {"cut off", [](QByteArray b) { return b.left(b.size() / 2); }},
        {"a flipped bit", [](QByteArray b) { b[b.size() / 3] = char(b[b.size() / 3] ^ 0x10); return b; }},
        {"empty", [](QByteArray) { return QByteArray(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kao::testing::InEventLoop([&] {
            TestInstallation inst(40, 40);
            for (int i = 0; i < 3; ++i) work.libraryPaths[i] = inst.library(LibrarySet::Main, static_cast<PortraitSize>(i));
            const QList<QByteArray> libraries = Libraries(inst);
            ASSERT_TRUE(picture::WriteWholeFile(RecoveryFile(inst), c.damage(UnsavedWorkBytes(work))));
            ModalDriver driver;
            driver.pressKey(Qt::Key_Return);
            Session s(inst);
            ASSERT_TRUE(s.settled(driver));
            EXPECT_EQ(driver.texts(), QStringList{u"未保存头像的恢复文件已损坏："_s + QDir::toNativeSeparators(RecoveryFile(inst)) +
                                                  u"\n上次未保存的头像无法恢复。"_s});
            EXPECT_FALSE(QFile::exists(RecoveryFile(inst)));
            EXPECT_TRUE(QFile::exists(RecoveryFile(inst) + u".damaged"_s)) << "kept for a look, not offered again";
            EXPECT_EQ(Libraries(inst), libraries);
            // The program goes on as ever, and keeps new work again.
            s.doubleClick(2);
            s.import(1, Qt::red);
            EXPECT_TRUE(QFile::exists(RecoveryFile(inst)));
        });
    }
}

TEST(Recovery, AFullDiskIsSaidOnceAndTheWorkStaysInTheEditor)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        Session s(inst);
        ModalDriver driver;
        s.doubleClick(2);
        s.import(1, Qt::red);
        const QByteArray kept = FileBytes(RecoveryFile(inst));
        ASSERT_FALSE(kept.isEmpty());

        // No room for another byte while two more changes are kept.
        const QString green = PictureFile(inst.home(), u"green.png"_s, 0, Qt::green);
        const QString blue = PictureFile(inst.home(), u"blue.png"_s, 2, Qt::blue);
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = old;
        none.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
        s.editor().importInto(0, green);
        s.editor().importInto(2, blue);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);

        driver.pressKey(Qt::Key_Return);
        ASSERT_TRUE(s.settled(driver));
        ASSERT_EQ(driver.texts().size(), 1) << "said once";
        EXPECT_TRUE(driver.texts()[0].startsWith(u"无法写入未保存头像的恢复文件，程序意外结束时未保存的修改会丢失：\n"_s));
        EXPECT_TRUE(driver.texts()[0].contains(u"文件超出了大小限制"_s)) << driver.texts()[0].toStdString();
        EXPECT_EQ(FileBytes(RecoveryFile(inst)), kept) << "the file of the last change that was kept stays whole";
        EXPECT_EQ(SlotColour(s.editor(), 0), QColor(Qt::green)) << "the work itself is all there";
        EXPECT_EQ(SlotColour(s.editor(), 2), QColor(Qt::blue));
        // Room again: the next change is kept.
        s.import(0, Qt::yellow);
        EXPECT_NE(FileBytes(RecoveryFile(inst)), kept);
    });
}

TEST(Recovery, WorkOnAnotherLibraryIsKeptForAStartWithThatLibrary)
{
    kao::testing::InEventLoop([] {
        TestInstallation inst(40, 40);
        UnsavedWork work;
        work.cg = 7;
        work.libraryPaths = {u"/elsewhere/KAO_l.V13"_s, u"/elsewhere/KAO_M.V13"_s, u"/elsewhere/KAO_s.V13"_s};
        work.pictures[1] = Pattern({96, 120}, 4);
        const QByteArray bytes = UnsavedWorkBytes(work);
        ASSERT_TRUE(picture::WriteWholeFile(RecoveryFile(inst), bytes));
        ModalDriver driver;
        driver.pressKey(Qt::Key_Return);  // 是
        driver.pressKey(Qt::Key_Return);  // cannot
        Session s(inst);
        ASSERT_TRUE(s.settled(driver));
        EXPECT_EQ(driver.texts().back(), u"无法恢复上次未保存的头像（CG 7）：它属于另一个头像库："_s +
                                             QDir::toNativeSeparators(u"/elsewhere/KAO_l.V13"_s) + u"\n"_s +
                                             QDir::toNativeSeparators(RecoveryFile(inst)));
        // This run's own work goes into a file of its own; the other stays for later.
        s.doubleClick(2);
        s.import(0, Qt::red);
        EXPECT_EQ(FileBytes(RecoveryFile(inst)), bytes);
        EXPECT_TRUE(QFile::exists(inst.home() + u"/kaoedit-unsaved-pk-2.dat"_s));
    });
}

// Little-endian fields as the file holds them, written here by hand.
struct Fields {
    QByteArray bytes{"KAOUNSV1"};
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    }
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    }
    void text(const QByteArray& utf8)
    {
        u32(static_cast<uint32_t>(utf8.size()));
        bytes += utf8;
    }
    QByteArray sealed()
    {
        const uint32_t sum = library::Fnv1a32(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        u32(sum);
        return bytes;
    }
};

TEST(RecoveryFormat, AFileOfTheFirstVersionReadsBackFieldForField)
{
    Fields f;
    f.u32(0);  // base edition
    f.u32(1);  // added set
    f.u32(1277);
    f.u32(0xFFFFFFFFu);  // category -1
    f.text("张飞");
    f.text("/g/EDIT_KAO_l.V13");
    f.text("/g/EDIT_KAO_M.v13");
    f.text("/g/EDIT_KAO_s.V13");
    f.u32(0);  // L: no fingerprint
    f.u32(1);  // M: position, length, digest
    f.u64(4096);
    f.u64(65548);
    f.u64(0x0123456789ABCDEFull);
    f.u32(0);  // S
    f.u32(0);  // no L picture
    f.u32(1);  // an M picture: 96 x 120, blue, green, red, x
    f.u32(96);
    f.u32(120);
    for (int i = 0; i < 96 * 120; ++i) f.bytes += QByteArray("\x10\x20\x30\xff", 4);
    f.u32(0);  // no S picture
    const QByteArray bytes = f.sealed();

    const Result<UnsavedWork> work = ParseUnsavedWork(bytes, u"f"_s);
    ASSERT_TRUE(work) << work.error().message;
    EXPECT_EQ(work->edition, Edition::Base);
    EXPECT_EQ(work->set, LibrarySet::Added);
    EXPECT_EQ(work->cg, 1277);
    EXPECT_EQ(work->category, -1);
    EXPECT_EQ(work->name, u"张飞"_s);
    EXPECT_EQ(work->libraryPaths[1], u"/g/EDIT_KAO_M.v13"_s);
    EXPECT_FALSE(work->fingerprints[0]);
    EXPECT_EQ(work->fingerprints[1], (library::EntryFingerprint{4096, 65548, 0x0123456789ABCDEFull}));
    EXPECT_FALSE(work->pictures[0]);
    ASSERT_TRUE(work->pictures[1]);
    EXPECT_EQ(work->pictures[1]->size(), QSize(96, 120));
    EXPECT_EQ(work->pictures[1]->pixel(50, 60), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(UnsavedWorkBytes(*work), bytes) << "and is written the same way";

    // A picture of another size than its slot's is damage, not a picture.
    Fields wrong = f;
    wrong.bytes = f.bytes.left(f.bytes.size() - 4);
    const qsizetype width = wrong.bytes.size() - 4 - 96 * 120 * 4 - 8;
    wrong.bytes[width] = char(95);
    EXPECT_EQ(ParseUnsavedWork(wrong.sealed(), u"f"_s).error().tag, "unsaved-damaged");
}

}  // namespace
}  // namespace kao::editor
