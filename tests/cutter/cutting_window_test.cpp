// The picture cutting window as the user meets it: opened from the editor, the layout, zoom,
// scrolling, the mouse on the canvas and the frames, the cut, "确定" and "取消".

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "cutter/cutting_window.h"
#include "cutter_fixture.h"
#include "testing_dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePicture;
using testing::FakeEditor;
using testing::FirstDifference;
using testing::PictureFolder;

// Drives the picture cutting window through its accessors and through simulated mouse and key
// input, checking layout, zoom, scrolling, frame placement, cutting and the hand-over to a fake
// editor. Each case opens the window with OpenCuttingWindow against the fixture's FakeEditor.
// Mouse events go to the window's QWindow, so Qt delivers them to whichever child lies under the
// spot. Dialogs are caught by RecordingDialogs for inspection. The order is fixed: setup switches
// frame proposal off, the case opens and works the window, and teardown closes it, runs deferred
// deletions and checks that the window and its imaging start are gone.
class CuttingWindowTest : public ::testing::Test {
protected:
    // These cases are about the fixed frames of their described sizes, before any proposal.
    void SetUp() override { ProposeFramesOnLoad(false); }
    // Proposal is switched back on first, so the default holds again whatever the case did. The
    // checks only pass once DeleteClosed has run, since in the cases the window leaves
    // OpenedCuttingWindow only after posted DeferredDelete events are processed.
    void TearDown() override
    {
        ProposeFramesOnLoad(true);
        if (CuttingWindow* w = OpenedCuttingWindow()) w->close();
        DeleteClosed();
        EXPECT_EQ(OpenedCuttingWindow(), nullptr);
        EXPECT_FALSE(ImagingStarted()) << "the window gives its start back";
    }

