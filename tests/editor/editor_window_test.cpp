// The editor window in the running program: import checks, slot files, status lamps, saving into
// the library, the backup export, and the round trip through a restart.

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>

#include "app/choice_window.h"
#include "app/editor_program.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "platform/widgets/captions.h"
#include "browser/portrait_grid.h"
#include "portraits/portrait_reader.h"
#include "browser/preview_window.h"
#include "cutter/cutting_window.h"
#include "cutter/imaging.h"
#include "editor/slot_import.h"
#include "editor/editor_window.h"
#include "editor/slot_files.h"
#include "editor/slot_view.h"
#include "editor/zoom_window.h"
#include "installation.h"
#include "modal_driver.h"
#include "text/code_tables.h"
#include "library/le.h"
#include "platform/program_folder.h"
#include "platform/file_system.h"
#include "platform/widgets/waiting_strip.h"
#include "platform/widgets/widget_dialogs.h"
#include "testing_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using platform::MessageAnswer;
using testing::TestInstallation;

using kao::testing::kHangMs;

// The top row gets its own colour, so a test can tell whether a picture arrived upright or turned
// over.
QImage Filled(QSize size, QColor colour, QColor topRow)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, 0, topRow);
    return image;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test keeps going.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A running program with its editor opened on a portrait by a press in the browser.
struct Session {
    // Messages and file dialogs are answered by the recording service, or shown for real by the
    // one given.
    explicit Session(TestInstallation& inst, Edition edition = Edition::Expansion, platform::DialogService* shown = nullptr)
        : scoped(shown ? *shown : dialogs)
    {
        platform::SetProgramFolder(inst.home());
        // The first hook stands for a startup check that always passes; the second records the
        // exit code instead of ending the test process.
        app::ProgramHooks hooks{[] { return Ok(); }, [this](int code) { exitCode = code; }};
        program = std::make_unique<app::EditorProgram>(edition, hooks);
        program->start(false);
        // The browser is shown because every press on the grid starts from it.
        program->browser().show();
    }
    EditorWindow& editor() { return program->editorWindow(); }
    void choose(int row) { program->browser().categoryList()->setCurrentIndex(row); }
    void press(int cell)
    {
        // A press in the middle of the cell's rectangle opens that cell's portrait in the editor.
        QTest::mousePress(program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(cell).center());
    }
    QStringList messages() const { return dialogs.MessageTexts(); }
    // A save or a restore writes off the window's thread: its boxes come once it has ended.
    void idle()
    {
        // The save or restore runs off the window's thread; waiting until busy() is false lets its
        // later messages be recorded before the test reads them.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !editor().busy(); }, kHangMs)) << "the editor's write never ended";
    }

    platform::testing::RecordingDialogs dialogs;
    // Built after dialogs, which it may point to; program, declared after it, is destroyed first,
    // so the service stays installed while the program shuts down.
    platform::ScopedDialogs scoped;
    std::unique_ptr<app::EditorProgram> program;
    std::optional<int> exitCode;  // set when the program ends
};

TEST(EditorImport, HeaderChecksInTheirOrderAndUnloadableFiles)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    s.press(0);
    const QString dir = inst.home();
    // A 24-bit BMP with a red body and a blue top row, used as the base for every damaged header
    // below.
    auto bmp = [](QSize size) { return BmpBytes(Filled(size, Qt::red, Qt::blue)); };
    QByteArray eightBit = bmp({240, 240});
    // Offset 28 of a BMP is its bits-per-pixel field, set here to 8 while the size stays 240 x
    // 240.
    library::WriteU16(reinterpret_cast<uint8_t*>(eightBit.data()) + 28, 8);
    QByteArray sixteenBit = bmp({240, 240});
    library::WriteU16(reinterpret_cast<uint8_t*>(sixteenBit.data()) + 28, 16);
    QByteArray topDown = bmp({240, 240});
    // Offset 22 is the height; -240 marks a top-down BMP, which is refused by its size text.
    library::WriteU32(reinterpret_cast<uint8_t*>(topDown.data()) + 22, static_cast<uint32_t>(-240));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Filled({240, 240}, Qt::red, Qt::blue).save(&buffer, "PNG");
    }
    // The first 1000 bytes keep a whole header, but the pixel data is cut short.
    QByteArray truncated = bmp({240, 240}).left(1000);
    QByteArray compressed = bmp({240, 240});
    // Offset 30 is the compression field.
    library::WriteU32(reinterpret_cast<uint8_t*>(compressed.data()) + 30, 1);  // RLE8 on 24 bits: unloadable

    struct Case {
        const char* name;
        QByteArray bytes;
        int slot;
        QString message;
    };
    // Each case fails on its first check: a right-sized 8-bit file on depth, a wrong-sized 24-bit
    // file on size, and a 7-byte file starting with BM on size into slot 2, which asks for 60 x
    // 60.
    const Case cases[] = {
        {"8-bit 240 x 240: size passes, depth fails", eightBit, 0, u"BMP文件非24位位图文件"_s},
        {"96 x 120 into slot 0: size before depth", bmp({96, 120}), 0, u"图片像数不正确！规格：240X240"_s},
        {"PNG named .BMP", png, 0, u"非BMP文件"_s},
        {"240 x -240", topDown, 0, u"图片像数不正确！规格：240X240"_s},
        {"short file starting with BM", QByteArray("BM12345"), 2, u"图片像数不正确！规格：60X60"_s},
        {"16-bit 240 x 240", sixteenBit, 0, u"BMP文件非24位位图文件"_s},
        {"truncated 24-bit file", truncated, 0, QString()},
        {"compressed 24-bit file", compressed, 0, QString()},
    };
    for (const Case& c : cases) {
        // A copy of the slots taken before the attempt, so a refused import can be shown to change
        // neither display nor save buffer.
        const SlotPictures before = s.editor().slotPictures();
        const QString path = dir + u"/case.BMP"_s;
        WriteBytes(path, c.bytes);
        // The recording dialog hands out queued paths in order, one per file dialog.
        s.dialogs.files.push_back(path);
        s.dialogs.shown.clear();
        s.editor().chooseAndImport(c.slot);
        // Exactly one message per refusal, and it is an error.
        ASSERT_EQ(s.messages().size(), 1) << c.name;
        if (!c.message.isEmpty()) EXPECT_EQ(s.messages()[0], c.message) << c.name;
        else EXPECT_TRUE(s.messages()[0].contains(u"无法载入"_s)) << c.name << ": " << s.messages()[0].toStdString();
        EXPECT_EQ(s.dialogs.shown.back().message.icon, platform::MessageIcon::Error) << c.name;
        EXPECT_EQ(s.editor().slotPictures().display(c.slot), before.display(c.slot)) << c.name << ": slot unchanged";
        EXPECT_EQ(s.editor().slotPictures().saveBuffer(c.slot), before.saveBuffer(c.slot)) << c.name;
    }
}

