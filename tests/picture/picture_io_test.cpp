/*
 * Checks LoadPicture against files that are whole, cut short, of the wrong kind or declaring too
 * many pixels. It also checks that the writers of whole files leave the earlier file in place when
 * the disk fills. Pictures are made on the fly: Noise saved through Qt and optionally truncated, a
 * fixed GIF, BMPs from BmpBytes layouts, and special files such as a FIFO, a folder and a dangling
 * link. Each refusal is checked both by its tag and by the path appearing in its message. The
 * full-disk test forks a child with a 64-byte file-size limit and reads the verdict from its exit
 * status.
 */
#include "picture/picture_io.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "byte_files.h"
#include "config/settings_writer.h"

using namespace Qt::StringLiterals;

namespace kao::picture {
namespace {

namespace fs = std::filesystem;

QImage Noise(int w, int h)
{
    // The colours vary with both x and y, so a saved file carries real picture data and cutting it
    // short loses pixels.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    return image;
}

// The smallest GIF: one pixel, two colours; without its last byte it has no trailer.
QString Gif(const QTemporaryDir& dir, const QString& name, bool whole)
{
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                         0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(kGif), whole ? sizeof kGif : sizeof kGif - 1);
    return f.fileName();
}

QString Saved(const QTemporaryDir& dir, const QString& name, const char* format, double keep = 1.0)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Noise(240, 240).save(path, format));
    // keep is the fraction of the saved size left on disk. At 0.6, a JPEG of 10,000 bytes is cut
    // to 6,000.
    if (keep < 1.0) fs::resize_file(QFile::encodeName(path).toStdString(), static_cast<uintmax_t>(QFileInfo(path).size() * keep));
    return path;
}

TEST(PictureLoader, TakesWholeRegularFilesAndRefusesTheRestNamingThem)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<QString()> make;
        const char* tag;  // nullptr: loads
    };
    // Truncated BMP, JPEG and GIF files give picture-truncated, while a cut PNG is expected to
    // give invalid-picture.
    const Case cases[] = {
        {"PNG", [&] { return Saved(dir, u"a.png"_s, "PNG"); }, nullptr},
        {"BMP", [&] { return Saved(dir, u"a.bmp"_s, "BMP"); }, nullptr},
        {"JPEG", [&] { return Saved(dir, u"a.jpg"_s, "JPG"); }, nullptr},
        {"GIF", [&] { return Gif(dir, u"a.gif"_s, true); }, nullptr},
        {"BMP without its last rows", [&] { return Saved(dir, u"b.bmp"_s, "BMP", 0.9); }, "picture-truncated"},
        {"JPEG cut off", [&] { return Saved(dir, u"b.jpg"_s, "JPG", 0.6); }, "picture-truncated"},
        {"GIF without its trailer", [&] { return Gif(dir, u"b.gif"_s, false); }, "picture-truncated"},
        {"PNG cut off", [&] { return Saved(dir, u"b.png"_s, "PNG", 0.5); }, "invalid-picture"},
        {"a pipe", [&] {
             // A FIFO with no writer blocks whoever opens it for reading, so the test would hang
             // if the loader tried to read it.
             const QString p = dir.filePath(u"pipe.png"_s);
             ::mkfifo(QFile::encodeName(p).constData(), 0644);
             return p;
         }, "not-a-file"},
        {"a folder", [&] {
             QDir(dir.path()).mkdir(u"folder.png"_s);
             return dir.filePath(u"folder.png"_s);
         }, "not-a-file"},
        {"a dangling link", [&] {
             const QString p = dir.filePath(u"link.png"_s);
             // A symbolic link to a name that was never created must be reported as missing, not
             // as not-a-file.
             QFile::link(dir.filePath(u"gone.png"_s), p);
             return p;
         }, "file-missing"},
    };
    for (const Case& c : cases) {
        const QString path = c.make();
        auto loaded = LoadPicture(path);
        if (!c.tag) {
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message;
            // The GIF is the only loaded case that is not 240 by 240; it has a single pixel.
            EXPECT_EQ(loaded->size(), std::string(c.name) == "GIF" ? QSize(1, 1) : QSize(240, 240)) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().tag, c.tag) << c.name << ": " << loaded.error().message;
        // Each refusal must contain the full path it was given.
        EXPECT_NE(QString::fromStdString(loaded.error().message).indexOf(path), -1) << c.name << ": names the file";
    }
}