    // Runs every pending deleteLater for all objects right away, with no event loop, so a closed
    // window is really destroyed before the next check.
    static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Waits for exposure so that mouse events sent to the window's handle land on a mapped window.
    // The status message is built only when opening failed.
    CuttingWindow& Open(const QString& file)
    {
        const Status s = OpenCuttingWindow(file, editor_);
        EXPECT_TRUE(s.ok()) << (s.ok() ? std::string() : s.error().message);
        CuttingWindow* w = OpenedCuttingWindow();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    // Mouse actions through the window, so that whatever lies at the spot gets them.
    static QPoint At(CuttingWindow& w, QWidget* on, QPoint p) { return on->mapTo(&w, p); }
    // `p` is in the coordinates of `on` and is mapped into window coordinates on each call. A
    // point on a frame therefore follows wherever that frame currently sits.
    static void Press(CuttingWindow& w, QWidget* on, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(w.windowHandle(), b, {}, At(w, on, p));
    }
    static void MoveTo(CuttingWindow& w, QWidget* on, QPoint p) { QTest::mouseMove(w.windowHandle(), At(w, on, p)); }
    static void Release(CuttingWindow& w, QWidget* on, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(w.windowHandle(), b, {}, At(w, on, p));
    }
    // Unlike Press, MoveTo and Release, this sends the click straight to the button, not through
    // the window.
    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    PictureFolder folder_;
    platform::testing::RecordingDialogs dialogs_;
    // Declared after dialogs_ because members are built in declaration order and scoped_ is built
    // from dialogs_.
    platform::ScopedDialogs scoped_{dialogs_};
    FakeEditor editor_;
};

TEST_F(CuttingWindowTest, OpensFixedWithTheControlsAtTheirPlaces)
{
    CuttingWindow& w = Open(folder_.Write(u"photo.png"_s, CoordinatePicture(900, 800)));
    EXPECT_EQ(w.objectName(), u"Form_NewPIC"_s);
    EXPECT_EQ(w.windowTitle(), u"图片处理"_s);
    EXPECT_EQ(w.size(), QSize(1010, 704));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(w.isModal());
    EXPECT_TRUE(w.readout()->text().isEmpty()) << "no lone \"-\" under 固定选择";

    struct Place {
        const char* name;
        QWidget* control;
        QRect rect;
        QString caption;  // empty: not checked
    };
    // Geometries are relative to each control's parent. The two MTAT radio buttons sit inside
    // GroupBox1, hence their small offsets.
    const Place places[] = {
        {"Picture2", w.viewport(), {3, 3, 753, 697}, {}},
        {"hVS", w.verticalScroll(), {735, 0, 17, 681}, {}},
        {"hHs", w.horizontalScroll(), {0, 679, 737, 17}, {}},
        {"OP(0)", w.targetButton(0), {760, 8, 137, 17}, u"操作大图"_s},
        {"PicTmp(0)", w.preview(0), {760, 32, 242, 242}, {}},
        {"OP(1)", w.targetButton(1), {760, 288, 97, 17}, u"操作中图"_s},
        {"OP(2)", w.targetButton(2), {904, 288, 97, 17}, u"操作小图"_s},
        {"PicTmp(1)", w.preview(1), {760, 312, 98, 122}, {}},
        {"PicTmp(2)", w.preview(2), {904, 312, 62, 62}, {}},
        {"Label1", w.zoomCaption(), {760, 448, 48, 12}, u"显示倍数"_s},
        {"txBS", w.zoomBox(), {824, 440, 49, 25}, {}},
        {"CmdPicBS", w.zoomButton(), {880, 440, 57, 25}, u"显示"_s},
        {"SBBS", w.zoomSlider(), {760, 472, 241, 17}, {}},
        {"GroupBox1", w.modeGroup(), {760, 496, 249, 33}, {}},
        {"MTAT(0)", w.modeButton(0), {8, 8, 73, 17}, u"手动选择"_s},
        {"MTAT(1)", w.modeButton(1), {104, 8, 73, 17}, u"固定选择"_s},
        {"Label2", w.readout(), {776, 552, 217, 17}, QString()},
        {"cmdCutPic", w.cutButton(), {768, 576, 137, 33}, u"截取图片"_s},
        {"cmdOK", w.okButton(), {768, 648, 137, 33}, u"确定"_s},
        {"Command1", w.cancelButton(), {920, 648, 81, 33}, u"取消"_s},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->objectName(), QString::fromLatin1(p.name));
        EXPECT_EQ(p.control->geometry(), p.rect);
        // An empty caption skips only the text check. Name and geometry are checked for every row.
        if (p.caption.isEmpty()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(p.control)) {
            EXPECT_EQ(b->text(), p.caption);
        } else if (auto* l = qobject_cast<QLabel*>(p.control)) {
            EXPECT_EQ(l->text(), p.caption);
        }
    }

    // The state of every opening.
    EXPECT_TRUE(w.targetButton(0)->isChecked());
    EXPECT_TRUE(w.modeButton(1)->isChecked());
    EXPECT_EQ(w.zoomSlider()->minimum(), 1);
    EXPECT_EQ(w.zoomSlider()->maximum(), 10000);
    EXPECT_EQ(w.zoomSlider()->value(), 1000);
    EXPECT_EQ(w.zoomBox()->text(), u"1"_s);
    EXPECT_TRUE(w.fixedFrame(0)->isVisible());
    EXPECT_EQ(w.fixedFrame(0)->geometry(), QRect(0, 0, 242, 242));
    EXPECT_FALSE(w.fixedFrame(1)->isVisible());
    EXPECT_FALSE(w.fixedFrame(2)->isVisible());
    EXPECT_FALSE(w.manualRectangle()->isVisible());
    EXPECT_EQ(w.manualRectangle()->geometry(), QRect(0, 264, 8, 8));
    EXPECT_FALSE(w.pictureNotice()->isVisible());

    // The picture at zoom 1: 900 x 800 px, both bars on.
    EXPECT_EQ(w.canvas()->geometry(), QRect(0, 0, 900, 800));
    EXPECT_TRUE(w.horizontalScroll()->isEnabled());
    // Bar ranges are in twips, 15 per pixel, with 300 added: (900 − 753) × 15 + 300 = 2505.
    EXPECT_EQ(w.horizontalScroll()->maximum(), 900 * 15 - 753 * 15 + 300);
    EXPECT_TRUE(w.verticalScroll()->isEnabled());
    // The same for the height: (800 − 697) × 15 + 300 = 1845.
    EXPECT_EQ(w.verticalScroll()->maximum(), 800 * 15 - 697 * 15 + 300);
}

