// The cutting window's model: canvas and scroll arithmetic in twips, zoom texts and the canvas
// cap, the manual rectangle, the readout, the fixed frames, the cut, and the hand-over to the
// editor's slots.

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cutter/cutter_model.h"
#include "cutter_fixture.h"
#include "editor/slot_files.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePicture;
using testing::FakeEditor;
using testing::FirstDifference;
using testing::ImagingSession;
using testing::PictureFolder;

// The blank colour each model is built with; a preview that receives no cut stays filled with it.
const QColor kBlank(255, 255, 255);

QImage Filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Members are built in declared order: folder_ makes the temporary folder the program folder, and
// session_ starts imaging before model_ exists. They are destroyed in reverse.
class CutterModelTest : public ::testing::Test {
protected:
    // A picture file of that size whose pixels say where they are.
    QString Picture(int width, int height)
    {
        // The size is in the file name, so pictures of different sizes never overwrite each other.
        return folder_.Write(u"p"_s + QString::number(width) + u"x"_s + QString::number(height) + u".png"_s,
                             CoordinatePicture(width, height));
    }
    void Load(const QString& file, float zoom = 1.0f) { ASSERT_TRUE(model_.LoadPicToPicbox(file, zoom).ok()); }

    PictureFolder folder_;
    ImagingSession session_;
    CutterModel model_{kBlank};
};

TEST_F(CutterModelTest, CanvasSizeAndScrollBarsFollowTheZoomInTwips)
{
    struct Case {
        const char* name;
        int width, height;
        float zoom;
        float twipsWidth, twipsHeight;
        QSize pixels;
        ScrollRange horizontal, vertical;
    };
    // Twips are pixels × zoom × 15, e.g. 773 × 15 = 11595. The viewport is 753 × 697 pixels (11295
    // × 10455 twips). The table fits max = canvas twips − viewport twips + 300, e.g. 11595 − 11295
    // + 300 = 600. A bar is on at 300 twips over the viewport and off at 285 over, and max goes
    // negative when the canvas is smaller.
    const Case cases[] = {
        {"the viewport's own size: both bars off", 753, 697, 1.0f, 11295, 10455, {753, 697}, {300, false}, {300, false}},
        {"300 twips wider than the viewport: horizontal bar on", 773, 697, 1.0f, 11595, 10455, {773, 697}, {600, true}, {300, false}},
        {"one pixel short of that: off; 20 px taller: vertical on", 772, 717, 1.0f, 11580, 10755, {772, 717}, {585, false}, {600, true}},
        {"half of 2000 x 1000", 2000, 1000, 0.5f, 15000, 7500, {1000, 500}, {4005, true}, {-2655, false}},
        {"832.5 px goes to the even 832", 333, 10, 2.5f, 12487.5f, 375, {832, 25}, {1492, true}, {-9780, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads into the same model, so a load must replace every value the previous
        // case left.
        Load(Picture(c.width, c.height), c.zoom);
        EXPECT_EQ(model_.zoomX(), c.zoom);
        EXPECT_FLOAT_EQ(model_.canvasTwips().width(), c.twipsWidth);
        EXPECT_FLOAT_EQ(model_.canvasTwips().height(), c.twipsHeight);
        EXPECT_EQ(model_.canvasSize(), c.pixels);
        EXPECT_EQ(model_.horizontalScroll(), c.horizontal);
        EXPECT_EQ(model_.verticalScroll(), c.vertical);
    }

    // The slider's smallest zoom on a large picture: 30 twips, 2 px.
    Load(Picture(2000, 2000), 0.001f);
    EXPECT_NEAR(model_.canvasTwips().width(), 30.0, 1e-4);
    EXPECT_EQ(model_.canvasSize(), QSize(2, 2));
}

TEST_F(CutterModelTest, TheCanvasShowsThePictureFromPixelOneOne)
{
    // The canvas keeps the picture's size but draws it one pixel right and down. Row 0 and column
    // 0 show the canvas colour, canvas (1, 1) is picture (0, 0), and the picture's last column and
    // row fall off the edge.
    Load(Picture(4, 3));
    const QImage canvas = model_.CanvasImage();
    ASSERT_EQ(canvas.size(), QSize(4, 3));
    for (const QPoint edge : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 2)}) EXPECT_EQ(QColor(canvas.pixel(edge)), kCanvasColour);
    EXPECT_EQ(canvas.pixel(1, 1), CoordinateColour(0, 0));
    EXPECT_EQ(canvas.pixel(3, 2), CoordinateColour(2, 1));
}

