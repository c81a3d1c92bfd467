// The framing rule on pictures made here: a real face (a photograph from the bench data) pasted
// at known places and scales into large canvases, found by the real detector.

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <string>

#include "framing/face_detector.h"
#include "framing/frame_cut.h"
#include "framing/frame_rule.h"
#include "framing/prepare.h"
#include "temp_dir.h"

using namespace Qt::StringLiterals;

namespace kao::framing {
namespace {

// The face in the bench's 240 x 240 astronaut portrait, from brows to chin.
constexpr QRect kFaceInPortrait{87, 66, 70, 70};

// Loads the bench portrait once into a function-local static; each call returns a QImage that
// shares those pixels, since QImage is implicitly shared, so the file is read a single time.
QImage FacePortrait()
{
    static const QImage face(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png"));
    return face;
}

// A canvas of broad strokes without a face, so that only the pasted face can be found.
QImage Canvas(QSize size)
{
    // Paints a gradient, then forty bars whose corners come from the bar number times 997 and 613
    // modulo the canvas size, so the clutter is the same on every run; on 3000 x 2000, bar 1 sits
    // at (997, 613) and bar 4 wraps to (988, 452). Bars past the edge are clipped, so a one-pixel
    // canvas works too.
    QImage canvas(size, QImage::Format_RGB32);
    QPainter p(&canvas);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(60, 90, 140));
    g.setColorAt(1, QColor(200, 170, 120));
    p.fillRect(canvas.rect(), g);
    for (int i = 0; i < 40; ++i) p.fillRect((i * 997) % size.width(), (i * 613) % size.height(), 150, 40, QColor((i * 37) % 256, 120, (i * 53) % 256));
    return canvas;
}

// Pastes the portrait scaled by `scale` with its top-left corner at `at`; gives the face's box.
QRect PasteFace(QImage& canvas, QPoint at, double scale)
{
    const QImage face = FacePortrait();
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, QSizeF(face.size()) * scale), face);
    // The face box is scaled and shifted like the portrait: at (2270, 1270) with scale 3 it
    // becomes (2531, 1468, 210, 210).
    return QRectF(at + QPointF(kFaceInPortrait.topLeft()) * scale, QSizeF(kFaceInPortrait.size()) * scale).toRect();
}

// A failed ASSERT leaves only this helper, so the calling test goes on; `what` names the case in
// every message.
void ExpectRuleHolds(const Frames& f, const QRect& face, QSize picture, const std::string& what)
{
    ASSERT_TRUE(f.face.has_value()) << what;
    // The detector's box lies on the face.
    EXPECT_TRUE(face.contains(f.face->center())) << what;
    const QRect l = f.frames[0];
    // A tenth is trimmed off the face's left, top and right but not its bottom, so the chin must
    // always be inside; a 210-pixel face leaves 168 x 189 to hold, and L must then be 420 to 1050
    // wide.
    EXPECT_TRUE(l.contains(face.adjusted(face.width() / 10, face.height() / 10, -face.width() / 10, 0))) << what;
    EXPECT_GE(l.width(), 2 * face.height()) << what;
    EXPECT_LE(l.width(), 5 * face.height()) << what;
    EXPECT_EQ(l.width(), l.height()) << what;
    for (int k = 0; k < kFrameCount; ++k) EXPECT_TRUE(QRect(QPoint(0, 0), picture).contains(f.frames[k])) << what << " frame " << k;
    // M at 4:5 and S square, both on the face.
    EXPECT_NEAR(double(f.frames[1].width()) / f.frames[1].height(), 0.8, 0.02) << what;
    EXPECT_EQ(f.frames[2].width(), f.frames[2].height()) << what;
    EXPECT_TRUE(f.frames[1].contains(f.face->center())) << what;
    EXPECT_TRUE(f.frames[2].contains(f.face->center())) << what;
    EXPECT_LT(f.frames[2].height(), f.frames[1].height()) << what;
    EXPECT_LT(f.frames[1].height(), l.height()) << what;
}

