#pragma once
// The picture cutting window without its widgets: the loaded picture shown on a canvas at a zoom,
// the manual rectangle and the fixed frames in twips, the readout, the cut into the three
// previews and the hand-over of the previews to the editor's slots through the slot files.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "common/result.h"
#include "cutter/imaging.h"
#include "editor/slot_pictures.h"
#include "editor/slot_target.h"
#include "framing/frame_rule.h"

namespace kao::cutter {

// Window geometry is held in twips and turned into pixels by this constant alone.
inline constexpr int kTwipsPerPixel = 15;
// The viewport the canvas scrolls in: 753 x 697 pixels.
inline constexpr int kViewportWidthTwips = 753 * kTwipsPerPixel;
inline constexpr int kViewportHeightTwips = 697 * kTwipsPerPixel;
// The scroll bars reach this far past the canvas's far edge.
inline constexpr int kScrollSlackTwips = 300;

// The largest canvas side in pixels. The canvas is drawn only where it shows, so its size costs
// no memory; the cap keeps its geometry inside what widgets, the painter's coordinates and the
// scroll bars' twips hold. A zoom that would pass it is lowered to the largest slider step that
// fits (a 10 x zoom up to pictures of 3276 pixels a side).
inline constexpr int kMaxCanvasSide = 32767;

// The zoom slider: position / 1000, so 0.001 to 10, starting at 1.
inline constexpr int kZoomSliderMinimum = 1;
inline constexpr int kZoomSliderMaximum = 10000;
inline constexpr int kZoomSliderStart = 1000;

inline constexpr QColor kViewportColour{41, 41, 41};
inline constexpr QColor kCanvasColour{35, 50, 67};

// Where the picture's top-left corner lands on the canvas.
inline constexpr float kCanvasPictureOffset = 1.0f;

// What the readout and the cut know of each portrait size (index 0, 1, 2: L, M, S).
struct PortraitCut {
    const char16_t* caption;      // of the target's radio button
    QSize frameTwips;             // the fixed frame, 2 px larger than the preview but for M's width
    const char16_t* exactPrefix;  // readout when the pointer's ratio is exactly the portrait's
    const char16_t* otherPrefix;
    float exactRatio;
};
const PortraitCut& CutFor(int target);

enum class SelectionMode { Manual, Fixed };

struct TwipsRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct ScrollRange {
    int maximum = 0;  // twips; may be negative while the canvas fits
    bool enabled = false;
    bool operator==(const ScrollRange&) const = default;
};

int TwipsToPixels(double twips);

// The leading number of a text, blanks ignored, 0 when it has none ("2.5x" gives 2.5) or when
// it lies beyond double's range.
double LeadingNumber(const QString& text);
// The zoom the slider stands for, as the zoom box shows it ("0.001", "1", "10").
QString SliderZoomText(int position);
// The zoom a text asks for; none when it is not a positive number.
std::optional<float> ZoomFromText(const QString& text);
// The slider position nearest a zoom.
int SliderPositionForZoom(float zoom);
// The shortest decimal text that reads back as the same single-precision value.
QString SingleText(float value);
// A ratio with two decimals and no leading zero below 1 (".80", "1.25").
QString RatioText(float ratio);
// "left:top X:Y" and, unless Y is 0, the target's ratio prefix and X / Y.
QString Readout(int target, const TwipsRect& rect, float x, float y);

class CutterModel {
public:
    // previewBackground: what a cleared preview shows (the system's window colour).
    explicit CutterModel(QColor previewBackground);

    // Loads the file and shows it at the zoom: the canvas at zoom x the picture's size, the
    // canvas and the frames back at (0, 0). A zoom
    // that is not positive is refused and nothing changes; a zoom too large for the canvas cap is
    // lowered (zoomX() tells). A file that cannot be decoded leaves no picture.
    Status LoadPicToPicbox(const QString& nPicFile, float zoomX);
    // Shows a picture from memory (the clipboard) at the zoom, as LoadPicToPicbox shows a file;
    // zoom changes show it again from memory.
    Status LoadPicture(const QImage& picture, float zoomX);
    // Lets go of the picture.
    void Release();
    // The picture as loaded (in sRGB), for proposing its frames off the window's thread.
    QImage loadedImage() const { return picture_ ? picture_->image() : QImage(); }