// A 32-bit BMP: the 24-bit file of the slot files' layout, each pixel given a fourth byte (rows
// of 60 and 240 pixels have no padding).
QByteArray Bmp32Bytes(const QImage& image)
{
    // Built from the 24-bit bytes, so the pixel order and the header come from the slot files'
    // writer.
    const QByteArray bmp24 = BmpBytes(image);
    QByteArray b = bmp24.left(kBmpHeaderSize);
    // Each 3-byte pixel gets a fourth byte 0xFF appended; rows of 60 or 240 pixels are 180 or 720
    // bytes, a multiple of four, so there is no padding to step over.
    for (qsizetype i = kBmpHeaderSize; i + 3 <= bmp24.size(); i += 3) b.append(bmp24.mid(i, 3)).append('\xFF');
    auto* h = reinterpret_cast<uint8_t*>(b.data());
    // File size at offset 2, bit depth at 28 and pixel data size at 34 are rewritten; a 60 x 60
    // picture becomes kBmpHeaderSize plus 14400 bytes.
    library::WriteU32(h + 2, static_cast<uint32_t>(b.size()));
    library::WriteU16(h + 28, 32);
    library::WriteU32(h + 34, static_cast<uint32_t>(b.size() - kBmpHeaderSize));
    return b;
}

// Writes the image in the format of the name's suffix; BMPs as 32 bits per pixel on request.
QString WritePicture(const QString& path, const QImage& image, bool bmp32 = false)
{
    // Otherwise QImage::save picks the format from the file name's suffix.
    if (bmp32) WriteBytes(path, Bmp32Bytes(image));
    else EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

TEST(EditorImport, EveryReadableFormatOfTheSlotsSizeIsImportedOthersSayBothSizes)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    s.press(0);
    const QString dir = inst.home();
    struct Case {
        const char* name;
        const char16_t* file;
        int slot;
        QSize size;
        bool bmp32;
        QString message;  // empty: imported
    };
    // Wrong sizes in other formats name both the wanted and the given size, while a 32-bit BMP of
    // the wrong size gets the BMP's own text without the picture's size.
    const Case cases[] = {
        {"PNG of the L size", u"l.png", 0, {240, 240}, false, {}},
        {"JPEG of the M size", u"m.jpg", 1, {96, 120}, false, {}},
        {"TIFF of the S size", u"s.tif", 2, {60, 60}, false, {}},
        {"32-bit BMP of the S size", u"s32.bmp", 2, {60, 60}, true, {}},
        {"24-bit BMP named .png", u"bmp-inside.png", 1, {96, 120}, false, {}},
        {"PNG of another size", u"big.png", 0, {300, 200}, false, u"图片像数不正确！规格：240X240（这张图片：300X200）"_s},
        {"JPEG of the L size into M", u"l.jpeg", 1, {240, 240}, false, u"图片像数不正确！规格：96X120（这张图片：240X240）"_s},
        {"32-bit BMP of another size: the BMP's own text", u"big32.bmp", 0, {60, 60}, true, u"图片像数不正确！规格：240X240"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Red body, blue top row, so the upright check can tell the top from the bottom.
        QImage picture = Filled(c.size, QColor(200, 40, 40), QColor(20, 20, 220));
        // A band of whole blocks: a lossy format keeps its colour.
        for (int y = 1; y < 16; ++y)
            for (int x = 0; x < c.size.width(); ++x) picture.setPixelColor(x, y, QColor(20, 20, 220));
        const QString path = dir + u'/' + QString::fromUtf16(c.file);
        // This case keeps BMP bytes under a .png name, to show that the contents decide, not the
        // suffix.
        if (path.endsWith(u"bmp-inside.png"_s)) WriteBytes(path, BmpBytes(picture));
        else WritePicture(path, picture, c.bmp32);
        const SlotPictures before = s.editor().slotPictures();
        s.dialogs.files.push_back(path);
        s.dialogs.shown.clear();
        s.editor().chooseAndImport(c.slot);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(s.messages(), QStringList{c.message});
            EXPECT_EQ(s.editor().slotPictures().display(c.slot), before.display(c.slot)) << "slot unchanged";
            // A refused case stops here; only accepted imports have pictures to check.
            continue;
        }
        EXPECT_EQ(s.messages(), QStringList());
        const QImage shown = s.editor().slotPictures().display(c.slot);
        // JPEG is lossy: near enough is the picture itself.
        const auto near = [](QColor a, QColor b) {
            // The three channel differences are summed, and under 40 counts as the same colour.
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
        };
        EXPECT_TRUE(near(shown.pixelColor(5, 0), QColor(20, 20, 220))) << "top row on top";
        EXPECT_TRUE(near(shown.pixelColor(5, c.size.height() - 1), QColor(200, 40, 40)));
        // The bottom row of the save buffer holds the blue top row, since the buffer is the
        // display turned over.
        EXPECT_TRUE(near(s.editor().slotPictures().saveBuffer(c.slot).pixelColor(5, c.size.height() - 1), QColor(20, 20, 220)))
            << "the save buffer is the mirror";
    }
    // The dialog offers every format, BMP first as before.
    ASSERT_FALSE(s.dialogs.shown.empty());
    // The first recorded dialog is the first case's file dialog, the one whose filter is checked.
    ASSERT_EQ(s.dialogs.shown.front().kind, platform::testing::RecordedDialog::Kind::OpenFile);
    const QString filter = s.dialogs.shown.front().filter;
    EXPECT_TRUE(filter.startsWith(u"BMP文件 (*.BMP *.bmp);;JPG文件"_s)) << filter.toStdString();
    for (const char16_t* pattern : {u"*.png", u"*.PNG", u"*.tif", u"*.tiff", u"*.jpeg", u"*.JPG"})
        EXPECT_TRUE(filter.contains(QString::fromUtf16(pattern))) << QString::fromUtf16(pattern).toStdString();
    EXPECT_TRUE(filter.endsWith(u";;所有文件 (*)"_s));
    // One entry for every format the readers decode, the ones the imaging service names among them.
    const QString allPictures = filter.section(u";;"_s, -2, -2);
    EXPECT_TRUE(allPictures.startsWith(u"所有图片文件 ("_s)) << allPictures.toStdString();
    for (const char16_t* pattern : {u"*.bmp", u"*.jpg", u"*.png", u"*.tif", u"*.gif", u"*.GIF"})
        EXPECT_TRUE(allPictures.contains(QString::fromUtf16(pattern))) << QString::fromUtf16(pattern).toStdString();
}

