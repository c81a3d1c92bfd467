// The imaging service: owners' starts and stops, decoding the four formats of the open dialog,
// and drawing whole or in part into a kept image.

#include <gtest/gtest.h>

#include "cutter/imaging.h"
#include "cutter_fixture.h"
#include "testing_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePicture;
using testing::FirstDifference;
using testing::ImagingSession;
using testing::PictureFolder;

// Checks the imaging service through its public calls. Start tokens, held per owner, decide
// whether pictures can be loaded. A failed start reports through the dialogs and hands out no
// token. Loading decodes BMP, PNG, TIFF and JPEG by their content after trimming spaces from the
// name, and any undecodable input becomes an invalid-picture error. A DrawingSurface draws a
// picture whole with smoothing, or in part with clipping and alpha blending, into a kept QImage;
// the load tests open an ImagingSession first.
TEST(Imaging, EachOwnerStopsOnlyItsOwnStart)
{
    PictureFolder folder;
    const QString file = folder.Write(u"p.png"_s, CoordinatePicture(8, 8));
    // The service must begin stopped, so that the first load can show the stopped error.
    ASSERT_FALSE(ImagingStarted());
    // A load before any start fails with the imaging-stopped tag instead of trying to decode.
    EXPECT_EQ(LoadImagingPicture(file).error().tag, "imaging-stopped");

    const Result<ImagingToken> editor = StartImaging();
    const Result<ImagingToken> cutter = StartImaging();
    ASSERT_TRUE(editor.ok() && cutter.ok());
    // Two starts give two different tokens, so each owner can give back only its own start.
    EXPECT_NE(*editor, *cutter);

    // Giving back the cutter's token leaves the editor's token outstanding, so the service stays
    // started and loads still succeed.
    StopImaging(*cutter);
    EXPECT_TRUE(ImagingStarted()) << "the editor's start still holds";
    EXPECT_TRUE(LoadImagingPicture(file).ok());
    StopImaging(*cutter);  // given back already
    StopImaging(*cutter + 1000);  // never handed out
    // Neither stray stop above took away the editor's start.
    EXPECT_TRUE(LoadImagingPicture(file).ok());

    // With the last outstanding token given back, the service stops and loads fail again.
    StopImaging(*editor);
    EXPECT_FALSE(ImagingStarted());
    EXPECT_EQ(LoadImagingPicture(file).error().tag, "imaging-stopped");
    StopImaging(*editor);  // a stop without a start outstanding does nothing
    EXPECT_FALSE(ImagingStarted());
}

TEST(Imaging, AFailedStartShowsTheMessageAndHandsOutNoToken)
{
    platform::testing::RecordingDialogs dialogs;
    platform::ScopedDialogs scoped(dialogs);
    // The failure switch is global, so it is turned off right after the one call and later starts
    // behave normally.
    FailImagingStartsForTesting(true);
    // The box gets no parent; the RecordingDialogs installed through ScopedDialogs records the
    // message instead of showing it.
    const Result<ImagingToken> token = StartImagingOrReport(nullptr);
    FailImagingStartsForTesting(false);

    EXPECT_FALSE(token.ok());
    EXPECT_FALSE(ImagingStarted());
    // One failed start records exactly one message, with an error icon.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const platform::Message& m = dialogs.shown[0].message;
    EXPECT_EQ(m.text, u"GDI+ 初始化错误。程序即将关闭。"_s);
    EXPECT_EQ(m.title, u"初始化错误"_s);
    EXPECT_EQ(m.icon, platform::MessageIcon::Error);
}