// A BMP is judged by its headers before a reader sees its pixels: sides past the limit whatever
// the header's size (all products in 64 bits), and an indexed picture needs its colour table.
TEST(PictureLoader, JudgesABmpByItsHeadersFirst)
{
    QTemporaryDir dir;
    using kao::testing::BmpLayout;
    // A 24-bit row of 240 pixels is 720 bytes, already a multiple of four, so 172,800 bytes fill
    // the picture. An 8-bit row is 240 bytes, giving 57,600 bytes in all.
    const QByteArray rgbRows(240 * 240 * 3, '\x5A');
    const QByteArray indexRows(240 * 240, '\x03');
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* tag;  // nullptr: loads
    };
    // An indexed BMP whose colours-used field is zero must carry 2^bits palette entries, so 16
    // entries fail for 8 bits while a header declaring 16 used passes. The 1-bit rows are 30 bytes
    // padded to 32. The widest-sides product, 2147483647 x 2147483648, is about 4.6e18 and still
    // fits in signed 64 bits. An info header of unknown size is refused as invalid even when its
    // sides are past the limit.
    const Case cases[] = {
        {"8 bits over 24-bit rows, without a palette", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 8, .pixels = rgbRows}), "invalid-picture"},
        {"4 bits without a palette", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 4, .pixels = QByteArray(120 * 240, '\x12')}), "invalid-picture"},
        {"8 bits with a palette of 16 of its 256 colours", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 8, .paletteColours = 16, .pixels = indexRows}), "invalid-picture"},
        {"8 bits with all 256 colours", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 8, .paletteColours = 256, .pixels = indexRows}), nullptr},
        {"8 bits with the 16 colours it says it uses", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 8, .paletteColours = 16, .coloursUsed = 16, .pixels = indexRows}), nullptr},
        {"1 bit with its 2 colours", BmpBytes(BmpLayout{.width = 240, .height = 240, .bits = 1, .paletteColours = 2, .pixels = QByteArray(32 * 240, '\x0F')}), nullptr},
        {"24 bits", BmpBytes(BmpLayout{.width = 240, .height = 240, .pixels = rgbRows}), nullptr},
        {"a header of 40000 x 40000", BmpBytes(BmpLayout{.width = 40000, .height = 40000}), "picture-too-large"},
        {"a header with the widest sides",
         BmpBytes(BmpLayout{.width = std::numeric_limits<int32_t>::max(), .height = std::numeric_limits<int32_t>::min()}), "picture-too-large"},
        {"an info header of unknown size with sides past the limit",
         BmpBytes(BmpLayout{.width = 100000, .height = 100000, .infoSize = 0x40002F}), "invalid-picture"},
        {"a version 5 header with sides past the limit", BmpBytes(BmpLayout{.width = 100000, .height = 100000, .infoSize = 124}), "picture-too-large"},
        // Once a signed overflow in the completeness check: a header of unknown size at 64 bits.
        {"a header of unknown size whose rows overflow 64 bits",
         QByteArray::fromHex("424dffd8ffdaffff00412f004000000000000000035a340000412f00400000000000"), "invalid-picture"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(u"picture.bmp"_s);
        // Every case overwrites the same file, so one case's bytes never reach the next.
        ASSERT_TRUE(kao::testing::WriteBytes(path, c.bytes)) << c.name;
        auto loaded = LoadPicture(path);
        if (!c.tag) {
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message;
            EXPECT_EQ(loaded->size(), QSize(240, 240)) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().tag, c.tag) << c.name << ": " << loaded.error().message;
        EXPECT_NE(QString::fromStdString(loaded.error().message).indexOf(path), -1) << c.name << ": names the file";
    }
    // The 40000 x 40000 header is written again under its own name so that the text of its refusal
    // can be checked.
    ASSERT_TRUE(kao::testing::WriteBytes(dir.filePath(u"huge.bmp"_s), BmpBytes(BmpLayout{.width = 40000, .height = 40000})));
    auto huge = LoadPicture(dir.filePath(u"huge.bmp"_s));
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().message.find("40000×40000"), std::string::npos) << "its size: " << huge.error().message;
    EXPECT_NE(huge.error().message.find("1024 MB"), std::string::npos) << "and the limit: " << huge.error().message;
}

TEST(PictureLoader, OpensA12000By9000Photo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    {
        // 108 million pixels is far past a portrait, yet it must load, while 40000 x 40000 (1.6
        // billion) is refused.
        QImage photo(12000, 9000, QImage::Format_RGB888);
        photo.fill(QColor(30, 120, 200));
        ASSERT_TRUE(photo.save(path, "JPG", 50));
    }
    auto loaded = LoadPicture(path);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->size(), QSize(12000, 9000));
}

// A full disk under the files written whole: the earlier file stays, nothing else is left, and
// the failure names the path.
TEST(FilesWrittenWhole, FullDiskLeavesTheEarlierFileAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<Status(const QString&)> write;
    };
    // The long folder names make the settings file larger than the 64-byte limit the child sets,
    // as the other two writes are.
    config::SettingsValues settings;
    settings.gameFolder = u"/games/a folder with a long name/"_s;
    settings.addedFolder = settings.gameFolder;
    settings.editDataPath = settings.gameFolder + u"EDATA000.13S"_s;
    const Case cases[] = {
        {"Set.ini", [&](const QString& p) { return config::WriteSettingsFile(p, settings); }},
        {"a picture", [](const QString& p) { return SavePicture(Noise(240, 240), p, true); }},
        {"a file written whole", [](const QString& p) { return WriteWholeFile(p, QByteArray(4096, 'x')); }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"target.png"_s);
        {
            // The earlier content is three bytes, small enough to be written in full before any
            // limit applies.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past 64 bytes fails with an error instead of killing
            // the process, so the writer's own failure path runs.
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const Status s = c.write(path);
            ::_exit(s ? 0 : s.error().message.find(path.toStdString()) != std::string::npos ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Exit 1 means the write failed and named the path; 0 would mean it claimed success, and 2
        // that it failed without naming the path.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": failure reported with the path";
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("old")) << c.name;
        // Listing hidden files too catches any temporary file left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"target.png"_s}) << c.name << ": nothing left";
    }
}

}  // namespace
}  // namespace kao::picture