TEST(EditorImport, ImportFillsOneSlotAndItsMirroredSaveBuffer)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    // Cell 1 opens CG 1; slots 0 and 2 keep what it read, which the later checks compare against.
    s.press(1);
    const SlotPictures before = s.editor().slotPictures();
    const QString path = inst.home() + u"/m.bmp"_s;
    ASSERT_TRUE(WriteBmpFile(path, Filled({96, 120}, Qt::green, Qt::magenta)));
    s.dialogs.files.push_back(path);
    s.editor().chooseAndImport(1);
    EXPECT_TRUE(s.messages().isEmpty());
    const SlotPictures& after = s.editor().slotPictures();
    EXPECT_EQ(after.display(1).pixelColor(5, 0), QColor(Qt::magenta));
    // Row 119 is the bottom row of the 120-row M buffer: the display's top row.
    EXPECT_EQ(after.saveBuffer(1).pixelColor(5, 119), QColor(Qt::magenta)) << "save buffer top = display bottom";
    EXPECT_EQ(after.display(0), before.display(0));
    EXPECT_EQ(after.display(2), before.display(2));

    // No path is queued, so the recording dialog returns nothing, which counts as cancelling; the
    // slot keeps the magenta top row.
    s.editor().chooseAndImport(1);  // cancelled: the dialog has no file to give
    EXPECT_EQ(s.editor().slotPictures().display(1).pixelColor(5, 0), QColor(Qt::magenta));

    // The slot files: exact header, and the portrait's top row stored first.
    ASSERT_TRUE(WriteSlotFiles(after));
    const QByteArray m = FileBytes(SlotFilePath(1));
    // 54 header bytes plus 96 x 120 x 3 = 34560 pixel bytes, 34614 in all; rows of 288 bytes need
    // no padding.
    ASSERT_EQ(m.size(), 54 + 96 * 120 * 3);
    const auto* b = reinterpret_cast<const uint8_t*>(m.constData());
    EXPECT_EQ(library::ReadU16(b), 19778);
    EXPECT_EQ(library::ReadU32(b + 2), 54u + 96 * 120 * 3);
    // The pixel data starts right after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(library::ReadU32(b + 10), 54u);
    EXPECT_EQ(library::ReadU32(b + 14), 40u);
    EXPECT_EQ(library::ReadI32(b + 18), 96);
    // Width 96 and height 120, both positive.
    EXPECT_EQ(library::ReadI32(b + 22), 120);
    EXPECT_EQ(library::ReadU16(b + 26), 1);
    EXPECT_EQ(library::ReadU16(b + 28), 24);
    // Compression 0, and the pixel size field equals the 34560 bytes actually written.
    EXPECT_EQ(library::ReadU32(b + 30), 0u);
    EXPECT_EQ(library::ReadU32(b + 34), 96u * 120 * 3);
    // Pixels are stored blue, green, red; the first three stored bytes are the top row's magenta.
    EXPECT_EQ(QColor(b[54 + 2], b[54 + 1], b[54]), QColor(Qt::magenta)) << "first stored row = top row";
}

TEST(EditorStatus, LampsFollowTheSixFiles)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    s.press(0);
    EditorWindow& e = s.editor();
    // The lamps and texts are only set by statusTick, so until it first runs the main text reads
    // not found.
    EXPECT_EQ(e.mainStatus()->text(), u"主头像库未找到"_s) << "until the first tick";
    e.statusTick();
    EXPECT_EQ(e.mainStatus()->text(), u"主头像库正常"_s);
    EXPECT_EQ(e.addedStatus()->text(), u"护展头像库正常"_s);
    ASSERT_TRUE(QFile::remove(inst.library(LibrarySet::Main, PortraitSize::L)));
    e.statusTick();
    // Removing one of the three main files is enough to change the main text and turn it red.
    EXPECT_EQ(e.mainStatus()->text(), u"主头像库没有找到"_s) << "two of three main files";
    EXPECT_EQ(e.mainStatus()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Lamp 0 is the removed main L; lamps 1 and 2, the other main files, stay visible.
    EXPECT_FALSE(e.lamp(0)->isVisibleTo(&e));
    EXPECT_TRUE(e.lamp(1)->isVisibleTo(&e));
    EXPECT_TRUE(e.lamp(2)->isVisibleTo(&e));
}

// Three pictures of a colour into the editor's slots.
void ImportPortrait(Session& s, const QString& home, QColor colour)
{
    // L, M, S sizes in slot order, each picture with a white top row.
    const QSize sizes[3] = {{240, 240}, {96, 120}, {60, 60}};
    for (int i = 0; i < 3; ++i) {
        const QString path = home + u"/in"_s + QString::number(i) + u".bmp"_s;
        ASSERT_TRUE(WriteBmpFile(path, Filled(sizes[i], colour, Qt::white)));
        s.editor().importInto(i, path);
    }
}

TEST(EditorSave, AnswersTargetsAndRefusalsLeaveTheLibrariesAlone)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    const QString mainM = inst.library(LibrarySet::Main, PortraitSize::M);
    const QString addedM = inst.library(LibrarySet::Added, PortraitSize::M);
    const QByteArray mainBefore = FileBytes(mainM), addedBefore = FileBytes(addedM);

    s.press(2);
    ImportPortrait(s, inst.home(), QColor(9, 99, 199));
    // No to the save question: nothing is written, not even the slot files.
    s.dialogs.answers.push_back(MessageAnswer::No);
    s.editor().save();
    s.idle();
    EXPECT_FALSE(QFile::exists(SlotFilePath(0))) << "No changes nothing, not even the slot files";

    // Category 12 is added while the open portrait came from the main set, so the save is refused.
    s.choose(12);  // an added category: the target now names the other set
    s.dialogs.answers.push_back(MessageAnswer::Yes);
    s.dialogs.shown.clear();
    s.editor().save();
    s.idle();
    // Two messages: the question, then the refusal, whose text contains "没有保存".
    ASSERT_EQ(s.messages().size(), 2);
    EXPECT_TRUE(s.messages()[1].contains(u"没有保存"_s)) << s.messages()[1].toStdString();

    // Neither the main nor the added M file has changed.
    EXPECT_EQ(FileBytes(mainM), mainBefore);
    EXPECT_EQ(FileBytes(addedM), addedBefore);
}