TEST_F(CutterModelTest, APartOfTheCanvasIsDrawnAsTheWholeCanvasHasIt)
{
    // One-pixel checks: a part drawn a pixel off would differ by far more than rounding.
    QImage checks(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x) checks.setPixel(x, y, qRgb(((x ^ y) & 1) * 255, (x * 7) & 255, (y * 13) & 255));
    // At 1.7 the 300 × 200 picture gives a 510 × 340 canvas, so the last area, starting at (400,
    // 250), runs past the canvas on both sides.
    Load(folder_.Write(u"checks.png"_s, checks), 1.7f);
    const QImage whole = model_.CanvasImage();
    for (const QRect area : {QRect(0, 0, 90, 40), QRect(137, 61, 120, 97), QRect(400, 250, 200, 200)}) {
        // Drawn as a scrolled viewport would: the painter's origin at the area's corner.
        QImage part(area.size(), QImage::Format_RGB32);
        part.fill(Qt::magenta);
        QPainter painter(&part);
        painter.translate(-area.topLeft());
        model_.DrawCanvas(painter, area);
        painter.end();
        // Outside the canvas nothing is drawn.
        QImage want(area.size(), QImage::Format_RGB32);
        want.fill(Qt::magenta);
        // The expected part holds the whole canvas's pixels where the area overlaps it, and
        // magenta elsewhere.
        const QRect inside = area & whole.rect();
        QPainter(&want).drawImage(inside.topLeft() - area.topLeft(), whole, inside);
        // The painter steps across a span from where the span starts: the last bit may differ.
        EXPECT_LE(testing::LargestChannelDifference(part, want), 1) << area.x() << "," << area.y();
    }
}

TEST_F(CutterModelTest, ALoadPutsCanvasAndFramesBackAtTheOriginButLeavesTheRectangle)
{
    Load(Picture(2000, 1500));
    model_.ScrollHorizontal(450);
    model_.ScrollVertical(30);
    EXPECT_EQ(model_.canvasPosition(), QPointF(-450, -30));
    // In fixed selection a canvas press moves frame 0 to the pointer; after the switch to manual,
    // the next press anchors the rectangle at (900, 1200) instead.
    model_.CanvasMouseDown(300, 600);
    model_.SelectMode(SelectionMode::Manual);
    model_.CanvasMouseDown(900, 1200);

    // Reloading at another zoom resets the canvas position and the frames but keeps the
    // rectangle's twips as they were.
    Load(model_.picFile(), 2.0f);
    EXPECT_EQ(model_.canvasPosition(), QPointF(0, 0));
    EXPECT_EQ(model_.framePosition(0), QPointF(0, 0));
    EXPECT_EQ(model_.manualRect(), (TwipsRect{900, 1200, 15, 15}));
}