TEST_F(CuttingWindowTest, WhatTheUserSeesOnScreen)
{
    // A picture with a face-like shape, so that the view can also be judged by eye.
    QImage photo(1200, 900, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 900);
        sky.setColorAt(0, QColor(90, 140, 200));
        sky.setColorAt(1, QColor(230, 210, 170));
        p.fillRect(photo.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(240, 200, 160));
        p.drawEllipse(QPoint(420, 380), 170, 220);
        p.setBrush(QColor(40, 30, 30));
        p.drawEllipse(QPoint(360, 340), 18, 12);
        p.drawEllipse(QPoint(480, 340), 18, 12);
    }
    CuttingWindow& w = Open(folder_.Write(u"face.jpg"_s, photo));
    // The first cut fills L from its frame. M is then chosen as the target, placed with a click on
    // the canvas, and cut.
    Click(w.cutButton());
    Click(w.targetButton(1));
    Press(w, w.canvas(), {300, 150});
    Release(w, w.canvas(), {300, 150});
    Click(w.cutButton());

    const QImage shot = w.grab().toImage();
    // When KAO_CUTTER_SCREENSHOT names a file, the grab is saved there for checking by eye.
    if (const QString out = qEnvironmentVariable("KAO_CUTTER_SCREENSHOT"); !out.isEmpty()) shot.save(out);
    // The picture starts one pixel right of and below the canvas's corner; the M frame shows
    // where the pointer put it.
    const QPoint canvas = w.viewport()->pos();
    // The viewport's own top-left pixel shows the canvas colour, not the picture.
    EXPECT_EQ(QColor(shot.pixel(canvas)), kCanvasColour);
    const QImage whole = w.model().CanvasImage();
    EXPECT_EQ(QColor(shot.pixel(canvas + QPoint(1, 1))), QColor(whole.pixel(1, 1)));
    // The M frame's corner sits at the clicked canvas point, so that pixel is its black border and
    // the next one inward is picture again.
    EXPECT_EQ(QColor(shot.pixel(canvas + QPoint(300, 150))), QColor(Qt::black)) << "frame border";
    EXPECT_EQ(QColor(shot.pixel(canvas + QPoint(301, 151))), QColor(whole.pixel(301, 151)));
    // The L preview shows picture pixel (0, 0) inside its one-pixel border.
    EXPECT_EQ(QColor(shot.pixel(w.preview(0)->pos() + QPoint(1, 1))), QColor(w.model().preview(0).pixel(0, 0)));
    // Because of the one-pixel border, widget pixel (48, 60) shows preview pixel (47, 59).
    EXPECT_EQ(QColor(shot.pixel(w.preview(1)->pos() + QPoint(48, 60))), QColor(w.model().preview(1).pixel(47, 59)));
}

TEST_F(CuttingWindowTest, OpeningAgainBringsTheSameWindowBackAtZoomOne)
{
    CuttingWindow& w = Open(folder_.Write(u"a.png"_s, CoordinatePicture(900, 800)));
    // The slider counts thousandths of the zoom, so 2000 means zoom 2.
    w.zoomSlider()->setValue(2000);
    Click(w.targetButton(1));
    Press(w, w.canvas(), {40, 30});
    Release(w, w.canvas(), {40, 30});
    ASSERT_EQ(w.fixedFrame(1)->pos(), QPoint(40, 30));

    // A second Open hands back the same window. The model's zoom drops to 1 and frame M returns to
    // the origin, while the slider and the box keep 2000 and "2".
    CuttingWindow& again = Open(folder_.Write(u"b.png"_s, CoordinatePicture(300, 200)));
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(w.model().zoomX(), 1.0f);
    EXPECT_EQ(w.canvas()->size(), QSize(300, 200));
    EXPECT_EQ(w.fixedFrame(1)->pos(), QPoint(0, 0));
    // The controls stay as the user left them.
    EXPECT_TRUE(w.targetButton(1)->isChecked());
    EXPECT_EQ(w.zoomSlider()->value(), 2000);
    EXPECT_EQ(w.zoomBox()->text(), u"2"_s);
}

