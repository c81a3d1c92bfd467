#include "editor/slot_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace kao::editor {

SlotView::SlotView(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAcceptDrops(true);
}

void SlotView::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void SlotView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawImage(1, 1, picture_);
}

void SlotView::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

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
