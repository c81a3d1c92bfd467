/*
 * Helpers the cutter tests compare against. They build pictures whose every pixel encodes its own
 * coordinates, and a temporary folder that is also the program folder for slot files and written
 * pictures. A guard keeps the imaging service started for one test. Two image comparisons report
 * the first differing pixel and the largest per-channel gap. Failures inside the helpers use
 * EXPECT, so the test carries on.
 */
#include "cutter_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/program_folder.h"

using namespace Qt::StringLiterals;

namespace kao::cutter::testing {

// For example, (300, 5) gives red 44, green 5 and blue 16 × 1 + 0 = 16. Below 4096 on each side
// both quotients stay under 16, so no two pixels share a colour.
QRgb CoordinateColour(int x, int y)
{
    return qRgb(x % 256, y % 256, 16 * (x / 256) + y / 256);
}

QImage CoordinatePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = CoordinateColour(x, y);
    }
    return image;
}

PictureFolder::PictureFolder()
{
    // Slot files written by the code under test land in this temporary folder, which is removed
    // with the object.
    platform::SetProgramFolder(dir_.path());
}

QString PictureFolder::Write(const QString& name, const QImage& image, const QByteArray& format)
{
    const QString file = dir_.path() + u'/' + name;
    QImageWriter writer(file, format.isEmpty() ? QFileInfo(name).suffix().toLower().toLatin1() : format);
    if (writer.format() == "jpg") writer.setQuality(100);
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value; the path is returned even when writing failed.
    EXPECT_TRUE(writer.write(image)) << file.toStdString() << ": " << writer.errorString().toStdString();
    return file;
}

QString PictureFolder::WriteJunk(const QString& name)
{
    const QString file = dir_.path() + u'/' + name;
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("BM this is not a picture at all");
    return file;
}

ImagingSession::ImagingSession()
{
    Result<ImagingToken> token = StartImaging();
    EXPECT_TRUE(token.ok());
    if (token) token_ = *token;
}

ImagingSession::~ImagingSession()
{
    StopImaging(token_);
}

std::string FirstDifference(const QImage& a, const QImage& b)
{
    // Sizes are compared first, so the pixel loop never reads past the smaller image.
    if (a.size() != b.size())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " + std::to_string(b.width()) +
               "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " + QColor(a.pixel(x, y)).name().toStdString() +
                       " vs " + QColor(b.pixel(x, y)).name().toStdString();
    return {};
}

int LargestChannelDifference(const QImage& a, const QImage& b)
{
    // Iterates over a's size only, so callers pass images of equal size; alpha is not compared.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

}  // namespace kao::cutter::testing