TEST_F(CuttingWindowTest, AFileThatCannotBeDecodedLeavesTheWindowWithoutAPicture)
{
    // Decoding fails with the tag "invalid-picture", yet the window still opens and is shown. It
    // has an empty canvas, disabled scroll bars and a notice.
    const Status s = OpenCuttingWindow(folder_.WriteJunk(u"broken.jpg"_s), editor_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().tag, "invalid-picture");
    CuttingWindow* w = OpenedCuttingWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->pictureNotice()->isVisible());
    EXPECT_TRUE(w->pictureNotice()->text().startsWith(u"无效图片"_s));
    EXPECT_TRUE(w->canvas()->size().isEmpty());
    EXPECT_FALSE(w->horizontalScroll()->isEnabled());

    // The next good picture hides the notice again.
    Open(folder_.Write(u"good.png"_s, CoordinatePicture(100, 100)));
    EXPECT_FALSE(w->pictureNotice()->isVisible());
}

TEST_F(CuttingWindowTest, TheSliderAndTheBoxSetTheZoom)
{
    CuttingWindow& w = Open(folder_.Write(u"small.png"_s, CoordinatePicture(300, 200)));
    struct Step {
        const char* name;
        // A zero here selects the box-and-button path. The typed value then goes in through "显示".
        int slider;        // 0: type into the box and press "显示" instead
        QString typed;
        QString box;       // the box afterwards
        float zoom;
        int sliderAfter;
    };
    const Step steps[] = {
        {"slider at 1", 1, {}, u"0.001"_s, 0.001f, 1},
        {"slider at 10000", 10000, {}, u"10"_s, 10.0f, 10000},
        {"typed 2.5: the slider stays", 0, u"2.5"_s, u"2.5"_s, 2.5f, 10000},
        {"typed text without a number: refused", 0, u"abc"_s, u"2.5"_s, 2.5f, 10000},
        {"typed 0: refused", 0, u"0"_s, u"2.5"_s, 2.5f, 10000},
        {"typed a negative zoom: refused", 0, u"-3"_s, u"2.5"_s, 2.5f, 10000},
        {"slider at 1500", 1500, {}, u"1.5"_s, 1.5f, 1500},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Each step builds on the zoom the step before left behind. The refused entries therefore
        // expect the box to come back as "2.5".
        if (s.slider) {
            w.zoomSlider()->setValue(s.slider);
        } else {
            w.zoomBox()->setText(s.typed);
            Click(w.zoomButton());
        }
        EXPECT_EQ(w.zoomBox()->text(), s.box);
        EXPECT_EQ(w.model().zoomX(), s.zoom);
        EXPECT_EQ(w.zoomSlider()->value(), s.sliderAfter);
        // The canvas widget is sized from the model after every change, whichever control set the
        // zoom.
        EXPECT_EQ(w.canvas()->size(), w.model().canvasSize());
    }

    // A zoom the canvas cap cannot hold comes back lowered, on the slider and in the box.
    Open(folder_.Write(u"wide.png"_s, CoordinatePicture(4000, 100)));
    w.zoomSlider()->setValue(10000);
    EXPECT_EQ(w.model().zoomX(), 8.191f);
    EXPECT_EQ(w.zoomBox()->text(), u"8.191"_s);
    EXPECT_EQ(w.zoomSlider()->value(), 8191);
    EXPECT_EQ(w.canvas()->size(), QSize(32764, 819));
}

