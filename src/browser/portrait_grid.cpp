/*
 * Lays out and paints the portrait grid, and turns pointer, key and wheel input into the grid's
 * signals. The free geometry functions give each cell, label, frame and mark rectangle in the
 * grid's described coordinates, and input positions are brought back to those coordinates by
 * unscaled before CellAt or markAt. Painting goes through prepareDrawn, which rebuilds the
 * background and mark pictures for the current device pixel ratio, and drawnCell, which resamples
 * each portrait lazily into a cache that setCells, setScript and setDisplayScale invalidate. Names
 * and frames are drawn afterwards under a painter scale, so they stay text and lines.
 */
#include "browser/portrait_grid.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "picture/artwork.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::browser {

QRect CellRect(int cell)
{
    // Cells fill row by row; for example, column 2 of row 1 gives (264, 152, 96, 120).
    const int c = cell % game::kGridColumns, r = cell / game::kGridColumns;
    return {24 + 120 * c, 8 + 144 * r, 96, 120};
}

QRect LabelRect(int cell)
{
    const int r = cell / game::kGridColumns;
    // Label tops at 2040 + 2160r twips, row 4 at 10560 (clear of the buttons below); left edges
    // 240 twips right of the cell's.
    const int top = r == 4 ? 704 : 136 + 144 * r;
    // For example, a cell in row 1 at column 0 gets a label at (40, 280); row 4 sits at 704 rather
    // than the 712 the formula would give.
    return {CellRect(cell).left() + 16, top, 104, 16};
}

QRect HighlightRect(int cell)
{
    // 1515 x 1885 twips, its corner 40 twips above and left of the cell's.
    const QRect c = CellRect(cell);
    // For example, the first cell (24, 8) gets its frame at (21, 5), 101 x 126, so the frame
    // encloses the cell with room for the selection frame inside it.
    return {c.left() - 3, c.top() - 3, 101, 126};
}

// One pixel inside each edge, so a cell of 96 x 120 gives 94 x 118 and the highlight and selection
// frames never overlap.
QRect SelectionRect(int cell) { return CellRect(cell).adjusted(1, 1, -1, -1); }

namespace {

constexpr int kMarkSide = 14;
constexpr int kMarkInset = 2;  // clear of the selection frame

struct MarkText {
    const char16_t* letter;
    const char16_t* tip;
};

// In simplified script; the traditional texts are converted from these.
constexpr MarkText kMarkTexts[kCellMarkCount] = {
    {u"压", u"压缩头像：保存时按 4×4 块重新编码，细节略有损失"},
    {u"改", u"已修改：原始头像已保留，可以恢复"},
    {u"损", u"无法读取这个头像"},
};

QString InScript(const char16_t* text, text::Script script) { return text::InScript(QString::fromUtf16(text), script); }

// The mark at `side` device pixels: its letter drawn at that size, not a picture of it scaled.
QImage MarkPicture(CellMark mark, text::Script script, int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // The letter is drawn over translucent black (alpha 170), so the mark stays readable on any
    // portrait.
    picture.fill(QColor(0, 0, 0, 170));
    QPainter p(&picture);
    // The letter is laid out in the 14-pixel design box and the painter scales it up to side, so
    // the font is rasterised at the final size.
    p.scale(qreal(side) / kMarkSide, qreal(side) / kMarkSide);
    p.setFont(picture::ChineseFont(u"SimSun"_s, 8, true));
    p.setPen(QColor(255, 255, 0));
    p.drawText(QRect(0, 0, kMarkSide, kMarkSide), Qt::AlignCenter, MarkLetter(mark, script));
    return picture;
}

// Where a picture of device pixels goes in the painter's logical coordinates.
QPointF Logical(QPoint device, qreal dpr) { return QPointF(device) / dpr; }

}  // namespace

QRect MarkRect(int cell, int slot)
{
    const QRect c = CellRect(cell);
    // Slot 0's right edge is 2 px inside the cell's right edge (left + 80 for a 96-wide cell), and
    // each further slot moves 15 px left, leaving a 1 px gap.
    return {c.right() - kMarkInset - kMarkSide + 1 - slot * (kMarkSide + 1), c.top() + kMarkInset, kMarkSide, kMarkSide};
}

QString MarkLetter(CellMark mark, text::Script script) { return InScript(kMarkTexts[static_cast<int>(mark)].letter, script); }

QString MarkTip(CellMark mark, text::Script script) { return InScript(kMarkTexts[static_cast<int>(mark)].tip, script); }