TEST(Imaging, DecodesTheFourFormatsByContentWithTheNameTrimmedOfSpaces)
{
    ImagingSession session;
    PictureFolder folder;
    // A size of 300 by 260 is not square, so swapped width and height would fail the size checks.
    const QImage picture = CoordinatePicture(300, 260);
    struct Case {
        const char* name;
        QString file;
        bool exact;  // JPEG is lossy
    };
    // The last case writes PNG bytes under an upper-case .BMP name, so its success shows the
    // format is taken from the content and not from the extension.
    const Case cases[] = {
        {"bmp", folder.Write(u"p.bmp"_s, picture), true},
        {"png", folder.Write(u"p.png"_s, picture), true},
        {"tif", folder.Write(u"p.tif"_s, picture), true},
        {"jpg", folder.Write(u"p.jpg"_s, picture), false},
        {"png named .BMP", folder.Write(u"disguised.BMP"_s, picture, "png"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two leading and three trailing spaces around the path must be trimmed before the file is
        // opened.
        const Result<ImagingPicture> loaded = LoadImagingPicture(u"  "_s + c.file + u"   "_s);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded->width(), 300u);
        EXPECT_EQ(loaded->height(), 260u);
        if (c.exact) {
            // The lossless formats must match pixel for pixel once converted to RGB32; an empty
            // string from FirstDifference means no pixel differs.
            EXPECT_EQ(FirstDifference(loaded->image().convertToFormat(QImage::Format_RGB32), picture), "");
        } else {
            // JPEG is checked only at the centre pixel (150, 130), allowing 8 levels on red and
            // green.
            const QColor got = loaded->image().pixelColor(150, 130), want = QColor(CoordinateColour(150, 130));
            EXPECT_NEAR(got.red(), want.red(), 8);
            EXPECT_NEAR(got.green(), want.green(), 8);
        }
    }
}

TEST(Imaging, UndecodableFilesAreInvalidPictures)
{
    ImagingSession session;
    PictureFolder folder;
    // A file of junk bytes named .bmp, a path that does not exist and an empty path all give the
    // same invalid-picture tag.
    for (const QString& file : {folder.WriteJunk(u"junk.bmp"_s), folder.path() + u"/missing.png"_s, QString()}) {
        const Result<ImagingPicture> loaded = LoadImagingPicture(file);
        ASSERT_FALSE(loaded.ok()) << file.toStdString();
        EXPECT_EQ(loaded.error().tag, "invalid-picture");
    }
}

TEST(Imaging, DrawWholeScalesWithBilinearSmoothing)
{
    // Black and white columns doubled: smoothing puts greys between them, nearest-pixel would not.
    QImage stripes(2, 1, QImage::Format_RGB32);
    stripes.setPixel(0, 0, qRgb(0, 0, 0));
    stripes.setPixel(1, 0, qRgb(255, 255, 255));
    QImage kept(8, 1, QImage::Format_RGB32);
    kept.fill(Qt::red);
    // Two pixels drawn into eight is a fourfold stretch; the end pixels stay pure black (0) and
    // pure white (255).
    DrawingSurface(kept).DrawWhole(ImagingPicture(stripes), 0, 0, 8, 1);
    EXPECT_EQ(qRed(kept.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(kept.pixel(7, 0)), 255);
    // Pixel 4 lies between the two source columns, so bilinear smoothing must give a value
    // strictly inside 41 to 214; nearest-pixel would give 0 or 255.
    const int middle = qRed(kept.pixel(4, 0));
    EXPECT_GT(middle, 40);
    EXPECT_LT(middle, 215);
    // The red fill has green 0, so equal red and green shows that the grey comes from the picture.
    EXPECT_EQ(qGreen(kept.pixel(4, 0)), middle) << "grey, not the red below";
}

TEST(Imaging, DrawPartClipsAtTheSurfaceAndDrawsOnlyThePictureThatExists)
{
    const ImagingPicture picture(CoordinatePicture(300, 300));
    const QColor background(10, 20, 30);
    struct Case {
        const char* name;
        QRect destination;
        QRect source;
        QRect pictureArea;  // where the surface shows the picture, at 1:1
        QPoint firstPixel;  // the picture pixel at the area's top-left
    };
    // In the first case the destination is 2 pixels wider and taller than the 240 by 240 surface.
    // In the second the source starts at (200, 250) of a 300 by 300 picture, so only 100 by 50
    // pixels exist. In the third the source starts at (-40, -10), so picture pixel (0, 0) lands at
    // (40, 10) and 200 by 230 pixels show.
    const Case cases[] = {
        {"242 x 242 into 240 x 240 is clipped", {0, 0, 242, 242}, {0, 0, 242, 242}, {0, 0, 240, 240}, {0, 0}},
        {"source past the right and bottom edges", {0, 0, 240, 240}, {200, 250, 240, 240}, {0, 0, 100, 50}, {200, 250}},
        {"source left of and above the picture", {0, 0, 240, 240}, {-40, -10, 240, 240}, {40, 10, 200, 230}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage kept(240, 240, QImage::Format_RGB32);
        kept.fill(background);
        DrawingSurface(kept).DrawPart(picture, c.destination, c.source);
        // Four corners and the centre are sampled. For example, in the third case (120, 120) maps
        // to picture pixel (80, 110), and (0, 0) keeps the background.
        for (const QPoint at : {QPoint(0, 0), QPoint(239, 0), QPoint(0, 239), QPoint(239, 239), QPoint(120, 120)}) {
            const QRgb want = c.pictureArea.contains(at)
                                  ? CoordinateColour(at.x() - c.pictureArea.x() + c.firstPixel.x(), at.y() - c.pictureArea.y() + c.firstPixel.y())
                                  : background.rgb();
            // Comparing name() strings as #rrggbb ignores alpha and prints readable colours on
            // failure.
            EXPECT_EQ(QColor(kept.pixel(at)).name(), QColor(want).name()) << at.x() << "," << at.y();
        }
    }

    // Nothing of the picture inside the source, or a source without area: nothing is drawn.
    QImage kept(10, 10, QImage::Format_RGB32);
    kept.fill(background);
    QImage untouched = kept.copy();
    // This source lies wholly outside the 300 by 300 picture.
    DrawingSurface(kept).DrawPart(picture, {0, 0, 10, 10}, {500, 500, 20, 20});
    // This source has zero width, though it lies inside the picture.
    DrawingSurface(kept).DrawPart(picture, {0, 0, 10, 10}, {5, 5, 0, 4});
    EXPECT_EQ(FirstDifference(kept, untouched), "");
}

TEST(Imaging, TransparentPartsShowWhatTheSurfaceHolds)
{
    // Alpha values are 255, 0, 128 and 0; the last pixel is blue but fully transparent, so its
    // blue must not show through.
    QImage glass(4, 1, QImage::Format_ARGB32);
    glass.setPixel(0, 0, qRgba(255, 0, 0, 255));
    glass.setPixel(1, 0, qRgba(255, 0, 0, 0));
    glass.setPixel(2, 0, qRgba(255, 0, 0, 128));
    glass.setPixel(3, 0, qRgba(0, 0, 255, 0));
    PictureFolder folder;
    ImagingSession session;
    // The picture is loaded through a PNG file, so the alpha has to survive the decoder.
    const Result<ImagingPicture> loaded = LoadImagingPicture(folder.Write(u"glass.png"_s, glass));
    ASSERT_TRUE(loaded.ok());

    QImage kept(4, 1, QImage::Format_RGB32);
    kept.fill(Qt::white);
    DrawingSurface(kept).DrawPart(*loaded, {0, 0, 4, 1}, {0, 0, 4, 1});
    EXPECT_EQ(kept.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(kept.pixel(1, 0), qRgb(255, 255, 255));
    // Alpha 128 over white gives about 255 times 127/255 for green, so about 127, while red is 255
    // in both layers and stays 255.
    EXPECT_NEAR(qGreen(kept.pixel(2, 0)), 127, 2) << "half over white";
    EXPECT_EQ(qRed(kept.pixel(2, 0)), 255);
    EXPECT_EQ(kept.pixel(3, 0), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace kao::cutter