TEST(ZoomTexts, SliderPositionsAndTypedZooms)
{
    struct Slider {
        const char* name;
        int position;
        QString text;
        float zoom;
    };
    const Slider sliders[] = {
        {"position 1 is the smallest zoom", 1, u"0.001"_s, 0.001f},
        {"position 1000 is 1", 1000, u"1"_s, 1.0f},
        {"position 1500", 1500, u"1.5"_s, 1.5f},
        {"position 10000 is the largest zoom", 10000, u"10"_s, 10.0f},
    };
    // Slider positions are thousandths of the zoom: position 1500 is 1.5, and the text drops
    // trailing zeros, so 1000 reads 1.
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SliderZoomText(s.position), s.text);
        EXPECT_EQ(ZoomFromText(s.text), s.zoom);
        EXPECT_EQ(SliderPositionForZoom(s.zoom), s.position);
    }

    struct Typed {
        const char* name;
        QString text;
        std::optional<float> zoom;
    };
    // The leading number is read with blanks anywhere skipped, like SettingNumber's cases.
    // Anything that is not a positive, finite single-precision value is refused: 1e99 is past the
    // largest float, 1e-60 is below the smallest, and 1e999 does not even fit a double.
    const Typed typed[] = {
        {"a leading number", u"2.5x"_s, 2.5f},
        {"blanks anywhere", u" 1 2 "_s, 12.0f},
        {"no leading zero", u".5"_s, 0.5f},
        {"an exponent", u"2e1"_s, 20.0f},
        {"no number", u"abc"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"zero", u"0"_s, std::nullopt},
        {"negative", u"-2"_s, std::nullopt},
        {"too large for single precision", u"1e99"_s, std::nullopt},
        {"too small for single precision", u"1e-60"_s, std::nullopt},
        {"beyond double", u"1e999"_s, std::nullopt},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ZoomFromText(t.text), t.zoom);
    }
}

TEST_F(CutterModelTest, ARefusedZoomChangesNothing)
{
    Load(Picture(300, 200), 2.0f);
    // Each refusal leaves the earlier load in force; NaN and infinity get the same tag as zero and
    // negatives.
    for (const float zoom : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Status s = model_.LoadPicToPicbox(model_.picFile(), zoom);
        ASSERT_FALSE(s.ok()) << zoom;
        EXPECT_EQ(s.error().tag, "zoom-invalid");
        EXPECT_EQ(model_.zoomX(), 2.0f);
        EXPECT_EQ(model_.canvasSize(), QSize(600, 400));
    }
}

TEST_F(CutterModelTest, ZoomsBeyondTheCanvasCapAreLoweredToTheLargestStepThatFits)
{
    struct Case {
        const char* name;
        int width, height;
        float zoom;
        float lowered;
        QSize pixels;
    };
    // The lowered zoom is the largest 0.001 step whose canvas fits. 4000 × 8.191 = 32764 fits,
    // while 8.192 would give 32768; 20000 × 1.638 = 32760 fits, while 1.639 gives 32780. The short
    // side scales too, e.g. 100 × 8.191 = 819.1 gives 819.
    const Case cases[] = {
        {"10 x a 4000 x 100 picture", 4000, 100, 10.0f, 8.191f, {32764, 819}},
        {"2 x a 20000 x 10 strip", 20000, 10, 2.0f, 1.638f, {32760, 16}},
        {"10 x a 2000 x 2000 picture fits", 2000, 2000, 10.0f, 10.0f, {20000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Picture(c.width, c.height), c.zoom);
        EXPECT_EQ(model_.zoomX(), c.lowered);
        EXPECT_EQ(model_.canvasSize(), c.pixels);
        EXPECT_LE(std::max(model_.canvasSize().width(), model_.canvasSize().height()), kMaxCanvasSide);
    }
}

TEST_F(CutterModelTest, AZoomStepShowsTheFileAsItIsNowOnDisk)
{
    const QString file = folder_.Write(u"changing.png"_s, CoordinatePicture(100, 100));
    Load(file);
    // The file is overwritten with a smaller picture after the first load, so the zoom step must
    // decode it again rather than reuse the 100 × 100 image.
    folder_.Write(u"changing.png"_s, CoordinatePicture(50, 40));
    Load(file, 2.0f);
    EXPECT_EQ(model_.pictureSize(), QSize(50, 40));

    // Once the file is gone, the load fails with invalid-picture and the model drops its picture,
    // leaving an empty canvas.
    QFile::remove(file);
    const Status s = model_.LoadPicToPicbox(file, 1.0f);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().tag, "invalid-picture");
    EXPECT_FALSE(model_.hasPicture());
    EXPECT_TRUE(model_.canvasSize().isEmpty());
}