PortraitGrid::PortraitGrid(QWidget* parent) : QWidget(parent), background_(picture::BrowserBackground())
{
    setFixedSize(kGridSize);
    setMouseTracking(true);
    // A press on a cell, or Tab, gives the grid the keys that move the selection.
    setFocusPolicy(Qt::StrongFocus);
    setScript(text::Script::Simplified);
}

void PortraitGrid::setScript(text::Script script)
{
    script_ = script;
    // Zeroing drawnDpr_ makes the next prepareDrawn redraw the mark letters in the new script,
    // whatever the screen's ratio is.
    drawnDpr_ = 0;
    update();
}

void PortraitGrid::setDisplayScale(picture::DisplayScale scale)
{
    // An unchanged scale returns early, so the resampled caches are kept.
    if (scale.scale == display_.scale && scale.smooth == display_.smooth) return;
    display_ = scale;
    setFixedSize(qRound(kGridSize.width() * scale.scale), qRound(kGridSize.height() * scale.scale));
    drawnDpr_ = 0;
    update();
}

QPoint PortraitGrid::unscaled(const QPointF& pos) const
{
    // Flooring maps a widget point to the described pixel it falls in; at scale 1.5, x = 150.0
    // gives 100.
    return {static_cast<int>(std::floor(pos.x() / display_.scale)), static_cast<int>(std::floor(pos.y() / display_.scale))};
}

void PortraitGrid::prepareDrawn(qreal dpr)
{
    // The caches are rebuilt only when the ratio differs from the one they were made for;
    // setScript and setDisplayScale force this by zeroing drawnDpr_.
    if (drawnDpr_ == dpr) return;
    drawnDpr_ = dpr;
    const QRect whole = picture::DeviceRect(QRect(QPoint(), kGridSize), display_.scale, dpr);
    drawnBackground_ = picture::Resampled(background_, whole.size(), display_.smooth);
    drawnBackground_.setDevicePixelRatio(dpr);
    const int side = picture::DeviceRect(QRect(0, 0, kMarkSide, kMarkSide), display_.scale, dpr).width();
    for (int m = 0; m < kCellMarkCount; ++m) {
        markPictures_[m] = MarkPicture(static_cast<CellMark>(m), script_, side);
        markPictures_[m].setDevicePixelRatio(dpr);
    }
    // Portraits are only emptied here; drawnCell resamples each one on its first paint, so cells
    // never shown cost nothing.
    for (QImage& drawn : drawnPictures_) drawn = QImage();
}

const QImage& PortraitGrid::drawnCell(int cell)
{
    QImage& drawn = drawnPictures_[cell];
    if (drawn.isNull() && !pictures_[cell].isNull()) {
        // This uses drawnDpr_, so drawnCell must follow prepareDrawn in the same paint.
        const QRect device = picture::DeviceRect(CellRect(cell), display_.scale, drawnDpr_);
        drawn = picture::Resampled(pictures_[cell], device.size(), display_.smooth);
        drawn.setDevicePixelRatio(drawnDpr_);
    }
    return drawn;
}

void PortraitGrid::setCells(const std::array<GridCell, game::kCellCount>& cells)
{
    for (int j = 0; j < game::kCellCount; ++j) {
        // A cell whose image has the same cache key keeps its resampled copy, so a refresh with
        // the same pictures does not resample.
        if (pictures_[j].cacheKey() != cells[j].picture.cacheKey()) drawnPictures_[j] = QImage();
        pictures_[j] = cells[j].picture;
        labels_[j] = cells[j].label;
        marks_[j] = cells[j].marks;
    }
    update();
}

void PortraitGrid::setSelection(int cell)
{
    selection_ = cell;
    update();
}

std::vector<CellMark> PortraitGrid::marksOf(int cell) const
{
    std::vector<CellMark> marks;
    // Out-of-range cells, such as CellAt's -1 for a point between cells, get no marks.
    if (cell < 0 || cell >= game::kCellCount) return marks;
    const CellMarks& m = marks_[cell];
    if (m.compressed) marks.push_back(CellMark::Compressed);
    if (m.changed) marks.push_back(CellMark::Changed);
    if (m.unreadable) marks.push_back(CellMark::Unreadable);
    return marks;
}

std::optional<std::pair<CellMark, QRect>> PortraitGrid::markAt(const QPoint& pos) const
{
    const int cell = CellAt(pos);
    const std::vector<CellMark> marks = marksOf(cell);
    for (std::size_t slot = 0; slot < marks.size(); ++slot)
        if (const QRect r = MarkRect(cell, static_cast<int>(slot)); r.contains(pos)) return std::pair{marks[slot], r};
    return std::nullopt;
}

void PortraitGrid::setHighlight(int cell)
{
    highlight_ = cell;
    update();
}