TEST(EditorSave, BlockPortraitIsSavedAndTheSlotsShowWhatTheLibraryNowHolds)
{
    TestInstallation inst(40, 40, {3});  // CG 3 is block-compressed in every file
    Session s(inst);
    s.press(3);
    // A colour the blocks cannot show exactly (red 9 lies between what they can).
    const QColor colour(9, 99, 199);
    ImportPortrait(s, inst.home(), colour);
    s.dialogs.answers.push_back(MessageAnswer::Yes);
    s.dialogs.shown.clear();
    s.editor().save();
    s.idle();
    // The question and then the completion message.
    ASSERT_EQ(s.messages().size(), 2);
    EXPECT_EQ(s.messages()[1], u"写入完成"_s);

    for (int i = 0; i < 3; ++i) {
        portraits::PortraitReader reader;
        ASSERT_TRUE(reader.open(inst.library(LibrarySet::Main, static_cast<PortraitSize>(i))));
        const QImage shown = reader.read(3);
        // The editor re-reads each saved size from the library, so its slots show the decoded
        // pictures, not the imported ones.
        EXPECT_EQ(s.editor().slotPictures().display(i).convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32))
            << "slot " << i << " shows what the library holds";
    }
    const QImage m = s.editor().slotPictures().display(1);
    EXPECT_NE(m.pixelColor(50, 60), colour) << "encoded";
    // Close to the imported colour: at most 9 in total over the three channels.
    EXPECT_LE(std::abs(m.pixelColor(50, 60).red() - colour.red()) + std::abs(m.pixelColor(50, 60).green() - colour.green()) +
                  std::abs(m.pixelColor(50, 60).blue() - colour.blue()),
              9);
    EXPECT_EQ(s.editor().slotPictures().display(2).pixelColor(59, 59), QColor(Qt::white)) << "S's masked corner";
    // The browser's cell for CG 3 shows the same saved pixel.
    EXPECT_EQ(s.program->model().cells()[3].picture.pixelColor(50, 60), m.pixelColor(50, 60)) << "the browser's cell is redrawn";
}

TEST(EditorSave, SavedPortraitIsShownAgainAfterARestart)
{
    TestInstallation inst(40, 1100);
    const QColor colour(12, 150, 77);
    {
        Session s(inst);
        // Category 12 is an added category, so cell 5 opens an added CG.
        s.choose(12);  // 追加①
        s.press(5);
        ImportPortrait(s, inst.home(), colour);
        s.dialogs.answers.push_back(MessageAnswer::Yes);
        s.dialogs.shown.clear();
        s.editor().save();
        s.idle();
        EXPECT_EQ(s.messages().back(), u"写入完成"_s);
        // The installation's added CGs share eight entries: the question says which others change.
        EXPECT_TRUE(s.messages().front().startsWith(u"确定要保存或更新有头像吗？\n\n这个头像与 CG "_s)) << s.messages().front().toStdString();
        EXPECT_TRUE(s.messages().front().contains(u"共用同一图像数据"_s)) << s.messages().front().toStdString();
        EXPECT_EQ(s.program->model().cells()[5].picture.pixelColor(40, 60), colour) << "the browser's cell is redrawn";
        EXPECT_EQ(s.program->model().cells()[5].picture.pixelColor(40, 0), QColor(Qt::white)) << "upright";
        // Leaving the editor brings the browser back.
        s.editor().leave();
        EXPECT_TRUE(s.program->browser().isVisible());
    }
    // A new program on the same installation reads only from disk, so the saved portrait must have
    // been written into the files.
    Session again(inst);
    again.choose(12);
    const browser::GridCell& cell = again.program->model().cells()[5];
    EXPECT_EQ(cell.picture.pixelColor(40, 60), colour);
    EXPECT_EQ(cell.picture.pixelColor(40, 0), QColor(Qt::white));
    again.press(5);
    const QImage s = again.editor().slotPictures().display(2);
    EXPECT_EQ(s.pixelColor(0, 0), QColor(Qt::white)) << "masked corner";
    // Middle pixels of S keep the saved colour; its corner is white after saving.
    EXPECT_EQ(s.pixelColor(30, 30), colour);

    // The restore button puts the portrait of before the first save back, after asking.
    const QColor original = TestInstallation::ColourOf(LibrarySet::Added, 5);
    // No to the restore question keeps the saved portrait in both the browser and the editor.
    again.dialogs.answers.push_back(MessageAnswer::No);
    again.editor().restoreOriginal();
    again.idle();
    EXPECT_EQ(again.program->model().cells()[5].picture.pixelColor(40, 60), colour) << "No keeps the saved portrait";
    again.dialogs.answers.push_back(MessageAnswer::Yes);
    again.editor().restoreOriginal();
    again.idle();
    EXPECT_EQ(again.messages().back(), u"原始头像已恢复"_s);
    EXPECT_EQ(again.program->model().cells()[5].picture.pixelColor(40, 60), original);
    // Yes puts the installation's original colour back in the cell and in the slots.
    EXPECT_EQ(again.editor().slotPictures().display(0).pixelColor(100, 100), original);
}

// Which names the files get is the model's (editor_model_test); here the user's messages.
TEST(EditorExport, ExportButtonSaysWhetherTheFilesWereWritten)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    s.choose(12);  // 追加①
    s.press(0);
    // Removed so the first click finds no backup folder.
    QDir(platform::BackupFolder()).removeRecursively();
    s.editor().exportButton()->click();
    // Without a folder the export reports that it is missing, as an error.
    EXPECT_EQ(s.messages(), QStringList{u"备份文件夹不存在："_s + platform::BackupFolder()}) << "no folder: reported";
    EXPECT_EQ(s.dialogs.shown.back().message.icon, platform::MessageIcon::Error);
    platform::makeDir();
    s.dialogs.shown.clear();
    s.editor().exportButton()->click();
    EXPECT_EQ(s.messages(), QStringList{u"保存头像到备份文件夹成功!\n"_s + QDir::toNativeSeparators(platform::BackupFolder())})
        << "the folder written into";
    EXPECT_EQ(s.dialogs.shown.back().message.title, u"提示"_s);
    // CG 0 in an added category exports with E in its name.
    EXPECT_TRUE(QFile::exists(platform::BackupFolder() + u"0_EL.BMP"_s));

    // With category index -1 the export writes nothing and shows no message.
    s.editor().SetCategoryIndex(-1);
    s.dialogs.shown.clear();
    s.editor().exportButton()->click();
    EXPECT_TRUE(s.messages().isEmpty()) << "index -1 writes nothing and shows nothing";
}