TEST_F(CuttingWindowTest, ScrollBarsMoveTheCanvasInTwips)
{
    CuttingWindow& w = Open(folder_.Write(u"wide.png"_s, CoordinatePicture(900, 800)));
    // 1500 twips / 15 = 100 px to the left.
    w.horizontalScroll()->setValue(1500);
    // 157 twips is 10.47 px, which shows as a shift of 10 px.
    w.verticalScroll()->setValue(157);
    EXPECT_EQ(w.canvas()->pos(), QPoint(-100, -10));

    // A picture that fits leaves both bars off; the canvas is back at the corner.
    Open(folder_.Write(u"small.png"_s, CoordinatePicture(300, 200)));
    EXPECT_FALSE(w.horizontalScroll()->isEnabled());
    EXPECT_FALSE(w.verticalScroll()->isEnabled());
    EXPECT_EQ(w.canvas()->pos(), QPoint(0, 0));
}

TEST_F(CuttingWindowTest, DraggingARectangleAndCuttingIt)
{
    CuttingWindow& w = Open(folder_.Write(u"p.png"_s, CoordinatePicture(600, 500)));
    // Switching to 手动选择 hides fixed frame L.
    Click(w.modeButton(0));
    EXPECT_FALSE(w.fixedFrame(0)->isVisible());

    Press(w, w.canvas(), {100, 50});
    // A press alone shows no rectangle. It appears only once the pointer moves.
    EXPECT_FALSE(w.manualRectangle()->isVisible());
    MoveTo(w, w.canvas(), {160, 80});
    MoveTo(w, w.canvas(), {200, 110});
    EXPECT_TRUE(w.manualRectangle()->isVisible());
    // Anchor (100, 50) and pointer (200, 110) give a rectangle that stops one pixel short of the
    // pointer: 99 × 59.
    EXPECT_EQ(w.manualRectangle()->geometry(), QRect(100, 50, 99, 59));
    // The readout gives the anchor and the pointer in twips: 100 × 15 : 50 × 15 and 200 × 15 : 110
    // × 15.
    EXPECT_EQ(w.readout()->text(), u"1500:750 3000:1650    ◆ 1:1.82"_s);
    // A move up and left of the anchor, and a release there, leave the last rectangle as it was.
    MoveTo(w, w.canvas(), {20, 10});  // back across the anchor
    Release(w, w.canvas(), {20, 10});
    EXPECT_EQ(w.manualRectangle()->geometry(), QRect(100, 50, 99, 59));

    Click(w.cutButton());
    // At zoom 1 the cut source in picture pixels equals the on-screen rectangle, and the preview
    // starts at picture pixel (100, 50).
    EXPECT_EQ(w.model().lastCutSource(), QRect(100, 50, 99, 59));
    EXPECT_EQ(w.model().preview(0).pixel(0, 0), CoordinateColour(100, 50));

    // A click on the rectangle itself hides it.
    Press(w, w.manualRectangle(), {50, 30});
    Release(w, w.manualRectangle(), {50, 30});
    EXPECT_FALSE(w.manualRectangle()->isVisible());
    EXPECT_EQ(w.manualRectangle()->geometry(), QRect(100, 50, 99, 59));
}

TEST_F(CuttingWindowTest, TheFixedFrameJumpsToThePointerAndFollowsIt)
{
    CuttingWindow& w = Open(folder_.Write(u"p.png"_s, CoordinatePicture(600, 500)));
    // With the frame at the origin, pressing at (10, 12) inside it moves its corner to the
    // pointer.
    Press(w, w.fixedFrame(0), {10, 12});
    EXPECT_EQ(w.fixedFrame(0)->pos(), QPoint(10, 12));
    // At() maps from the frame's current place (10, 12), so the pointer is at canvas (30, 17), and
    // the corner follows there.
    MoveTo(w, w.fixedFrame(0), {20, 5});
    EXPECT_EQ(w.fixedFrame(0)->pos(), QPoint(30, 17));
    // From (30, 17), an offset of (−8, −4) puts the pointer at (22, 13).
    MoveTo(w, w.fixedFrame(0), {-8, -4});
    EXPECT_EQ(w.fixedFrame(0)->pos(), QPoint(22, 13));
    Release(w, w.fixedFrame(0), {0, 0});

    // Any button on the canvas puts the frame's corner there.
    Press(w, w.canvas(), {400, 300}, Qt::RightButton);
    Release(w, w.canvas(), {400, 300}, Qt::RightButton);
    EXPECT_EQ(w.fixedFrame(0)->pos(), QPoint(400, 300));
    Click(w.cutButton());
    EXPECT_EQ(w.model().lastCutSource(), QRect(400, 300, 242, 242));
    EXPECT_EQ(w.model().preview(0).pixel(0, 0), CoordinateColour(400, 300));
    // Preview pixel (239, 239) reads picture pixel (639, 539), outside the 600 × 500 picture, so
    // it is filled with the palette's Base colour.
    EXPECT_EQ(QColor(w.model().preview(0).pixel(239, 239)), QColor(w.palette().color(QPalette::Base)))
        << "below the picture's last row";
}