struct Placement {
    const char* name;
    QSize canvas;
    QPoint at;
    double scale;
};

class FaceAtPlace : public ::testing::TestWithParam<Placement> {};

TEST_P(FaceAtPlace, FramesHoldTheFaceInsideThePicture)
{
    const Placement& p = GetParam();
    QImage canvas = Canvas(p.canvas);
    const QRect face = PasteFace(canvas, p.at, p.scale);
    ExpectRuleHolds(FrameImage(canvas), face, p.canvas, p.name);
}

// At (500, -150) with scale 5 the portrait overhangs the top, yet the face starts at y 180; at
// (1500, 600) with scale 4 the portrait runs to x 2460 on a 2400-wide canvas, while the face ends
// at x 2128.
INSTANTIATE_TEST_SUITE_P(Canvases, FaceAtPlace,
                         ::testing::Values(Placement{"small face top left of a landscape", {3000, 2000}, {0, 0}, 3},
                                           Placement{"small face bottom right", {3000, 2000}, {2270, 1270}, 3},
                                           Placement{"large face in the middle", {3000, 2000}, {800, 300}, 6},
                                           Placement{"face filling the height", {3000, 2000}, {1000, 80}, 8},
                                           Placement{"face at the top edge of a tall picture", {1800, 3000}, {500, -150}, 5},
                                           Placement{"face against the right edge", {2400, 1600}, {1500, 600}, 4},
                                           Placement{"picture no larger than the detector's copy", {1200, 900}, {300, 200}, 2}),
                         [](const auto& info) {
                             // Test names take only letters, digits and underscores, so every
                             // other byte becomes '_'; the unsigned char cast keeps isalnum
                             // defined for bytes above 127.
                             std::string n = info.param.name;
                             for (char& c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(Framing, TheLargestOfTwoFacesIsFramed)
{
    QImage canvas = Canvas({3000, 2000});
    // The small face comes first at scale 3, a 210-pixel box; the large one at scale 6 is 420
    // pixels, and only its box may hold the detected face.
    PasteFace(canvas, {100, 100}, 3);
    const QRect large = PasteFace(canvas, {1400, 200}, 6);
    const Frames f = FrameImage(canvas);
    ASSERT_TRUE(f.face);
    EXPECT_TRUE(large.contains(f.face->center()));
}

TEST(Framing, AJpegFileIsFramedInItsOwnPixelsFromItsScaledDecode)
{
    testing::TempDir dir;
    QImage canvas = Canvas({4000, 3000});
    // The face box is (2722, 1296, 420, 420) in the full 4000 x 3000 pixels, which is where the
    // frames are checked.
    const QRect face = PasteFace(canvas, {2200, 900}, 6);
    const QString path = QString::fromStdString(dir.path("photo.jpg"));
    // QImageWriter picks JPEG from the suffix, so the frames come from a lossy copy of the canvas.
    ASSERT_TRUE(QImageWriter(path).write(canvas));
    auto framed = FramePictureFile(path);
    ASSERT_TRUE(framed) << framed.error().message;
    EXPECT_EQ(framed->pictureSize, QSize(4000, 3000));
    ExpectRuleHolds(framed->frames, face, {4000, 3000}, "jpeg");
    // Preparing the same file proposes the same frames and cuts them to the portrait sizes.
    auto prepared = PreparePicture(path);
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(prepared->frames, framed->frames);
    for (int k = 0; k < kFrameCount; ++k) EXPECT_EQ(prepared->portraits[k].size(), PortraitPixels(k));
    // A face well inside the picture should leave no notes; any that appear are joined with '|'
    // into the failure message.
    EXPECT_TRUE(prepared->notes.isEmpty()) << prepared->notes.join(u'|').toStdString();
}

struct NoFaceCase {
    const char* name;
    QSize picture;
};

class NoFace : public ::testing::TestWithParam<NoFaceCase> {};

TEST_P(NoFace, RuleFrameCentredInTheUpperPart)
{
    const QSize size = GetParam().picture;
    const Prepared p = PrepareImage(Canvas(size));
    EXPECT_FALSE(p.faceFound());
    EXPECT_TRUE(p.notes.contains(QString::fromUtf16(kNoFaceText)));
    const QRect l = p.frames.frames[0];
    EXPECT_EQ(l.width(), l.height());
    // Within one pixel of the middle, to allow for odd widths. QRect::bottom() is top + height -
    // 1, so the next check compares the gap above with height - bottom - 1 below: an L of 1000 at
    // top 300 in 2000 rows ends at 1299 and leaves 700 below.
    EXPECT_LE(std::abs(l.center().x() - size.width() / 2), 1);
    // Upper part: no lower than the middle, and higher whenever there is room.
    EXPECT_LE(l.top(), size.height() - l.bottom() - 1);
    for (int k = 0; k < kFrameCount; ++k) {
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(p.frames.frames[k])) << k;
        EXPECT_EQ(p.portraits[k].size(), PortraitPixels(k));
    }
}

// The one-pixel and 100 x 50 pictures still need frames inside them and cuts at full portrait
// size.
INSTANTIATE_TEST_SUITE_P(Pictures, NoFace,
                         ::testing::Values(NoFaceCase{"landscape", {3000, 2000}}, NoFaceCase{"tall", {900, 2400}},
                                           NoFaceCase{"smaller than a portrait", {100, 50}}, NoFaceCase{"one pixel", {1, 1}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(Framing, APictureSmallerThanAPortraitSaysSo)
{
    const Prepared p = PrepareImage(Canvas({200, 150}));
    EXPECT_TRUE(std::any_of(p.notes.begin(), p.notes.end(), [](const QString& n) { return n.contains(u"200×150"_s); }))
        << p.notes.join(u'|').toStdString();
}

TEST(FrameCut, AFramePastTheEdgeShowsTheOutsideColourAndSaysSo)
{
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 60));
    // A 100-pixel frame from x 50 is half outside; cut to 60 pixels, portrait column 5 reads about
    // source column 58 and column 55 about 142, one on each side of the edge at portrait column
    // 30.
    const Cut cut = CutFrame(picture, QRect(50, 0, 100, 100), {60, 60});
    EXPECT_TRUE(cut.outside);
    EXPECT_EQ(cut.portrait.pixelColor(5, 30), QColor(20, 40, 60));
    EXPECT_EQ(cut.portrait.pixelColor(55, 30), kOutsideColour);
    EXPECT_FALSE(CutFrame(picture, QRect(0, 0, 100, 100), {60, 60}).outside);
}

TEST(FrameCut, ShrinkingAveragesFineDetailInsteadOfAliasing)
{
    // One-pixel stripes shrunk 4:1 become their average grey, not stripes or a solid colour.
    QImage stripes(960, 960, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage small = CutFrame(stripes, stripes.rect(), {240, 240}).portrait;
    // Samples at x 10, 47, 84, 121, 158 and 195 on the middle row must each be near 128, the mean
    // of 0 and 255.
    for (int x = 10; x < 230; x += 37) EXPECT_NEAR(qRed(small.pixel(x, 120)), 128, 3) << x;
}

TEST(FrameRule, MAndSFollowLWhereverItStands)
{
    const QSize picture(2000, 2000);
    const QRect l(500, 400, 600, 600);
    const QRect m = ProposeFromL(1, l, picture), s = ProposeFromL(2, l, picture);
    const QRect moved = l.translated(300, 200);
    // Moving L by (300, 200), far from every edge, must move M (index 1) and S (index 2) by
    // exactly as much.
    EXPECT_EQ(ProposeFromL(1, moved, picture), m.translated(300, 200));
    EXPECT_EQ(ProposeFromL(2, moved, picture), s.translated(300, 200));
    // Near the edge they are kept inside.
    const QRect edge(1500, 1500, 500, 500);
    // This L fills the bottom-right corner, so an M around it must be pulled back inside.
    EXPECT_TRUE(QRect(QPoint(0, 0), picture).contains(ProposeFromL(1, edge, picture)));
}

}  // namespace
}  // namespace kao::framing