TEST_F(CutterModelTest, TheManualRectangleGrowsRightAndDownFromItsAnchor)
{
    struct Event {
        bool press;
        float x, y;
        bool leftAlone = true;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        TwipsRect rect;
        bool visible;
        QString readout;
    };
    // All values are in twips, 15 to a pixel at zoom 1. A press anchors a hidden one-pixel
    // rectangle. A left-button move sets width and height to pointer minus anchor minus one pixel,
    // at least one pixel each: 3000 − 1500 − 15 = 1485. Moving back past the anchor keeps the size
    // but still updates the readout. The readout's ratio is the pointer's x / y, e.g. 1515 / 915 =
    // 1.6557, shown as 1.66.
    const Case cases[] = {
        {"a press alone leaves one hidden pixel", {{true, 1500, 900}}, {1500, 900, 15, 15}, false, QString()},
        {"a drag ends one pixel short of the pointer",
         {{true, 1500, 900}, {false, 3000, 2400}},
         {1500, 900, 1485, 1485},
         true,
         u"1500:900 3000:2400    ◆ 1:1.25"_s},
        {"one pixel from the anchor is still one pixel", {{true, 1500, 900}, {false, 1515, 915}}, {1500, 900, 15, 15}, true,
         u"1500:900 1515:915    ◆ 1:1.66"_s},
        {"straight down grows the height alone",
         {{true, 1500, 900}, {false, 1500, 2400}},
         {1500, 900, 15, 1485},
         true,
         u"1500:900 1500:2400    ◆ 1:.63"_s},
        {"back across the anchor keeps the last size",
         {{true, 1500, 900}, {false, 3000, 2400}, {false, 600, 300}},
         {1500, 900, 1485, 1485},
         true,
         u"1500:900 600:300    ◆ 1:2.00"_s},
        {"another button held draws nothing", {{true, 1500, 900}, {false, 3000, 2400, false}}, {1500, 900, 15, 15}, false, QString()},
        {"a new press starts afresh",
         {{true, 0, 0}, {false, 3000, 3000}, {true, 4500, 4500}},
         {4500, 4500, 15, 15},
         false,
         u"0:0 3000:3000    ● 1:1.00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutterModel model(kBlank);
        model.SelectMode(SelectionMode::Manual);
        // A move with leftAlone false stands for another button held. A new press hides and resets
        // the rectangle, but the readout keeps what the last move wrote.
        for (const Event& e : c.events) {
            if (e.press)
                model.CanvasMouseDown(e.x, e.y);
            else
                model.CanvasMouseMove(e.x, e.y, e.leftAlone);
        }
        EXPECT_EQ(model.manualRect(), c.rect);
        EXPECT_EQ(model.manualVisible(), c.visible);
        EXPECT_EQ(model.readout(), c.readout);
    }

    CutterModel fixed(kBlank);
    fixed.CanvasMouseMove(3000, 2400, true);
    EXPECT_FALSE(fixed.manualVisible()) << "moves in fixed selection change nothing";
    EXPECT_EQ(fixed.readout(), QString()) << "no lone \"-\" where the readout means nothing";
}

TEST(Readout, PrefixAndRatioPerTarget)
{
    struct Case {
        const char* name;
        int target;
        float x, y;
        QString text;
    };
    // Readout writes the rectangle's corner, the pointer, then the target's ratio (1 for L and S,
    // 0.8 for M) against x / y. The ratio has two places, no leading zero, and halves going up:
    // 135 / 120 = 1.125 gives 1.13. The mark is ● when those places equal the target's ratio and ◆
    // otherwise; with y at 0 no ratio is written.
    const Case cases[] = {
        {"L, square: filled circle", 0, 1500, 1500, u"150:300 1500:1500    ● 1:1.00"_s},
        {"M, exactly 0.8: filled circle and .80", 1, 1200, 1500, u"150:300 1200:1500    ● 0.8:.80"_s},
        {"M, near 0.8: diamond", 1, 1215, 1500, u"150:300 1215:1500    ◆ 0.8:.81"_s},
        {"S, 1.25", 2, 3000, 2400, u"150:300 3000:2400    ◆ 1:1.25"_s},
        {"a half cent goes up", 0, 135, 120, u"150:300 135:120    ◆ 1:1.13"_s},
        {"left of the canvas", 0, -750, 1500, u"150:300 -750:1500    ◆ 1:-.50"_s},
        {"pointer on the top edge: no ratio", 1, 1500, 0, u"150:300 1500:0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Readout(c.target, {150, 300, 15, 15}, c.x, c.y), c.text);
    }
}

TEST(TargetAndMode, WhichFrameOrRectangleShows)
{
    using Step = std::function<void(CutterModel&)>;
    const auto target = [](int k) { return Step([k](CutterModel& m) { m.SelectTarget(k); }); };
    const auto mode = [](SelectionMode s) { return Step([s](CutterModel& m) { m.SelectMode(s); }); };
    const Step drag = [](CutterModel& m) {
        m.CanvasMouseDown(0, 0);
        m.CanvasMouseMove(900, 900, true);
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::array<bool, 3> frames;
        bool rectangle;
    };
    // Manual selection shows no frame, and choosing a target hides the rectangle until the next
    // drag. Going back to fixed shows the frame of the target chosen last.
    const Case cases[] = {
        {"opening: fixed selection, the L frame", {}, {true, false, false}, false},
        {"fixed, choose M", {target(1)}, {false, true, false}, false},
        {"manual hides every frame", {mode(SelectionMode::Manual)}, {false, false, false}, false},
        {"manual, a drag shows the rectangle", {mode(SelectionMode::Manual), drag}, {false, false, false}, true},
        {"manual, choosing a target hides the rectangle", {mode(SelectionMode::Manual), drag, target(2)}, {false, false, false}, false},
        {"back to fixed shows the chosen target's frame",
         {mode(SelectionMode::Manual), target(2), drag, mode(SelectionMode::Fixed)},
         {false, false, true},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutterModel model(kBlank);
        for (const Step& s : c.steps) s(model);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(model.frameVisible(k), c.frames[k]) << "frame " << k;
        EXPECT_EQ(model.manualVisible(), c.rectangle);
    }
}

TEST(Frames, JumpToThePointerAndFollowIt)
{
    CutterModel model(kBlank);
    model.CanvasMouseDown(450, 600);  // any button on the canvas
    EXPECT_EQ(model.framePosition(0), QPointF(450, 600));
    EXPECT_EQ(model.framePosition(1), QPointF(0, 0));

    // A press inside frame 0 at (150, 300) moves the frame by that offset, from (450, 600) to
    // (600, 900). Each left-button move then adds its own offsets, here (30, −45).
    model.FrameMouseDown(0, 150, 300, true);
    EXPECT_EQ(model.framePosition(0), QPointF(600, 900));
    model.FrameMouseMove(0, 30, -45, true);
    EXPECT_EQ(model.framePosition(0), QPointF(630, 855));
    model.FrameMouseDown(0, 150, 150, false);
    model.FrameMouseMove(0, 15, 15, false);
    EXPECT_EQ(model.framePosition(0), QPointF(630, 855)) << "other buttons do nothing";

    // Offsets are added without limit, so 630 − 1500 = −870 puts the frame off the canvas.
    model.FrameMouseMove(0, -1500, -1500, true);
    EXPECT_EQ(model.framePosition(0), QPointF(-870, -645)) << "frames are not kept inside the picture";
    // Frame 1 (M) is 1440 × 1830 twips, which is 96 × 122 pixels at 15 twips each.
    EXPECT_EQ(model.frameRect(1), (TwipsRect{0, 0, 1440, 1830}));
}

TEST_F(CutterModelTest, CutsTakeTheMarkedPixels)
{
    // At zoom 2 a frame at (45, 75) twips is at canvas pixels (3, 5). These halve to 1.5 and 2.5,
    // both of which go to the even 2, and the 242-pixel frame covers 121 picture pixels.
    const QImage picture = CoordinatePicture(600, 600);
    const QString file = folder_.Write(u"cut.png"_s, picture);
    struct Case {
        const char* name;
        float zoom;
        std::function<void(CutterModel&)> mark;
        QRect source, destination;
        int target;
        QImage preview;  // null: checked below
    };
    const auto manual = [](std::function<void(CutterModel&)> more) {
        return [more](CutterModel& m) {
            m.SelectMode(SelectionMode::Manual);
            more(m);
        };
    };
    const auto nothing = [](CutterModel&) {};
    // Fixed frames are two pixels larger than their slots: 242 for L's 240, 62 for S's 60, and 122
    // rows for M's 120. The preview receives the picture's top-left corner at slot size, while a
    // manual cut is stretched over the whole preview.
    const Case cases[] = {
        {"fixed L at (0, 0): picture pixels (0, 0) to (239, 239)", 1.0f, nothing, {0, 0, 242, 242}, {0, 0, 242, 242}, 0,
         picture.copy(0, 0, 240, 240)},
        {"fixed M: 96 columns and the top 120 of 122 rows", 1.0f, [](CutterModel& m) { m.SelectTarget(1); }, {0, 0, 96, 122},
         {0, 0, 96, 122}, 1, picture.copy(0, 0, 96, 120)},
        {"fixed S", 1.0f, [](CutterModel& m) { m.SelectTarget(2); }, {0, 0, 62, 62}, {0, 0, 62, 62}, 2,
         picture.copy(0, 0, 60, 60)},
        {"zoom 2: halves go to the even pixel", 2.0f, [](CutterModel& m) { m.CanvasMouseDown(45, 75); }, {2, 2, 121, 121},
         {0, 0, 242, 242}, 0, {}},
        {"manual before any drag: the stored 8 x 8 at (0, 264)", 1.0f, manual(nothing), {0, 264, 8, 8}, {0, 0, 240, 240}, 0, {}},
        {"a click without a drag: one pixel over the whole preview", 1.0f,
         manual([](CutterModel& m) { m.CanvasMouseDown(150 * 15, 100 * 15); }), {150, 100, 1, 1}, {0, 0, 240, 240}, 0,
         Filled({240, 240}, CoordinateColour(150, 100))},
        {"manual, target switched afterwards: the hidden rectangle still cuts", 1.0f, manual([](CutterModel& m) {
             // Dragging to (211, 101) pixels gives width 211 − 150 − 1 = 60 and height 101 − 100 −
             // 1 = 0, raised to one pixel.
             m.CanvasMouseDown(150 * 15, 100 * 15);
             m.CanvasMouseMove(211 * 15, 101 * 15, true);
             // Switching to S hides the rectangle, yet the cut still takes it and stretches it
             // over S's 60 × 60 preview.
             m.SelectTarget(2);
         }),
         {150, 100, 60, 1}, {0, 0, 60, 60}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutterModel model(kBlank);
        ASSERT_TRUE(model.LoadPicToPicbox(file, c.zoom).ok());
        c.mark(model);
        model.Cut();
        EXPECT_EQ(model.lastCutSource(), c.source);
        EXPECT_EQ(model.lastCutDestination(), c.destination);
        if (!c.preview.isNull()) {
            EXPECT_EQ(FirstDifference(model.preview(c.target), c.preview), "");
        }
        // Only the target's preview changes; every other slot stays blank at the size SlotSize
        // gives it.
        for (int k = 0; k < 3; ++k) {
            if (k == c.target) continue;
            EXPECT_EQ(FirstDifference(model.preview(k), Filled(editor::SlotSize(k), kBlank)), "") << k;
        }
    }
}

TEST_F(CutterModelTest, TheStoredRectangleIsStretchedOverTheWholePreview)
{
    Load(folder_.Write(u"cut.png"_s, CoordinatePicture(600, 600)));
    model_.SelectMode(SelectionMode::Manual);
    model_.Cut();
    // Columns 0..7 and rows 264..271 spread over 240 x 240: red 0..7, green 8..15, blue 1.
    const QImage& preview = model_.preview(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const QRgb p = preview.pixel(x, y);
            ASSERT_TRUE(qRed(p) <= 7 && qGreen(p) >= 8 && qGreen(p) <= 15 && qBlue(p) == 1) << x << "," << y;
        }
    // The corners map exactly: the preview's first pixel is the source's top-left and its last is
    // the source's bottom-right.
    EXPECT_EQ(preview.pixel(0, 0), CoordinateColour(0, 264));
    EXPECT_EQ(preview.pixel(239, 239), CoordinateColour(7, 271));
    // Column 120 of 240 lies halfway, so its red, which is the source column, sits near 3.5,
    // between 3 and 4.
    EXPECT_NEAR(qRed(preview.pixel(120, 0)), 3.5, 0.6) << "halfway across, halfway along the source";
}

TEST_F(CutterModelTest, PartsOfTheSourceOutsideThePictureLeaveThePreviewBlank)
{
    Load(folder_.Write(u"cut.png"_s, CoordinatePicture(600, 600)));
    // Frame 0 moves to picture pixel (500, 520). Its 240 × 240 preview reaches past the 600 × 600
    // picture, so only 100 columns and 80 rows come from the picture.
    model_.CanvasMouseDown(500 * 15, 520 * 15);
    model_.Cut();
    QImage want = Filled({240, 240}, kBlank);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) want.setPixel(x, y, CoordinateColour(500 + x, 520 + y));
    EXPECT_EQ(FirstDifference(model_.preview(0), want), "");

    // A file that cannot be decoded: the cut clears the preview and draws nothing.
    EXPECT_FALSE(model_.LoadPicToPicbox(folder_.WriteJunk(u"junk.jpg"_s), 1.0f).ok());
    model_.Cut();
    EXPECT_EQ(FirstDifference(model_.preview(0), Filled({240, 240}, kBlank)), "");
}

TEST_F(CutterModelTest, ConfirmHandsUprightPicturesToAllThreeSlots)
{
    Load(folder_.Write(u"cut.png"_s, CoordinatePicture(600, 600)));
    model_.Cut();  // L only
    FakeEditor editor;
    // Confirm hands all three previews to the editor, one SetSlotPicture call per slot, and writes
    // the slot files to the program folder.
    ASSERT_TRUE(model_.Confirm(editor).ok());

    EXPECT_EQ(editor.calls, 3);
    const QImage& l = model_.preview(0);
    EXPECT_EQ(FirstDifference(editor.pictures.display(0), l), "");
    EXPECT_EQ(FirstDifference(editor.pictures.saveBuffer(0), l.mirrored(false, true)), "");
    for (int k : {1, 2}) EXPECT_EQ(FirstDifference(editor.pictures.display(k), Filled(editor::SlotSize(k), kBlank)), "") << k;

    // The slot file is upright: its first stored row is the portrait's bottom row.
    const Result<editor::SlotGrid> grid = editor::ReadSlotFile(editor::SlotFilePath(0));
    ASSERT_TRUE(grid.ok());
    // ImageFromSlotGrid turns the stored rows back into an image, which must equal the flipped
    // preview pixel for pixel.
    EXPECT_EQ(FirstDifference(editor::ImageFromSlotGrid(*grid), l.mirrored(false, true)), "");
}

TEST_F(CutterModelTest, ASlotFileThatCannotBeWrittenHandsNothingOver)
{
    Load(folder_.Write(u"cut.png"_s, CoordinatePicture(300, 300)));
    model_.Cut();
    // A folder named TmpM.Tmp in the program folder keeps a file of that name from being written.
    ASSERT_TRUE(QDir(folder_.path()).mkdir(u"TmpM.Tmp"_s));
    FakeEditor editor;
    const Status s = model_.Confirm(editor);
    ASSERT_FALSE(s.ok());
    // The failure is reported as file-unwritable, and no slot is given a picture, L included.
    EXPECT_EQ(s.error().tag, "file-unwritable");
    EXPECT_EQ(editor.calls, 0);
}

}  // namespace
}  // namespace kao::cutter
