/*
 * Holds the picture-cutting window's state apart from its widgets, and turns mouse positions, zoom
 * texts and button presses into geometry and pictures. A load decodes a file or takes an image
 * from memory, lowers the zoom under the canvas cap and sizes the canvas in twips. The window then
 * reads the canvas size, scroll ranges and rectangle and frame geometry back, and places its
 * widgets from them. Proposed frames are kept in picture pixels and turned into canvas twips
 * through the zoom and the one-pixel offset, so a zoom step keeps them. A cut fills the previews,
 * and Confirm hands them to the editor's slots through the slot files.
 */
#include "cutter/cutter_model.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "common/number_reader.h"
#include "editor/slot_files.h"
#include "framing/frame_cut.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {
namespace {

// One entry per slot, indexed by target (0 L, 1 M, 2 S): caption, fixed-frame size in twips, the
// two readout prefixes and the ratio that picks the exact prefix.
constexpr PortraitCut kCuts[editor::kSlotCount] = {
    {u"操作大图", {3630, 3630}, u"    ● 1:", u"    ◆ 1:", 1.0f},
    {u"操作中图", {1440, 1830}, u"    ● 0.8:", u"    ◆ 0.8:", 0.8f},
    {u"操作小图", {930, 930}, u"    ● 1:", u"    ◆ 1:", 1.0f},
};

// Where the manual rectangle waits before the first drag: 8 x 8 px at (0, 264 px).
constexpr TwipsRect kStoredManualRect{0, 3960, 120, 120};
// A click leaves a rectangle of one pixel.
constexpr float kOnePixel = kTwipsPerPixel;

// Cut coordinates beyond this are far outside any picture we decode; keeping them here keeps
// the rectangle arithmetic inside int.
constexpr int kMaxSourceCoordinate = 1 << 29;

// Turns a canvas length in twips into source-picture pixels by undoing the twips scale and then
// the zoom. Example: 1500 twips at zoom 0.5 gives 100 / 0.5 = 200 pixels.
int SourcePixels(float twips, float zoom)
{
    // (twips / 15) / zoom, in single precision.
    const float pixels = twips / static_cast<float>(kTwipsPerPixel) / zoom;
    return std::clamp(RoundHalfEven(pixels), -kMaxSourceCoordinate, kMaxSourceCoordinate);
}

}  // namespace

// The target is used as an index with no range check, so callers pass 0 to kSlotCount - 1.
const PortraitCut& CutFor(int target)
{
    return kCuts[target];
}

// Divides by 15 and rounds. Example: 37 twips is 2.47, which gives 2 pixels.
int TwipsToPixels(double twips)
{
    return RoundHalfEven(twips / kTwipsPerPixel);
}

// A text without a number, or with one outside double's range, yields 0. Callers that need a
// positive value then reject it.
double LeadingNumber(const QString& text)
{
    const kao::LeadingNumber n = ReadLeadingNumber({QStringView(text).utf16(), static_cast<std::size_t>(text.size())});
    return n.range == kao::LeadingNumber::Range::Fits ? n.value : 0.0;
}
// Example: position 250 gives 1 - 750 / 1000 = 0.25. Position 1 gives 0.0010000000000000009 in
// double, and 15 significant digits print it as "0.001".
QString SliderZoomText(int position)
{
    // 1 - (1000 - position) / 1000, written with up to 15 significant digits.
    const double zoom = 1.0 - (1000.0 - position) / 1000.0;
    return QString::number(zoom, 'g', 15);
}

std::optional<float> ZoomFromText(const QString& text)
{
    const double value = LeadingNumber(text);
    // The negated test also turns away NaN, as well as zero, negative values and values no float
    // can hold.
    if (!(value > 0.0 && value <= std::numeric_limits<float>::max())) return std::nullopt;
    const auto zoom = static_cast<float>(value);
    if (zoom <= 0.0f) return std::nullopt;  // below single precision's smallest value
    return zoom;
}