TEST(EditorWindow, ControlsCarryTheirNamesAtTheirPlaces)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    EditorWindow& e = s.editor();
    EXPECT_EQ(e.objectName(), u"Form1"_s);
    EXPECT_EQ(e.windowTitle(), u"头像编辑[*]"_s) << "shown as 头像编辑, with a * while unsaved";
    EXPECT_FALSE(e.isWindowModified());
    EXPECT_EQ(e.size(), QSize(631, 340));
    struct Place {
        QWidget* control;
        const char16_t* name;
        // Positions of lamps and status texts are inside the status strip; all others are inside
        // the window.
        QRect rect;  // in its parent: the window, or the status strip
        const char16_t* caption;
    };
    const Place places[] = {
        {e.slotView(0), u"PicTmp(0)", {8, 8, 242, 242}, nullptr},
        {e.slotView(1), u"PicTmp(1)", {264, 8, 98, 122}, nullptr},
        {e.slotView(2), u"PicTmp(2)", {376, 8, 62, 62}, nullptr},
        {e.hint(), u"Label6", {448, 8, 72, 76}, nullptr},
        {e.colourButton(), u"Command11", {512, 160, 113, 33}, u"颜色调试"},
        {e.targetLabel(), u"Label5", {280, 204, 80, 16}, u"目标编辑："},
        {e.nameBox(), u"tx_Cg(0)", {360, 200, 145, 25}, nullptr},
        {e.cgBox(), u"tx_Cg(1)", {360, 224, 145, 25}, nullptr},
        {e.exportButton(), u"Command10", {512, 216, 113, 33}, u"导出当前选择头像"},
        {e.browseButton(), u"Command5", {16, 256, 225, 33}, u"浏览现有图片"},
        {e.restoreButton(), u"Restore", {256, 256, 113, 33}, u"恢复原始头像"},
        {e.saveButton(), u"Command1", {384, 256, 113, 33}, u"保存到选择CG库"},
        {e.exitButton(), u"Command6", {512, 256, 113, 33}, u"退          出"},
        {e.statusStrip(), u"Frame1", {8, 304, 617, 33}, nullptr},
        {e.lamp(0), u"Image1(0)", {8, 8, 22, 22}, nullptr},
        {e.lamp(3), u"Image1(3)", {472, 8, 22, 22}, nullptr},
        {e.mainStatus(), u"LBMainCG", {40, 9, 140, 16}, nullptr},
        {e.addedStatus(), u"LBECG", {504, 9, 110, 16}, nullptr},
    };
    for (const Place& p : places) {
        const QString name = QString::fromUtf16(p.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(p.control->objectName(), name);
        EXPECT_EQ(p.control->geometry(), p.rect);
        if (!p.caption) continue;
        const auto* button = qobject_cast<QPushButton*>(p.control);
        // A captioned control is either a button or a label; the label cast is used only when the
        // button cast fails.
        EXPECT_EQ(button ? button->text() : qobject_cast<QLabel*>(p.control)->text(), QString::fromUtf16(p.caption));
    }
    EXPECT_TRUE(e.nameBox()->isReadOnly());
    EXPECT_TRUE(e.cgBox()->isReadOnly());
    // Every text of the script switch finds its control by that name.
    EXPECT_EQ(platform::ApplyCaptions(e, text::CaptionWindow::Editor, Edition::Expansion, text::Script::Simplified),
              QStringList());
}

TEST(EditorWindow, FrameCloseAndExitBringTheBrowserBack)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    // A double click on cell 4 opens the editor on CG 4 and hides the browser.
    QTest::mouseDClick(s.program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(4).center());
    EXPECT_TRUE(s.editor().isVisible());
    EXPECT_FALSE(s.program->browser().isVisible());
    EXPECT_EQ(s.editor().cgBox()->text(), u"4"_s);
    EXPECT_EQ(s.editor().nameBox()->text(), u"主头像库"_s);
    // Closing by the frame does what the exit button does: the browser and the choice window come
    // back.
    s.editor().close();
    EXPECT_FALSE(s.editor().isVisible());
    EXPECT_TRUE(s.program->browser().isVisible()) << "never a program without a visible window";
    EXPECT_TRUE(s.program->choiceWindow().isVisible());
}

}  // namespace
}  // namespace kao::editor

namespace kao::editor {
namespace {

TEST(EditorScript, EditorTextsFollowTheScript)
{
    TestInstallation inst(40, 40);
    QFile names(inst.home() + u"/names.txt"_s);
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    // A names file with one name, written before the program starts; the name is then shown before
    // the set's name in the name box.
    names.write(u"刘备\n"_s.toUtf8());
    names.close();
    Session s(inst);
    s.press(0);
    EditorWindow& e = s.editor();
    EXPECT_EQ(e.hint()->text(), u"双击图框选择固定BMP格式图片       大：240X240 中：96X120 小：60X60"_s) << "the design text first";
    EXPECT_EQ(e.nameBox()->text(), u"刘备主头像库"_s);

    // Script button 1 turns the editor's texts and the portrait name into traditional characters.
    s.program->browser().scriptButton(1)->click();
    EXPECT_EQ(e.nameBox()->text(), u"劉備主頭像庫"_s);
    EXPECT_EQ(e.saveButton()->text(), u"保存到選擇CG庫"_s);
    EXPECT_EQ(e.restoreButton()->text(), u"恢復原始頭像"_s);
    EXPECT_EQ(e.hint()->text(), u"雙擊圖框選擇固定格式圖片大：240X240 中：96X120 小：60X60"_s);
    // A portrait opened after the switch gets its name in the current script too.
    s.press(0);
    EXPECT_EQ(e.nameBox()->text(), u"劉備主頭像庫"_s) << "a portrait opened later follows the script";

    s.program->browser().scriptButton(0)->click();
    EXPECT_EQ(e.nameBox()->text(), u"刘备主头像库"_s);
    // After switching back, the hint is the table's text, no longer the design text seen at first.
    EXPECT_EQ(e.hint()->text(), u"双击图框选择固定格式图片大：240X240 中：96X120 小：60X60"_s) << "the table's text from the first switch on";
    EXPECT_EQ(e.exitButton()->text(), u"退          出"_s);
    EXPECT_EQ(e.restoreButton()->text(), u"恢复原始头像"_s);
}

TEST(EditorScript, WithoutCodeTablesEveryTextStaysSimplified)
{
    TestInstallation inst(40, 40);
    // Tables only in a folder that is not searched: none found anywhere.
    qputenv("KAO_DATA_DIR", inst.home().toUtf8() + "/nothing");
    Session s(inst);
    const bool tablesFound = text::ProgramCodeTables().available();
    // Restored before the possible skip, so later tests search the source data folder again.
    qputenv("KAO_DATA_DIR", KAO_TEST_SOURCE_DIR "/data");
    // Tables found elsewhere would make the simplified-only checks meaningless, so the test is
    // skipped.
    if (tablesFound) GTEST_SKIP() << "the installed data folder has the tables";
    s.press(0);
    s.program->browser().scriptButton(1)->click();
    EXPECT_EQ(s.program->browser().searchButton()->text(), u"搜索史武将"_s);
    EXPECT_EQ(s.editor().nameBox()->text(), u"主头像库"_s);
    EXPECT_EQ(s.editor().exportButton()->text(), u"导出当前选择头像"_s);
}

}  // namespace
}  // namespace kao::editor