TEST_F(CuttingWindowTest, OkHandsThePreviewsToTheEditorAndLeavesTheServiceToIt)
{
    // The editor's own start of imaging is taken before the window opens. It must outlive the
    // window and is stopped by hand at the end, so that teardown's ImagingStarted check passes.
    const Result<ImagingToken> editorStart = StartImaging();
    ASSERT_TRUE(editorStart.ok());
    CuttingWindow& w = Open(folder_.Write(u"p.png"_s, CoordinatePicture(400, 400)));
    // S is the target, so the cut fills preview 2.
    Click(w.targetButton(2));
    Click(w.cutButton());
    const QImage s = w.model().preview(2);
    Click(w.okButton());
    DeleteClosed();

    EXPECT_EQ(OpenedCuttingWindow(), nullptr);
    // The fake editor counts three calls for one 确定.
    EXPECT_EQ(editor_.calls, 3);
    // FirstDifference returns an empty string for equal pictures. S is 60 × 60 at the origin of a
    // coordinate picture, so it must equal a fresh 60 × 60 one.
    EXPECT_EQ(FirstDifference(editor_.pictures.display(2), CoordinatePicture(60, 60)), "");
    EXPECT_EQ(FirstDifference(editor_.pictures.display(2), s), "");
    EXPECT_TRUE(ImagingStarted()) << "the editor's start holds";
    StopImaging(*editorStart);
}

TEST_F(CuttingWindowTest, CancelEscapeAndTheTitleBarHandNothingOver)
{
    enum class Way { Cancel, Escape, TitleBar };
    // Each pass opens a fresh window, because the pass before closed and deleted it. editor_.calls
    // adds up across passes and must stay 0.
    for (const Way way : {Way::Cancel, Way::Escape, Way::TitleBar}) {
        SCOPED_TRACE(way == Way::Cancel ? "取消" : way == Way::Escape ? "Esc in the zoom box" : "title bar");
        CuttingWindow& w = Open(folder_.Write(u"p.png"_s, CoordinatePicture(400, 400)));
        Click(w.cutButton());
        if (way == Way::Cancel) {
            Click(w.cancelButton());
        } else if (way == Way::Escape) {
            // The key only reaches the zoom box once the window is active and the box has focus.
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            w.zoomBox()->setFocus();
            QTest::keyClick(w.zoomBox(), Qt::Key_Escape);
        } else {
            w.close();
        }
        DeleteClosed();
        EXPECT_EQ(OpenedCuttingWindow(), nullptr);
        EXPECT_FALSE(ImagingStarted());
        EXPECT_EQ(editor_.calls, 0);
    }
}

TEST_F(CuttingWindowTest, OkThatCannotWriteTheSlotFilesSaysSoAndStaysOpen)
{
    CuttingWindow& w = Open(folder_.Write(u"p.png"_s, CoordinatePicture(400, 400)));
    // A directory named TmpS.Tmp in the picture folder takes the name a slot file needs, so
    // writing it fails.
    ASSERT_TRUE(QDir(folder_.path()).mkdir(u"TmpS.Tmp"_s));
    Click(w.okButton());
    DeleteClosed();
    // After a failed 确定 the window survives even a run of deferred deletes.
    ASSERT_EQ(OpenedCuttingWindow(), &w);
    EXPECT_EQ(editor_.calls, 0);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].message.icon, platform::MessageIcon::Error);
    // The error dialog has an empty title and names the file in its text.
    EXPECT_EQ(dialogs_.shown[0].message.title, QString());
    EXPECT_TRUE(dialogs_.shown[0].message.text.contains(u"TmpS.Tmp"_s));
}