// Example: zoom 0.25 gives 250. Zoom 0.0004 rounds to 0 and is raised to 1, and zoom 12 gives
// 12000 and is lowered to 10000.
int SliderPositionForZoom(float zoom)
{
    return std::clamp(RoundHalfEven(double(zoom) * 1000.0), kZoomSliderMinimum, kZoomSliderMaximum);
}

QString SingleText(float value)
{
    char buffer[32];
    // std::to_chars without a format gives the shortest text that reads back as the same float.
    // That text is far shorter than 32 characters, so the error code is not checked.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return QString::fromLatin1(buffer, end - buffer);
}

QString RatioText(float ratio)
{
    // Two decimals, halves away from zero; r * 100 is exact in double for any single r.
    const double cents = std::floor(std::fabs(double(ratio)) * 100.0 + 0.5);
    // A NaN ratio or one of 1e13 or more fails this test and takes the plain two-decimal format
    // instead.
    if (!(cents < 1e15)) return QString::number(double(ratio), 'f', 2);
    const auto whole = static_cast<long long>(cents / 100.0);
    const int fraction = static_cast<int>(cents - double(whole) * 100.0);
    // The sign is shown only when the rounded value is not zero, so -0.004 prints ".00" rather
    // than "-.00".
    QString text = ratio < 0 && cents > 0 ? u"-"_s : QString();
    // A whole part of zero is left out, which gives the leading-dot form.
    if (whole != 0) text += QString::number(whole);
    return text + u'.' + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

QString Readout(int target, const TwipsRect& rect, float x, float y)
{
    QString text = SingleText(rect.left) + u':' + SingleText(rect.top) + u' ' + SingleText(x) + u':' + SingleText(y);
    // A pointer on the canvas's top edge has no ratio to show.
    if (y == 0.0f) return text;
    // The ratio is computed in single precision and compared exactly. Example: x 1200 and y 1500
    // give 0.8f, which equals target 1's exactRatio, so the exact prefix is used.
    const float ratio = x / y;
    const PortraitCut& cut = CutFor(target);
    return text + QString::fromUtf16(ratio == cut.exactRatio ? cut.exactPrefix : cut.otherPrefix) + RatioText(ratio);
}

// The readout starts empty: its text means something only once a rectangle is dragged.
CutterModel::CutterModel(QColor previewBackground) : previewBackground_(previewBackground), manual_(kStoredManualRect)
{
    // Each preview starts at its slot size filled with the background, so a Confirm before any cut
    // writes plain slot pictures.
    for (int k = 0; k < editor::kSlotCount; ++k) {
        previews_[k] = QImage(editor::SlotSize(k), QImage::Format_RGB32);
        previews_[k].fill(previewBackground_);
    }
}

Result<ImagingPicture> CutterModel::LoadOrReuse(const QString& nPicFile)
{
    // Size -1 and time 0 stand for a missing file, so a file that disappears never matches a
    // recorded load.
    const QFileInfo info(TrimmedFileName(nPicFile));
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 time = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    // A picture from memory has no file to read again.
    if (fromMemory_ && picture_ && nPicFile.isEmpty()) return *picture_;
    // A zoom step shows the same file again: decode it again only when it changed on disk.
    if (picture_ && ImagingStarted() && info.absoluteFilePath() == loadedPath_ && size == loadedSize_ && time == loadedTime_)
        return *picture_;
    Result<ImagingPicture> loaded = LoadImagingPicture(nPicFile);
    // The path, size and time are recorded only after a successful decode. After a failure
    // LoadPicToPicbox clears the path, so the next load decodes again.
    if (loaded) {
        loadedPath_ = info.absoluteFilePath();
        loadedSize_ = size;
        loadedTime_ = time;
    }
    return loaded;
}

// Example: a 400-pixel-wide picture gives w = 6000 twips; at zoom 0.5 that is 3000 twips, or 200
// canvas pixels. Results beyond float's range are held at its maximum.
QSizeF CutterModel::CanvasTwipsAt(float zoom) const
{
    // W x 15 and H x 15 are whole twips; the zoom multiplies in double, the result is single.
    const qint64 w = qint64{pictureSize_.width()} * kTwipsPerPixel;
    const qint64 h = qint64{pictureSize_.height()} * kTwipsPerPixel;
    const auto single = [](double twips) { return static_cast<float>(std::min(twips, double(std::numeric_limits<float>::max()))); };
    return {single(double(zoom) * double(w)), single(double(zoom) * double(h))};
}

float CutterModel::FittingZoom(float zoom) const
{
    const auto fits = [this](float z) {
        const QSizeF t = CanvasTwipsAt(z);
        return TwipsToPixels(t.width()) <= kMaxCanvasSide && TwipsToPixels(t.height()) <= kMaxCanvasSide;
    };
    if (fits(zoom)) return zoom;
    const double limit = kMaxCanvasSide / double(std::max(pictureSize_.width(), pictureSize_.height()));
    int steps = std::max(kZoomSliderMinimum, static_cast<int>(std::floor(limit * 1000.0)));
    while (steps > kZoomSliderMinimum && !fits(static_cast<float>(steps / 1000.0))) --steps;
    return static_cast<float>(steps / 1000.0);
}

Status CutterModel::LoadPicToPicbox(const QString& nPicFile, float zoomX)
{
    // The zoom is checked before any member is touched, so a refused zoom leaves picture, canvas
    // and frames as they were.
    if (!std::isfinite(zoomX) || zoomX <= 0.0f)
        return MakeError("zoom-invalid", "显示倍数必须是大于 0 的数。");
    zoomX_ = zoomX;
    nPicFile_ = nPicFile;

    // The state before the load is kept so a zoom step on the same unchanged picture can be told
    // apart from a new picture.
    const bool samePicture = picture_.has_value();
    const QSize before = pictureSize_;
    const qint64 beforeTime = loadedTime_;
    const QString beforePath = loadedPath_;
    Result<ImagingPicture> loaded = LoadOrReuse(nPicFile);
    // Any load that names a file ends the memory mode; only a nameless reload keeps it.
    if (!fromMemory_ || !nPicFile.isEmpty()) fromMemory_ = false;
    if (loaded) {
        picture_ = std::move(loaded.value());
        pictureSize_ = QSize(static_cast<int>(picture_->width()), static_cast<int>(picture_->height()));
    } else {
        // On failure the picture, its size and its recorded path are dropped, and the error is
        // returned only after the canvas and frames below are reset.
        picture_.reset();
        pictureSize_ = QSize();
        loadedPath_.clear();
    }

    // Applied only with a picture, since FittingZoom divides by the picture's longest side.
    if (picture_) zoomX_ = FittingZoom(zoomX_);
    canvasTwips_ = picture_ ? CanvasTwipsAt(zoomX_) : QSizeF(0, 0);
    canvasSize_ = QSize(TwipsToPixels(canvasTwips_.width()), TwipsToPixels(canvasTwips_.height()));

    canvasPosition_ = QPointF(0, 0);
    frames_.fill(QPointF(0, 0));
    // Another picture: its frames are proposed afresh. A zoom step keeps them, in picture pixels.
    const bool another = !loaded || !samePicture || before != pictureSize_ || beforePath != loadedPath_ || beforeTime != loadedTime_;
    if (another) proposed_ = false;
    // Frames still proposed are placed again from their picture-pixel corners, so they keep their
    // place on the picture at the new zoom.
    if (proposed_)
        for (int k = 0; k < editor::kSlotCount; ++k) frames_[k] = TwipsOfPicturePoint(pictureFrames_[k].topLeft());
    if (!loaded) return loaded.error();
    return Ok();
}

Status CutterModel::LoadPicture(const QImage& picture, float zoomX)
{
    if (picture.isNull()) return MakeError("invalid-picture", "无效图片");
    // The picture and memory flag are set first, so the nameless reload below reuses this image
    // instead of decoding a file. Clearing proposed_ makes it a new picture for framing.
    picture_ = ImagingPicture(picture);
    pictureSize_ = picture.size();
    loadedPath_.clear();
    fromMemory_ = true;
    proposed_ = false;
    return LoadPicToPicbox(QString(), zoomX);
}

QPointF CutterModel::TwipsOfPicturePoint(QPoint p) const
{
    // The picture is drawn from canvas pixel (1, 1).
    return {(p.x() * double(zoomX_) + kCanvasPictureOffset) * kTwipsPerPixel, (p.y() * double(zoomX_) + kCanvasPictureOffset) * kTwipsPerPixel};
}

QPoint CutterModel::PicturePointOfTwips(QPointF twips) const
{
    // The inverse of TwipsOfPicturePoint: (765, 315) twips at zoom 0.5 gives back (100, 40).
    return {RoundHalfEven((twips.x() / kTwipsPerPixel - kCanvasPictureOffset) / zoomX_),
            RoundHalfEven((twips.y() / kTwipsPerPixel - kCanvasPictureOffset) / zoomX_)};
}

void CutterModel::ProposeFrames(const framing::Frames& frames)
{
    // Without a picture the proposal is ignored and the fixed frames stay.
    if (!picture_) return;
    proposal_ = frames;
    proposed_ = true;
    cutOutside_ = false;
    for (int k = 0; k < editor::kSlotCount; ++k) {
        pictureFrames_[k] = frames.frames[k];
        // A new proposal clears the by-hand marks, so M and S follow L again until the user moves
        // them.
        byHand_[k] = false;
        frames_[k] = TwipsOfPicturePoint(pictureFrames_[k].topLeft());
    }
}

void CutterModel::FollowL()
{
    for (int k = 1; k < editor::kSlotCount; ++k)
        if (!byHand_[k]) {
            // Only frames the user has not moved or sized follow L.
            pictureFrames_[k] = framing::ProposeFromL(k, pictureFrames_[0], pictureSize_);
            frames_[k] = TwipsOfPicturePoint(pictureFrames_[k].topLeft());
        }
}

void CutterModel::MoveFrameTo(int k, QPointF twips)
{
    frames_[k] = twips;
    // Before a proposal the frame is just placed at the twips position given; there are no picture
    // pixels to clamp against.
    if (!proposed_) return;
    QRect& r = pictureFrames_[k];
    r.moveTopLeft(PicturePointOfTwips(twips));
    // A frame that fits stays inside the picture; a larger one is cut with the outside shown.
    if (r.width() <= pictureSize_.width()) r.moveLeft(std::clamp(r.left(), 0, pictureSize_.width() - r.width()));
    if (r.height() <= pictureSize_.height()) r.moveTop(std::clamp(r.top(), 0, pictureSize_.height() - r.height()));
    // The position is snapped back to the corner of the clamped picture pixel, so the frame widget
    // and the cut agree.
    frames_[k] = TwipsOfPicturePoint(r.topLeft());
    // L drives the frames not set by hand; moving M or S marks it as set by hand.
    if (k == 0) FollowL();
    else byHand_[k] = true;
}

void CutterModel::FrameResize(int k, float widthTwips)
{
    if (!proposed_) return;
    QRect& r = pictureFrames_[k];
    const QSize aspect = framing::PortraitPixels(k);
    // Example: widthTwips 3000 at zoom 0.5 gives 200 / 0.5 = 400 picture pixels. Both sides are at
    // least 1, and the height follows the slot's portrait aspect.
    const int width = std::max(1, RoundHalfEven(widthTwips / kTwipsPerPixel / zoomX_));
    const int height = std::max(1, RoundHalfEven(double(width) * aspect.height() / aspect.width()));
    r.setSize(QSize(width, height));
    // Moving the frame to its own corner clamps it again at its new size and keeps the L-follows
    // and by-hand rules.
    MoveFrameTo(k, frames_[k]);
}

QStringList CutterModel::frameNotes() const
{
    QStringList notes;
    // The no-face note shows only once frames are proposed. The outside note comes from the last
    // all-frames cut.
    if (proposed_ && !proposal_.face) notes << QString::fromUtf16(framing::kNoFaceText);
    if (cutOutside_) notes << QString::fromUtf16(framing::kOutsideText);
    return notes;
}

void CutterModel::Release()
{
    // The recorded path is cleared with the picture, so a later load decodes again.
    picture_.reset();
    loadedPath_.clear();
}

void CutterModel::DrawCanvas(QPainter& painter, const QRect& area) const
{
    // Only the part of the requested area that lies on the canvas is drawn; an area wholly off the
    // canvas draws nothing.
    const QRect visible = area & QRect(QPoint(0, 0), canvasSize_);
    if (visible.isEmpty()) return;
    painter.save();
    // Drawing the whole picture clipped to the area gives the pixels a drawing of the whole
    // canvas would have there, at the cost of the area alone.
    painter.setClipRect(visible);
    painter.fillRect(visible, kCanvasColour);
    if (picture_)
        DrawingSurface(painter).DrawWhole(*picture_, kCanvasPictureOffset, kCanvasPictureOffset,
                                          zoomX_ * float(pictureSize_.width()), zoomX_ * float(pictureSize_.height()));
    painter.restore();
}

QImage CutterModel::CanvasImage() const
{
    // With no canvas (no picture) the result is a null image.
    if (canvasSize_.isEmpty()) return {};
    QImage image(canvasSize_, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawCanvas(painter, image.rect());
    return image;
}

ScrollRange CutterModel::horizontalScroll() const
{
    const double w = canvasTwips_.width();
    // kViewportWidthTwips is 753 × 15 = 11295. Example: a 12000-twip canvas gives maximum 12000 -
    // 11295 + 300 = 1005, and it is enabled because 12000 ≥ 11595. A 9000-twip canvas gives a
    // negative maximum and a disabled bar.
    return {RoundHalfEven(w - kViewportWidthTwips + kScrollSlackTwips), w >= kViewportWidthTwips + kScrollSlackTwips};
}

ScrollRange CutterModel::verticalScroll() const
{
    const double h = canvasTwips_.height();
    return {RoundHalfEven(h - kViewportHeightTwips + kScrollSlackTwips), h >= kViewportHeightTwips + kScrollSlackTwips};
}

void CutterModel::SelectTarget(int target)
{
    target_ = target;
    if (mode_ == SelectionMode::Manual) {
        // Frame visibility is left as it is; in manual mode SelectMode has already hidden every
        // frame.
        manualVisible_ = false;  // its geometry stays, and a cut still uses it
        return;
    }
    for (int k = 0; k < editor::kSlotCount; ++k) frameVisible_[k] = k == target;
}

void CutterModel::SelectMode(SelectionMode mode)
{
    mode_ = mode;
    // Fixed mode shows the target's frame alone, manual mode shows none, and either mode hides the
    // manual rectangle until the next drag.
    for (int k = 0; k < editor::kSlotCount; ++k) frameVisible_[k] = mode == SelectionMode::Fixed && k == target_;
    manualVisible_ = false;
}

TwipsRect CutterModel::frameRect(int k) const
{
    if (proposed_) {
        const QRect& r = pictureFrames_[k];
        // Example: a proposed frame 242 pixels wide at zoom 0.5 is 121 canvas pixels, or 1815
        // twips.
        return {float(frames_[k].x()), float(frames_[k].y()), float(r.width() * double(zoomX_) * kTwipsPerPixel),
                float(r.height() * double(zoomX_) * kTwipsPerPixel)};
    }
    // Before a proposal each frame keeps its slot's fixed size in twips, whatever the zoom.
    const QSize size = CutFor(k).frameTwips;
    return {float(frames_[k].x()), float(frames_[k].y()), float(size.width()), float(size.height())};
}

void CutterModel::CanvasMouseDown(float x, float y)
{
    if (mode_ == SelectionMode::Manual) {
        manualVisible_ = false;
        // A press starts a new 15-twip rectangle at the pointer. It stays hidden until a drag with
        // the left button alone shows it.
        manual_ = {x, y, kOnePixel, kOnePixel};
    } else {
        // In fixed mode a press on the canvas moves the target frame's corner to the pointer.
        MoveFrameTo(target_, QPointF(x, y));
    }
}

void CutterModel::CanvasMouseMove(float x, float y, bool leftAlone)
{
    if (mode_ != SelectionMode::Manual || !leftAlone) return;
    manualVisible_ = true;
    // The readout shows the rectangle's anchor before it grows, with the pointer as the ratio's X
    // and Y.
    readout_ = Readout(target_, manual_, x, y);
    // The rectangle grows right and down from its anchor only, one pixel short of the pointer.
    if (x - manual_.left - kOnePixel > 0) manual_.width = x - manual_.left - kOnePixel;
    if (y - manual_.top - kOnePixel > 0) manual_.height = y - manual_.top - kOnePixel;
}

void CutterModel::RectangleClicked()
{
    manualVisible_ = false;
}

void CutterModel::FrameMouseDown(int k, float x, float y, bool left)
{
    // The offset inside the frame is added to its corner, so the corner jumps to where the frame
    // was pressed; other buttons do nothing.
    if (left) MoveFrameTo(k, frames_[k] + QPointF(x, y));
}

void CutterModel::FrameMouseMove(int k, float x, float y, bool leftAlone)
{
    // Each move with the left button alone moves the corner to the pointer again, so the frame
    // follows the drag.
    if (leftAlone) MoveFrameTo(k, frames_[k] + QPointF(x, y));
}

void CutterModel::Cut()
{
    if (mode_ == SelectionMode::Fixed && proposed_ && picture_) {
        // One cut fills all three previews from their frames, scaled down with area averaging.
        cutOutside_ = false;
        for (int k = 0; k < editor::kSlotCount; ++k) {
            // The outside flag collects across all three frames, and frameNotes reports it.
            framing::Cut cut = framing::CutFrame(picture_->image(), pictureFrames_[k], editor::SlotSize(k));
            previews_[k] = std::move(cut.portrait);
            cutOutside_ = cutOutside_ || cut.outside;
        }
        // The recorded source and destination describe the target's frame only, though all three
        // previews changed.
        lastSource_ = pictureFrames_[target_];
        lastDestination_ = QRect(QPoint(0, 0), editor::SlotSize(target_));
        return;
    }
    const int k = target_;
    // Clearing first leaves the background wherever the drawn source does not reach.
    previews_[k].fill(previewBackground_);
    const TwipsRect from = mode_ == SelectionMode::Manual ? manual_ : frameRect(k);
    // Example: a manual rectangle at (1500, 3960) and 1485 twips wide, at zoom 0.5, gives a source
    // starting at (200, 528) and 198 pixels wide.
    lastSource_ = QRect(SourcePixels(from.left, zoomX_), SourcePixels(from.top, zoomX_), SourcePixels(from.width, zoomX_),
                        SourcePixels(from.height, zoomX_));
    // A manual rectangle fills the preview exactly; a frame is drawn at its own size and the
    // preview keeps what falls inside it.
    lastDestination_ = mode_ == SelectionMode::Manual
                           ? QRect(QPoint(0, 0), editor::SlotSize(k))
                           : QRect(0, 0, TwipsToPixels(from.width), TwipsToPixels(from.height));
    // Without a picture the preview is left cleared, but the source and destination are still
    // recorded.
    if (!picture_) return;
    DrawingSurface surface(previews_[k]);
    surface.DrawPart(*picture_, lastDestination_, lastSource_);
}

Status CutterModel::Confirm(editor::SlotTarget& editorSlots) const
{
    // The files are written first and then read back, so the slots get exactly what the files
    // hold.
    if (auto s = editor::WriteUprightSlotFiles(previews_); !s) return s;
    std::array<QImage, editor::kSlotCount> read;
    for (int k = 0; k < editor::kSlotCount; ++k) {
        QImageReader reader(editor::SlotFilePath(k), "bmp");
        read[k] = reader.read();
        // A picture that does not read back at its slot size stops the hand-over before any slot
        // is changed; the reader's message goes into the error.
        if (read[k].size() != editor::SlotSize(k))
            return MakeError("slot-file-unreadable",
                             (u"无法读取文件："_s + editor::SlotFilePath(k) + u"（"_s + reader.errorString() + u"）"_s).toStdString());
    }
    // All three slots are set in one call, marked as a cut change.
    editorSlots.SetSlotPictures({read[0], read[1], read[2]}, editor::ChangeKind::Cut);
    return Ok();
}

}  // namespace kao::cutter
