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

#include "config/settings_writer.h"
#include "library/le.h"

using namespace Qt::StringLiterals;

namespace kao::picture {
namespace {

namespace fs = std::filesystem;

QImage Noise(int w, int h)
{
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
    // A BMP file of its headers alone, saying it is width x height at 24 bits.
    const auto BmpHeader = [&](const QString& name, int32_t width, int32_t height) {
        QByteArray b(54, '\0');
        auto* h = reinterpret_cast<uint8_t*>(b.data());
        h[0] = 'B';
        h[1] = 'M';
        library::WriteU32(h + 10, 54);
        library::WriteU32(h + 14, 40);
        library::WriteU32(h + 18, static_cast<uint32_t>(width));
        library::WriteU32(h + 22, static_cast<uint32_t>(height));
        library::WriteU16(h + 26, 1);
        library::WriteU16(h + 28, 24);
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(b);
        return f.fileName();
    };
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
             QFile::link(dir.filePath(u"gone.png"_s), p);
             return p;
         }, "file-missing"},
        {"a BMP header of 40000 x 40000", [&] { return BmpHeader(u"huge.bmp"_s, 40000, 40000); }, "picture-too-large"},
        {"a BMP header with the widest sides", [&] {
             return BmpHeader(u"widest.bmp"_s, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min());
         }, "picture-too-large"},
    };
    for (const Case& c : cases) {
        const QString path = c.make();
        auto loaded = LoadPicture(path);
        if (!c.tag) {
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message;
            EXPECT_EQ(loaded->size(), std::string(c.name) == "GIF" ? QSize(1, 1) : QSize(240, 240)) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().tag, c.tag) << c.name << ": " << loaded.error().message;
        EXPECT_NE(QString::fromStdString(loaded.error().message).indexOf(path), -1) << c.name << ": names the file";
    }
    auto huge = LoadPicture(dir.filePath(u"huge.bmp"_s));
    EXPECT_NE(huge.error().message.find("40000×40000"), std::string::npos) << "its size: " << huge.error().message;
    EXPECT_NE(huge.error().message.find("1024 MB"), std::string::npos) << "and the limit: " << huge.error().message;
}

TEST(PictureLoader, OpensA12000By9000Photo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    {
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
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const Status s = c.write(path);
            ::_exit(s ? 0 : s.error().message.find(path.toStdString()) != std::string::npos ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": failure reported with the path";
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("old")) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"target.png"_s}) << c.name << ": nothing left";
    }
}

}  // namespace
}  // namespace kao::picture