TEST_F(CuttingWindowTest, TheWindowGoesWhenItsEditorGoes)
{
    // The editor is created on the heap so it can be destroyed while the window is open. Once
    // deferred deletes have run, the window is gone too.
    auto* editor = new FakeEditor;
    ASSERT_TRUE(OpenCuttingWindow(folder_.Write(u"p.png"_s, CoordinatePicture(100, 100)), *editor).ok());
    delete editor;
    DeleteClosed();
    EXPECT_EQ(OpenedCuttingWindow(), nullptr);
}

}  // namespace
}  // namespace kao::cutter

namespace kao::cutter {
namespace {

// A picture opened in the window gets its three frames proposed off the window's thread: around
// the face, or the rule frames with a note.
class ProposedFramesTest : public CuttingWindowTest {
protected:
    // Only setup differs. Teardown, inherited, still switches proposal on and closes the window.
    void SetUp() override { ProposeFramesOnLoad(true); }

    // An 1800 × 1200 flat picture, with a portrait optionally scaled into a 720 × 720 square at
    // (600, 100). The portrait's path comes from the KAO_BENCH_PORTRAITS macro.
    static QImage Artwork(bool withFace)
    {
        QImage canvas(1800, 1200, QImage::Format_RGB32);
        canvas.fill(QColor(90, 120, 160));
        if (withFace) {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(600, 100, 720, 720), QImage(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png")));
        }
        return canvas;
    }
    // Must be called right after opening, while the proposal is still running.
    // QTRY_VERIFY_WITH_TIMEOUT keeps processing events for up to 60 s until it ends.
    static void WaitForProposal(CuttingWindow& w)
    {
        EXPECT_TRUE(w.proposing()) << "the face is looked for off the window's thread";
        EXPECT_TRUE(w.frameNotice()->isVisibleTo(&w));
        QTRY_VERIFY_WITH_TIMEOUT(!w.proposing(), 60000);
        EXPECT_TRUE(w.model().framesProposed());
    }
};

TEST_F(ProposedFramesTest, OneCutFillsAllThreePreviewsFromTheFramesAroundTheFace)
{
    CuttingWindow& w = Open(folder_.Write(u"art.jpg"_s, Artwork(true)));
    WaitForProposal(w);
    ASSERT_TRUE(w.model().proposedFrames().face.has_value());
    // The face pasted at (600, 100), its portrait three times larger: brows to chin 87..157 there.
    EXPECT_TRUE(QRect(600 + 87 * 3, 100 + 66 * 3, 70 * 3, 70 * 3).contains(w.model().proposedFrames().face->center()));
    EXPECT_TRUE(w.frameNotice()->text().isEmpty()) << w.frameNotice()->text().toStdString();
    // Every proposed frame lies inside the 1800 × 1200 picture.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(QRect(0, 0, 1800, 1200).contains(w.model().pictureFrame(k))) << k;

    // A single cut fills all three previews at their slot sizes, with picture at their centres
    // rather than blank.
    Click(w.cutButton());
    const QColor blank = w.palette().color(QPalette::Base);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(w.model().preview(k).size(), editor::SlotSize(k));
        EXPECT_NE(QColor(w.model().preview(k).pixel(editor::SlotSize(k).width() / 2, editor::SlotSize(k).height() / 2)), blank) << k;
    }