    // Frames proposed for the picture (around its face, or the rule frames): from then on the
    // three frames are held in picture pixels, each can be moved and sized, and moving or sizing
    // L moves M and S along unless they were set by hand. Before that (no picture, or the
    // proposal still on its way) the frames are the fixed frames of their described sizes.
    void ProposeFrames(const framing::Frames& frames);
    bool framesProposed() const { return proposed_; }
    const framing::Frames& proposedFrames() const { return proposal_; }
    // A frame in picture pixels, and whether the user set it.
    QRect pictureFrame(int k) const { return pictureFrames_[k]; }
    bool frameSetByHand(int k) const { return byHand_[k]; }
    // Sizes a proposed frame from its top-left corner to a width in twips, its aspect kept.
    void FrameResize(int k, float widthTwips);
    // What the user should know of the frames: no face found, a cut past the picture's edge.
    QStringList frameNotes() const;

    bool hasPicture() const { return picture_.has_value(); }
    QSize pictureSize() const { return pictureSize_; }
    float zoomX() const { return zoomX_; }
    const QString& picFile() const { return nPicFile_; }

    QSizeF canvasTwips() const { return canvasTwips_; }
    // The canvas in pixels: the picture scaled by the zoom, drawn from canvas pixel (1, 1) over
    // the canvas colour.
    QSize canvasSize() const { return canvasSize_; }
    // Draws the part of the canvas inside the area (canvas pixels) with a painter on the canvas.
    void DrawCanvas(QPainter& painter, const QRect& area) const;
    // The whole canvas as an image.
    QImage CanvasImage() const;
    // The canvas's top-left corner in the viewport, and the scroll bars that move it.
    QPointF canvasPosition() const { return canvasPosition_; }
    ScrollRange horizontalScroll() const;
    ScrollRange verticalScroll() const;
    void ScrollHorizontal(int position) { canvasPosition_.setX(-position); }
    void ScrollVertical(int position) { canvasPosition_.setY(-position); }

    int target() const { return target_; }
    void SelectTarget(int target);
    SelectionMode mode() const { return mode_; }
    void SelectMode(SelectionMode mode);

    const TwipsRect& manualRect() const { return manual_; }
    bool manualVisible() const { return manualVisible_; }
    QPointF framePosition(int k) const { return frames_[k]; }
    bool frameVisible(int k) const { return frameVisible_[k]; }
    TwipsRect frameRect(int k) const;

    // Mouse events, positions in twips: on the canvas, on the manual rectangle, on a frame
    // (relative to the frame). leftAlone: the left button is held and no other.
    void CanvasMouseDown(float x, float y);
    void CanvasMouseMove(float x, float y, bool leftAlone);
    void RectangleClicked();
    void FrameMouseDown(int k, float x, float y, bool left);
    void FrameMouseMove(int k, float x, float y, bool leftAlone);

    const QString& readout() const { return readout_; }

    // Draws the marked part of the picture, scaled, into the target's preview; in fixed
    // selection with frames proposed, all three frames into all three previews at once.
    void Cut();
    // Where the last cut took its pixels from and drew them to.
    QRect lastCutSource() const { return lastSource_; }
    QRect lastCutDestination() const { return lastDestination_; }
    const QImage& preview(int k) const { return previews_[k]; }

    // Writes the previews as upright slot files and puts each file's picture into the slot of
    // the same index. Nothing reaches the slots unless all three files were written and read.
    Status Confirm(editor::SlotTarget& editorSlots) const;

private:
    QSizeF CanvasTwipsAt(float zoom) const;
    // A picture frame and its place on the canvas in twips, at the zoom.
    QPointF TwipsOfPicturePoint(QPoint p) const;
    QPoint PicturePointOfTwips(QPointF twips) const;
    void MoveFrameTo(int k, QPointF twips);
    void FollowL();
    float FittingZoom(float zoom) const;
    Result<ImagingPicture> LoadOrReuse(const QString& nPicFile);

    QColor previewBackground_;
    std::optional<ImagingPicture> picture_;
    QString loadedPath_;  // with the file's size and time, to tell when it must be read again
    qint64 loadedSize_ = -1;
    qint64 loadedTime_ = 0;
    QSize pictureSize_;
    float zoomX_ = 1.0f;
    QString nPicFile_;
    QSizeF canvasTwips_;
    QSize canvasSize_;
    QPointF canvasPosition_;

    int target_ = 0;
    SelectionMode mode_ = SelectionMode::Fixed;
    TwipsRect manual_;
    bool manualVisible_ = false;
    std::array<QPointF, editor::kSlotCount> frames_{};
    std::array<bool, editor::kSlotCount> frameVisible_{true, false, false};
    QString readout_;

    bool fromMemory_ = false;
    bool proposed_ = false;
    framing::Frames proposal_;
    std::array<QRect, editor::kSlotCount> pictureFrames_{};
    std::array<bool, editor::kSlotCount> byHand_{};
    bool cutOutside_ = false;

    std::array<QImage, editor::kSlotCount> previews_;
    QRect lastSource_;
    QRect lastDestination_;
};

}  // namespace kao::cutter
