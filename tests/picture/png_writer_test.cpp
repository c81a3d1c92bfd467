// Our PNG writer against two readers of its files, Qt's (libpng) and a second one in Python on
// zlib alone, over pictures of the formats and shapes it meets; and the size of its files
// against Qt's writer on photos.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "picture/picture_io.h"
#include "picture/png_writer.h"

using namespace Qt::StringLiterals;

namespace kao::picture {
namespace {

// Every channel varies from pixel to pixel, so that each row filter wins somewhere.
QImage Picture(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 7 + y * y) % 256, (y * 13 + x / 3) % 256, (x * y) % 256, (x + 2 * y) % 256));
    return image.convertToFormat(format);
}

// The rows as a PNG holds them: red, green, blue (and alpha), without padding.
QByteArray PngPixels(const QImage& image)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rows.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rows.constScanLine(y)), static_cast<qsizetype>(rows.width()) * (alpha ? 4 : 3));
    return bytes;
}

struct Case {
    const char* name;
    QImage image;
};

std::vector<Case> Cases()
{
    return {
        {"opaque, 240 x 240 (an L portrait)", Picture(240, 240, QImage::Format_RGB32)},
        {"opaque, 96 x 120, rows of 24-bit pixels", Picture(96, 120, QImage::Format_RGB888)},
        {"with alpha, 61 x 7 (rows that end between vectors)", Picture(61, 7, QImage::Format_ARGB32)},
        {"premultiplied alpha, 33 x 20", Picture(33, 20, QImage::Format_ARGB32_Premultiplied)},
        {"opaque, 1 x 1", Picture(1, 1, QImage::Format_RGB32)},
        {"opaque, 1000 x 3", Picture(1000, 3, QImage::Format_RGBX8888)},
        {"16-bit channels, left to Qt's writer", Picture(20, 10, QImage::Format_RGBA64)},
    };
}

TEST(PngWriter, QtReadsBackEveryPixelAtBothLevels)
{
    for (const Case& c : Cases())
        for (const PngCompression compression : {PngCompression::Standard, PngCompression::Fast}) {
            const auto png = EncodePicture(c.image, u"x.png"_s, compression);
            ASSERT_TRUE(png) << c.name;
            const QImage read = QImage::fromData(*png, "PNG");
            ASSERT_EQ(read.size(), c.image.size()) << c.name;
            const QImage::Format compared = c.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
            EXPECT_TRUE(read.convertToFormat(compared) == c.image.convertToFormat(compared)) << c.name;
            if (PngWriterTakes(c.image)) {
                const int level = compression == PngCompression::Fast ? kPngLevelFast : kPngLevelStandard;
                EXPECT_EQ(*png, *WritePng(c.image, level)) << c.name << ": written by our writer";
            }
        }
}

TEST(PngWriter, ZlibAloneReadsBackEveryPixel)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed: the reader on zlib alone is not run";
    QTemporaryDir dir;
    QStringList files{QStringLiteral(KAO_CHECK_PNG_SCRIPT)};
    for (const Case& c : Cases()) {
        // The portraits aside: the reader in Python takes seconds for ten thousand pixels.
        if (!PngWriterTakes(c.image) || c.image.width() * c.image.height() > 5000) continue;
        const QString png = dir.filePath(QString::number(files.size()) + u".png"_s);
        const QString raw = dir.filePath(QString::number(files.size()) + u".raw"_s);
        QFile pngFile(png), rawFile(raw);
        ASSERT_TRUE(pngFile.open(QIODevice::WriteOnly) && rawFile.open(QIODevice::WriteOnly)) << c.name;
        pngFile.write(*WritePng(c.image, kPngLevelStandard));
        rawFile.write(PngPixels(c.image));
        files << png << raw;
    }
    QProcess reader;
    reader.start(python, files);
    ASSERT_TRUE(reader.waitForFinished(300000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAll().toStdString();
}

// Qt's writer at zlib's default level, what exports were written with before.
qint64 QtPngSize(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes.size();
}

TEST(PngWriter, PhotosTakeNoMoreBytesThanWithQtsWriter)
{
    const QDir photos(QStringLiteral(KAO_BENCH_PORTRAITS));
    const QStringList names = photos.entryList({u"*.png"_s}, QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << photos.path().toStdString();
    qint64 ours = 0, qt = 0;
    for (const QString& name : names) {
        const QImage photo = QImage(photos.filePath(name)).convertToFormat(QImage::Format_RGB32);
        ours += WritePng(photo, kPngLevelStandard)->size();
        qt += QtPngSize(photo);
    }
    EXPECT_LE(ours, qt) << names.size() << " photos";
}

}  // namespace
}  // namespace kao::picture