    // Moving L by hand moves M and S with it; once S is set by hand it stays where it was put.
    // At a zoom where the whole picture shows, the frames keep their place in the picture.
    const QRect proposedL = w.model().pictureFrame(0);
    // At 0.35 the picture is 630 × 420, inside the 753 × 697 viewport. The frames' picture
    // coordinates must not change.
    w.zoomBox()->setText(u"0.35"_s);
    Click(w.zoomButton());
    EXPECT_EQ(w.model().pictureFrame(0), proposedL);
    const QRect m = w.model().pictureFrame(1), s = w.model().pictureFrame(2);
    // A drag of 20 px to the left in L's own coordinates. M and S then shift by the same negative
    // dx in picture pixels.
    Press(w, w.fixedFrame(0), {0, 0});
    MoveTo(w, w.fixedFrame(0), {-20, 0});
    Release(w, w.fixedFrame(0), {0, 0});
    const int dx = w.model().pictureFrame(1).x() - m.x();
    EXPECT_LT(dx, 0);
    EXPECT_EQ(w.model().pictureFrame(2).x() - s.x(), dx);
    // click() selects S as the target. A press and release on frame S then marks S as set by hand.
    w.targetButton(2)->click();
    Press(w, w.fixedFrame(2), {0, 0});
    Release(w, w.fixedFrame(2), {0, 0});
    EXPECT_TRUE(w.model().frameSetByHand(2));
    const QRect setS = w.model().pictureFrame(2);
    w.targetButton(0)->click();
    Press(w, w.fixedFrame(0), {0, 0});
    // L is moved again, 15 px to the right. S stays where it was put, while M moves on, so its
    // offset from the proposal no longer equals dx.
    MoveTo(w, w.fixedFrame(0), {15, 0});
    Release(w, w.fixedFrame(0), {0, 0});
    EXPECT_EQ(w.model().pictureFrame(2), setS);
    EXPECT_NE(w.model().pictureFrame(1).x() - m.x(), dx);

    // The handle at L's corner sizes it, its aspect kept, M following.
    const QRect before = w.model().pictureFrame(0);
    const QRect handle = w.fixedFrame(0)->rect();
    // The press lands 2 px inside L's bottom-right corner, on the sizing handle. The drag pulls 38
    // px inward on both axes.
    Press(w, w.fixedFrame(0), handle.bottomRight() - QPoint(2, 2));
    MoveTo(w, w.fixedFrame(0), handle.bottomRight() - QPoint(40, 40));
    Release(w, w.fixedFrame(0), handle.bottomRight() - QPoint(40, 40));
    EXPECT_LT(w.model().pictureFrame(0).width(), before.width());
    // L stays square while it shrinks.
    EXPECT_EQ(w.model().pictureFrame(0).width(), w.model().pictureFrame(0).height());
}

TEST_F(ProposedFramesTest, NoFaceGivesTheRuleFrameAndSaysSoInTheScriptShown)
{
    CuttingWindow& w = Open(folder_.Write(u"plain.png"_s, Artwork(false)));
    WaitForProposal(w);
    EXPECT_FALSE(w.model().proposedFrames().face.has_value());
    EXPECT_EQ(w.frameNotice()->text(), u"没有找到脸，请手动放置方框"_s);
    const QRect l = w.model().pictureFrame(0);
    // With no face, L is centred across the width to within 1 px of 900, half of 1800.
    EXPECT_LE(std::abs(l.center().x() - 900), 1);
    // The gap above L is no larger than the gap below it.
    EXPECT_LE(l.top(), 1200 - l.bottom());
}

TEST_F(ProposedFramesTest, APictureFromMemoryGetsItsFramesProposedToo)
{
    CuttingWindow& w = Open(folder_.Write(u"first.png"_s, Artwork(false)));
    // The picture loaded from memory replaces the file's. The proposal that ends must be of this
    // one, which has the face.
    ASSERT_TRUE(w.LoadPicture(Artwork(true)).ok());
    WaitForProposal(w);
    EXPECT_TRUE(w.model().proposedFrames().face.has_value()) << "the proposal of the picture shown, not of the file before";
    // A zoom step shows the same picture again and keeps its frames.
    const QRect l = w.model().pictureFrame(0);
    w.zoomBox()->setText(u"0.5"_s);
    Click(w.zoomButton());
    // A zoom step starts no new proposal.
    EXPECT_FALSE(w.proposing());
    EXPECT_EQ(w.model().pictureFrame(0), l);
    // At zoom 0.5 the on-screen frame is half of L's width in picture pixels, to within 1 px.
    EXPECT_NEAR(w.fixedFrame(0)->width(), l.width() / 2.0, 1);
}

}  // namespace
}  // namespace kao::cutter