int PortraitGrid::CellAt(const QPoint& pos)
{
    // This is a linear scan; points in the gaps between cells or outside the grid give -1.
    for (int j = 0; j < game::kCellCount; ++j)
        if (CellRect(j).contains(pos)) return j;
    return -1;
}

void PortraitGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    prepareDrawn(dpr);
    // The pictures are at their drawn size already: each lands on whole device pixels, copied as
    // it is, nothing filtered again.
    const qreal s = display_.scale;
    // The background goes first: everything after it is drawn over it.
    p.drawImage(QPointF(0, 0), drawnBackground_);
    for (int j = 0; j < game::kCellCount; ++j) {
        // An empty or unreadable cell stays cleared to the container's background.
        if (!pictures_[j].isNull()) p.drawImage(Logical(picture::DeviceRect(CellRect(j), s, dpr).topLeft(), dpr), drawnCell(j));
        if (!marks_[j].any()) continue;
        const std::vector<CellMark> marks = marksOf(j);
        for (std::size_t slot = 0; slot < marks.size(); ++slot)
            p.drawImage(Logical(picture::DeviceRect(MarkRect(j, static_cast<int>(slot)), s, dpr).topLeft(), dpr),
                        markPictures_[static_cast<int>(marks[slot])]);
    }
    // Names and frames drawn at the scale, as text and lines, not pictures of them.
    p.scale(s, s);
    p.setFont(picture::ChineseFont(u"SimSun"_s, 10.5, true));
    p.setPen(QColor(255, 255, 0));
    for (int j = 0; j < game::kCellCount; ++j)
        if (!labels_[j].isEmpty()) p.drawText(LabelRect(j), Qt::AlignLeft | Qt::AlignVCenter, labels_[j]);
    p.setBrush(Qt::NoBrush);
    // The selection is drawn before the highlight, so where both frame one cell the highlight's
    // wider frame surrounds the selection's.
    if (selection_ != kNoSelection) {
        p.setPen(QPen(QColor(0, 200, 255), 2));
        p.drawRect(SelectionRect(selection_));
    }
    if (highlight_ == kNoHighlight) return;
    p.setPen(QPen(QColor(255, 60, 60), 2));
    p.drawRect(HighlightRect(highlight_));
}

bool PortraitGrid::event(QEvent* event)
{
    // Only tooltip events are handled here; all others go to QWidget.
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const auto mark = markAt(unscaled(help->pos()))) {
        const QRect r = mark->second;
        // The mark's rectangle is scaled back to widget coordinates, so Qt hides the tip once the
        // pointer leaves that mark.
        const QRectF at(QPointF(r.topLeft()) * display_.scale, QSizeF(r.size()) * display_.scale);
        QToolTip::showText(help->globalPos(), MarkTip(mark->first, script_), this, at.toAlignedRect());
    } else {
        QToolTip::hideText();
        // Away from any mark, the tip is hidden and the event ignored, yet true is still returned
        // so QWidget shows no tooltip of its own.
        event->ignore();
    }
    return true;
}

void PortraitGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: emit selectionStep(-1); break;
    case Qt::Key_Right: emit selectionStep(1); break;
    case Qt::Key_Up: emit selectionStep(-game::kGridColumns); break;
    case Qt::Key_Down: emit selectionStep(game::kGridColumns); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit selectionOpened(); break;
    case Qt::Key_PageDown: emit pageStep(1); break;
    case Qt::Key_PageUp: emit pageStep(-1); break;
    // Keys not listed go to QWidget, which lets Tab and the other focus keys work.
    default: QWidget::keyPressEvent(event); return;
    }
}

void PortraitGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = unscaled(event->position());
    const int cell = CellAt(pos);
    if (cell >= 0) {
        emit cellHovered(cell);
        return;
    }
    // Labels are controls of their own in the container: the pointer over one is not over the
    // background.
    for (int j = 0; j < game::kCellCount; ++j)
        if (LabelRect(j).contains(pos)) return;
    emit backgroundHovered();
}

void PortraitGrid::mousePressEvent(QMouseEvent* event)
{
    const int cell = CellAt(unscaled(event->position()));
    if (cell >= 0) emit cellPressed(cell);
}

void PortraitGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = CellAt(unscaled(event->position()));
    if (cell >= 0) emit cellDoubleClicked(cell);
}

void PortraitGrid::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Turning the wheel toward the user (negative delta) steps to the next page; a zero vertical
    // delta, as from a horizontal wheel, steps nothing.
    if (delta != 0) emit pageStep(delta < 0 ? 1 : -1);
    // The event is accepted even without a step, so wheel events never reach the parent.
    event->accept();
}

}  // namespace kao::browser