namespace kao::editor {
namespace {

TEST(EditorCutting, BrowsedPictureIsCutIntoTheSlotsOrRefusedAsInvalid)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    s.press(0);
    const QString photo = inst.home() + u"/photo.png"_s;
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // One yellow corner pixel shows where the picture's top-left ends up after cutting.
    picture.setPixelColor(0, 0, Qt::yellow);
    ASSERT_TRUE(picture.save(photo));
    s.dialogs.files.push_back(photo);
    s.editor().browsePicture();
    // browsePicture opens the cutting window on the chosen picture instead of putting it in a slot
    // at once.
    cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow();
    ASSERT_NE(cutting, nullptr);
    cutting->cutButton()->click();
    cutting->okButton()->click();
    const SlotPictures& cut = s.editor().slotPictures();
    EXPECT_EQ(cut.display(0).pixelColor(0, 0), QColor(Qt::yellow)) << "upright, from the picture's corner";
    EXPECT_EQ(cut.display(0).pixelColor(200, 200), QColor(Qt::darkCyan));
    // Row 239 of the 240-row save buffer holds the display's top row.
    EXPECT_EQ(cut.saveBuffer(0).pixelColor(0, 239), QColor(Qt::yellow)) << "the save buffer is the mirror";

    const QString broken = inst.home() + u"/broken.jpg"_s;
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that no reader decodes, under a .jpg name.
    f.write("not a picture at all");
    f.close();
    s.dialogs.shown.clear();
    s.dialogs.files.push_back(broken);
    s.editor().browsePicture();
    EXPECT_EQ(s.messages(), QStringList{u"无效图片"_s});
    // The "无效图片" box is raised over the cutting window, not the editor.
    EXPECT_EQ(s.dialogs.shown.back().asking, cutter::OpenedCuttingWindow()) << "the box belongs to the cutting window";
}

TEST(EditorCutting, AFailedImagingStartIsShownOnceAndEndsTheProgram)
{
    TestInstallation inst(40, 40);
    const QString photo = inst.home() + u"/photo.png"_s;
    ASSERT_TRUE(QImage(300, 300, QImage::Format_RGB32).save(photo));
    struct Case {
        const char* name;
        // Whether the editor opens before the imaging start is made to fail; if so, the failure
        // hits the cutting window instead.
        bool editorMadeFirst;  // the editor's own start succeeded; the cutting window's fails
    };
    for (const Case c : {Case{"the editor's start", false}, Case{"the cutting window's start", true}}) {
        Session s(inst);
        // In that case the press comes before the failure is switched on, so the editor's own
        // start succeeds.
        if (c.editorMadeFirst) s.press(0);
        cutter::FailImagingStartsForTesting(true);
        if (c.editorMadeFirst) {
            s.dialogs.files.push_back(photo);
            s.editor().browsePicture();
        } else {
            s.press(0);
        }
        // Switched back before any check, so neither the next pass nor a later test meets a
        // failing start.
        cutter::FailImagingStartsForTesting(false);
        // The failure text is shown exactly once, whichever start failed.
        EXPECT_EQ(s.messages(), QStringList{QString::fromUtf16(cutter::kImagingStartFailureText)}) << c.name;
        // The program ends with code 1, recorded by the session's exit hook.
        EXPECT_EQ(s.exitCode, 1) << c.name;
        EXPECT_EQ(cutter::OpenedCuttingWindow(), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace kao::editor

namespace kao::editor {
namespace {

TEST(EditorWindow, DroppedFileIsImportedAndTheBackgroundHidesThePreview)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    // Hovering over cell 2 arms and shows the browser's preview.
    QTest::mouseMove(s.program->browser().grid(), browser::CellRect(2).center());
    ASSERT_TRUE(s.program->browser().previewShown());
    s.press(2);
    s.editor().ShowEditor();
    // A press on the editor's empty background, outside every slot and control.
    QTest::mousePress(&s.editor(), Qt::LeftButton, {}, QPoint(600, 100));
    EXPECT_FALSE(s.program->browser().preview()->isVisible()) << "a press on the editor's background hides the preview";
    // The preview is hidden but stays armed.
    EXPECT_TRUE(s.program->browser().previewShown()) << "without arming it again";

    const QString path = inst.home() + u"/drop.bmp"_s;
    ASSERT_TRUE(WriteBmpFile(path, Filled({60, 60}, Qt::blue, Qt::red)));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    SlotView* view = s.editor().slotView(2);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enter);
    // The drop is only delivered if the enter event was accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &drop);
    // The red top row lands at the top of S: dropped files are imported upright.
    EXPECT_EQ(s.editor().slotPictures().display(2).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(s.editor().slotPictures().display(2).pixelColor(0, 59), QColor(Qt::blue));

    // Any readable format, as the double click takes it.
    mime.setUrls({QUrl::fromLocalFile(WritePicture(inst.home() + u"/drop.png"_s, Filled({60, 60}, Qt::green, Qt::yellow)))});
    QDragEnterEvent enterPng(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enterPng);
    QDropEvent dropPng(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &dropPng);
    EXPECT_EQ(s.messages(), QStringList());
    EXPECT_EQ(s.editor().slotPictures().display(2).pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(s.editor().slotPictures().display(2).pixelColor(0, 59), QColor(Qt::green));
}

}  // namespace
}  // namespace kao::editor

namespace kao::editor {
namespace {

using kao::testing::ModalDriver;

// The editor without a mouse, with the program's real file dialogs and message boxes: Tab to the
// slots, Space and Enter ask for a file, the export's message, Esc leaves as "退出" does (asking
// first about the picture not saved).
TEST(EditorKeys, SlotsByKeyboardInRealDialogsAndEscapeLeaves)
{
    TestInstallation inst(40, 40);
    platform::WidgetDialogs real;
    Session s(inst, Edition::Expansion, &real);
    // The double click opens the editor on CG 1; with real dialogs each box is answered by a
    // ModalDriver.
    QTest::mouseDClick(s.program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(1).center());
    EditorWindow& e = s.editor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));

    // Round the window from the exit button: the three slots, in their order, each with its frame.
    e.exitButton()->setFocus();
    QList<QWidget*> reached;
    // At most 12 Tabs, stopping once the focus comes back to the exit button.
    for (int i = 0; i < 12 && !reached.contains(e.exitButton()); ++i) {
        QTest::keyClick(e.focusWidget(), Qt::Key_Tab);
        reached << e.focusWidget();
    }
    const qsizetype l = reached.indexOf(e.slotView(0)), m = reached.indexOf(e.slotView(1)), sm = reached.indexOf(e.slotView(2));
    EXPECT_TRUE(l >= 0 && l < m && m < sm) << "Tab reaches L, M and S in turn";
    const QColor focusColour = e.slotView(1)->palette().color(QPalette::Highlight);
    e.slotView(1)->setFocus();
    // A focused slot draws a highlight frame at its left edge, pixel x 0; the unfocused L slot
    // does not.
    EXPECT_EQ(e.slotView(1)->grab().toImage().pixelColor(0, 50), focusColour) << "the focused slot shows its frame";
    EXPECT_NE(e.slotView(0)->grab().toImage().pixelColor(0, 50), focusColour) << "the others do not";

    const QString dir = inst.home();
    const QString wrongSize = WritePicture(dir + u"/wide.png"_s, Filled({120, 96}, Qt::red, Qt::blue));
    const QString tif = WritePicture(dir + u"/small.tif"_s, Filled({60, 60}, Qt::darkGreen, Qt::yellow));
    {
        ModalDriver driver;
        // Queued before the key: the driver picks the file in the file dialog, then Return closes
        // the size error.
        driver.chooseFile(wrongSize);
        driver.pressKey(Qt::Key_Return);
        const QImage before = e.slotPictures().display(1);
        // Space on the focused M slot asks for a file as a double click does.
        QTest::keyClick(e.slotView(1), Qt::Key_Space);
        EXPECT_EQ(e.slotPictures().display(1), before) << "refused: the slot stays";

        // Then Return on S opens the dialog, and the TIFF of the S size is imported.
        driver.chooseFile(tif);
        e.slotView(2)->setFocus();
        QTest::keyClick(e.slotView(2), Qt::Key_Return);
        EXPECT_EQ(e.slotPictures().display(2).pixelColor(3, 0), QColor(Qt::yellow));
        EXPECT_EQ(e.slotPictures().display(2).pixelColor(3, 59), QColor(Qt::darkGreen));

        // The backup folder is made first, so the export succeeds and its box is closed by the
        // queued Return.
        platform::makeDir();
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(e.exportButton(), Qt::LeftButton);

        // Every queued action was used, and four boxes met: two file dialogs, the size error, the
        // export message.
        ASSERT_TRUE(driver.done());
        const auto& met = driver.met();
        ASSERT_EQ(met.size(), 4u);
        EXPECT_EQ(met[0].kind, u"file"_s);
        EXPECT_EQ(met[1].text, u"图片像数不正确！规格：96X120（这张图片：120X96）"_s);
        EXPECT_EQ(met[2].kind, u"file"_s);
        EXPECT_EQ(met[3].text, u"保存头像到备份文件夹成功!\n"_s + QDir::toNativeSeparators(platform::BackupFolder()));
        // Each box and dialog is owned by the editor window.
        for (const auto& m : met) EXPECT_EQ(m.owner.data(), &e) << m.text.toStdString();
    }
    // CG 1 from a main category exports S without E.
    EXPECT_TRUE(QFile::exists(platform::BackupFolder() + u"1_S.BMP"_s));

    e.nameBox()->setFocus();  // wherever the focus is
    // A window manager gives the editor the keyboard back when its box closes; the test platform has none.
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    // The imported S is not saved: Esc asks first, and "放弃" leaves.
    ModalDriver leaving;
    leaving.click(QMessageBox::Discard);
    QTest::keyClick(e.nameBox(), Qt::Key_Escape);
    EXPECT_EQ(leaving.texts(), QStringList{u"头像已修改，尚未保存。"_s});
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(s.program->browser().isVisible()) << "as the exit button: the browser comes back";
    EXPECT_TRUE(s.program->choiceWindow().isVisible());
}

}  // namespace
}  // namespace kao::editor

namespace kao::editor {
namespace {

// A picture the blocks cannot hold exactly: gradients with a fine grain, its own per slot.
QImage Grained(int slot)
{
    // Each slot gets its own picture: the third component of the plain pixels, 40 + 60 × slot, and
    // the green of the grain pixels, 30 × slot, differ per slot.
    QImage image(SlotSize(slot), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x * 7 + y * 3) % 5 == 0 ? qRgb(255 - x, 30 * slot, (x * y) % 256) : qRgb(x, y, 40 + 60 * slot));
    return image;
}

TEST(EditorPreview, ShowsBytesForBytesWhatTheSaveWritesAndWritesNothing)
{
    TestInstallation inst(40, 40, {3});  // CG 3 is block-compressed in every file, CG 5 raw
    struct Case {
        const char* name;
        int cg;
        bool block;
    };
    for (const Case c : {Case{"block-compressed", 3, true}, Case{"raw", 5, false}}) {
        SCOPED_TRACE(c.name);
        Session s(inst);
        QTest::mouseDClick(s.program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(c.cg).center());
        EditorWindow& e = s.editor();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        // M stays as read: the save leaves it alone, and so does the preview.
        for (int i : {0, 2}) e.SetSlotPicture(i, Grained(i));
        std::array<QByteArray, kSlotCount> files;
        for (int i = 0; i < kSlotCount; ++i) files[i] = FileBytes(inst.library(LibrarySet::Main, static_cast<PortraitSize>(i)));

        // P turns the preview on; nothing is written, checked per file below.
        QTest::keyClick(&e, Qt::Key_P);
        ASSERT_TRUE(e.previewShown()) << "P shows the preview";
        std::array<QImage, kSlotCount> previews;
        for (int i = 0; i < kSlotCount; ++i) {
            previews[i] = e.slotView(i)->picture().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(e.psnrLabel(i)->isVisible());
            // The label's text must fit its width.
            EXPECT_LE(e.psnrLabel(i)->fontMetrics().horizontalAdvance(e.psnrLabel(i)->text()), e.psnrLabel(i)->width());
            EXPECT_EQ(FileBytes(inst.library(LibrarySet::Main, static_cast<PortraitSize>(i))), files[i]) << "nothing written";
        }
        // The additions cover none of the described controls.
        QWidget* page = e.previewButton()->parentWidget();
        const QList<QWidget*> added = {e.previewButton(), e.zoomButton(), e.psnrLabel(0), e.psnrLabel(1), e.psnrLabel(2)};
        for (QWidget* described : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!added.contains(described) && described->isVisibleTo(page))
                for (QWidget* a : added)
                    EXPECT_FALSE(a->geometry().intersects(described->geometry()))
                        << a->objectName().toStdString() << " over " << described->objectName().toStdString();
        // A raw entry keeps L and M exactly; S loses its corners either way, blocks lose detail.
        EXPECT_EQ(e.psnrLabel(0)->text().endsWith(u"dB"_s), c.block) << e.psnrLabel(0)->text().toStdString();
        EXPECT_EQ(e.psnrLabel(1)->text(), u"M 无损"_s);
        EXPECT_EQ(previews[1], e.slotPictures().display(1).convertToFormat(QImage::Format_RGB32));
        EXPECT_TRUE(e.psnrLabel(2)->text().endsWith(u"dB"_s));
        // S's masked corner: white, or as near it as the corner block's colours come.
        EXPECT_GE(qMin(qMin(previews[2].pixelColor(0, 0).red(), previews[2].pixelColor(0, 0).green()), previews[2].pixelColor(0, 0).blue()),
                  c.block ? 224 : 255);
        EXPECT_EQ(previews[0] != Grained(0), c.block);

        e.previewButton()->click();
        for (int i = 0; i < kSlotCount; ++i) {
            EXPECT_EQ(e.slotView(i)->picture(), e.slotPictures().display(i)) << "off: the imported pictures";
            EXPECT_FALSE(e.psnrLabel(i)->isVisible());
        }

        // The save then writes the library, and each decoded picture must equal the preview pixel
        // for pixel.
        s.dialogs.answers.push_back(MessageAnswer::Yes);
        e.save();
        s.idle();
        for (int i = 0; i < kSlotCount; ++i) {
            portraits::PortraitReader reader;
            ASSERT_TRUE(reader.open(inst.library(LibrarySet::Main, static_cast<PortraitSize>(i))));
            EXPECT_EQ(reader.read(c.cg).convertToFormat(QImage::Format_RGB32), previews[i]) << "slot " << i;
        }
    }
}

TEST(EditorPreview, ZoomShowsASlotInWholePixelsImportedOrAsTheGameShowsIt)
{
    TestInstallation inst(40, 40, {3});
    Session s(inst);
    QTest::mouseDClick(s.program->browser().grid(), Qt::LeftButton, {}, browser::CellRect(3).center());
    EditorWindow& e = s.editor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.SetSlotPicture(1, Grained(1));
    // Ctrl with a double click at (50, 60) opens the zoom on M instead of a file dialog.
    QTest::mouseDClick(e.slotView(1), Qt::LeftButton, Qt::ControlModifier, {50, 60});
    ZoomWindow* zoom = e.zoomWindow();
    ASSERT_TRUE(zoom->isVisible()) << "Ctrl with a double click opens the zoom, no file dialog";
    EXPECT_TRUE(s.dialogs.shown.empty());
    EXPECT_EQ(e.slotPictures().display(1), Grained(1));
    const QImage imported = Grained(1);
    const QImage shown = e.model().shownAfterSave(1);
    // The imported and saved-look pictures differ, so the two sources can be told apart in the
    // drawing.
    ASSERT_NE(imported, shown);
    for (int k = 0; k < 3; ++k) {
        zoom->scaleButton(k)->click();
        const int scale = ZoomWindow::kScales[k];
        for (QRadioButton* source : {zoom->importedButton(), zoom->shownButton()}) {
            source->click();
            const QImage& picture = source == zoom->shownButton() ? shown : imported;
            const QImage drawn = zoom->drawn();
            // Each source pixel becomes a square of scale by scale pixels.
            ASSERT_EQ(drawn.size(), QSize(96, 120) * scale);
            // Both ends of a pixel's square are checked: p × scale and p × scale + scale − 1.
            for (const QPoint p : {QPoint(10, 20), QPoint(95, 119)})
                for (const QPoint corner : {QPoint(0, 0), QPoint(scale - 1, scale - 1)})
                    EXPECT_EQ(drawn.pixel(p * scale + corner), picture.pixel(p)) << scale << " x, pixel " << p.x();
        }
    }
    // The zoom button opens the slot with the focus.
    e.slotView(2)->setFocus();
    // The zoom button takes the focused slot, S, so the drawing is 60 x 60 times the chosen scale.
    e.zoomButton()->click();
    EXPECT_EQ(zoom->drawn().size(), QSize(60, 60) * ZoomWindow::kScales[2]);
}

// Made larger, the editor draws its slots larger (whole steps where one comes close to the room,
// else smoothly filtered) and moves its other controls aside, at their described sizes; nothing
// overlaps and everything stays inside the window. It never gets smaller than described.
TEST(EditorWindow, SlotsGrowWithTheWindowAndTheOtherControlsMoveAside)
{
    TestInstallation inst(40, 40);
    Session s(inst);
    EditorWindow& e = s.editor();
    e.SetSlotPicture(0, Grained(0));
    e.show();
    struct Case {
        QSize window;
        qreal scale;
        bool smooth;
    };
    // Growing 100 above 340 lets L grow 240 → 340, scale 340/240 ≈ 1.417, between whole steps so
    // smoothed; 240 more height doubles the slots exactly.
    const Case cases[] = {
        {{631, 340}, 1, false},
        {{700, 360}, 1, false},               // a little larger: the slots stay at their pixels
        {{831, 440}, 1 + 100 / 240.0, true},  // held by the height, between whole steps
        {{631 + 428, 340 + 240}, 2, false},   // room for twice the slots
    };
    QWidget* page = e.saveButton()->parentWidget();
    const QList<QWidget*> controls = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Controls that touch in their described places (the name and CG boxes share a line).
    std::set<std::pair<QWidget*, QWidget*>> touching;
    for (QWidget* a : controls)
        for (QWidget* b : controls)
            if (a != b && a->geometry().intersects(b->geometry())) touching.insert({a, b});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        e.resize(c.window);
        EXPECT_NEAR(e.slotView(0)->displayScale().scale, c.scale, 1e-9);
        EXPECT_EQ(e.slotView(0)->displayScale().smooth, c.smooth);
        for (int i = 0; i < kSlotCount; ++i)
            EXPECT_EQ(e.slotView(i)->size(), (QSizeF(SlotSize(i)) * c.scale).toSize() + QSize(2, 2)) << "slot " << i;
        EXPECT_EQ(e.saveButton()->size(), QSize(113, 33)) << "the other controls at their described sizes";
        EXPECT_TRUE(e.rect().contains(page->geometry()));
        for (QWidget* a : controls) {
            // The waiting strip is left out of the overlap and inside-the-page checks.
            if (!a->isVisibleTo(page) || a == e.waitingStrip()) continue;
            EXPECT_TRUE(page->rect().contains(a->geometry())) << a->objectName().toStdString();
            for (QWidget* b : controls) {
                if (a == b || !b->isVisibleTo(page) || b == e.waitingStrip() || touching.count({a, b})) continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " over " << b->objectName().toStdString();
            }
        }
        if (c.smooth) continue;
        // In a whole step each pixel of the slot is a block of its own colour.
        const QImage shot = e.slotView(0)->grab().toImage();
        // The grab is in device pixels, so one picture pixel spans scale × dpr of them, starting
        // after a frame of dpr.
        const qreal dpr = shot.devicePixelRatio(), k = c.scale * dpr;
        for (const QPoint at : {QPoint(10, 10), QPoint(120, 200), QPoint(239, 239)})
            for (const qreal within : {0.0, 0.99})  // both ends of the pixel's block
                EXPECT_EQ(shot.pixel(static_cast<int>(dpr + (at.x() + within) * k), static_cast<int>(dpr + (at.y() + within) * k)),
                          e.slotView(0)->picture().pixel(at)) << at.x();
    }
    e.resize(400, 200);
    // Resizing below the described size gives the described 631 x 340, with L back at its own
    // place and size.
    EXPECT_EQ(e.size(), QSize(631, 340));
    EXPECT_EQ(e.slotView(0)->geometry(), QRect(8, 8, 242, 242));
}

}  // namespace
}  // namespace kao::editor
