#include "editor/slot_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace kao::editor {
namespace {

constexpr int kFocusFrameWidth = 2;
constexpr int kBorder = 1;

}  // namespace

SlotView::SlotView(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

void SlotView::setPicture(const QImage& picture)
{
    picture_ = picture;
    drawnDpr_ = 0;
    update();
}

void SlotView::setDisplayScale(picture::DisplayScale scale)
{
    if (scale.scale == scale_.scale && scale.smooth == scale_.smooth) return;
    scale_ = scale;
    drawnDpr_ = 0;
    // The slot's picture size: inside the border of its described place.
    if (inside_.isEmpty()) inside_ = size() - QSize(2 * kBorder, 2 * kBorder);
    setFixedSize(qRound(inside_.width() * scale.scale) + 2 * kBorder, qRound(inside_.height() * scale.scale) + 2 * kBorder);
    update();
}

void SlotView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    if (drawnDpr_ != dpr) {
        drawnDpr_ = dpr;
        // The border stays one logical pixel; the picture fills the device pixels inside it.
        const QRect device = picture::DeviceRect(QRect(QPoint(), picture_.size()), scale_.scale, dpr);
        drawn_ = picture::Resampled(picture_, device.size(), scale_.smooth);
        drawn_.setDevicePixelRatio(dpr);
    }
    p.drawImage(QPointF(kBorder, kBorder), drawn_);
    if (!hasFocus()) return;
    // In the style's focus colour, over the border and the picture's outermost pixels: the
    // picture fills the whole inside. Only the view is drawn over, never the slot's picture.
    p.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void SlotView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) emit zoomWanted();
    else emit fileWanted();
}

void SlotView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        emit fileWanted();
        return;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void SlotView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && data->urls().size() == 1 && data->urls().front().isLocalFile()) event->acceptProposedAction();
}

void SlotView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) {
        event->acceptProposedAction();
        emit fileDropped(urls.front().toLocalFile());
    }
}

}  // namespace kao::editor
