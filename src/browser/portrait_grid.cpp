#include "browser/portrait_grid.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include "picture/artwork.h"

using namespace Qt::StringLiterals;

namespace kao::browser {

QRect CellRect(int cell)
{
    const int c = cell % game::kGridColumns, r = cell / game::kGridColumns;
    return {24 + 120 * c, 8 + 144 * r, 96, 120};
}

QRect LabelRect(int cell)
{
    const int r = cell / game::kGridColumns;
    // Label tops at 2040 + 2160r twips, row 4 at 10560 (clear of the buttons below); left edges
    // 240 twips right of the cell's.
    const int top = r == 4 ? 704 : 136 + 144 * r;
    return {CellRect(cell).left() + 16, top, 104, 16};
}

QRect HighlightRect(int cell)
{
    // 1515 x 1885 twips, its corner 40 twips above and left of the cell's.
    const QRect c = CellRect(cell);
    return {c.left() - 3, c.top() - 3, 101, 126};
}

PortraitGrid::PortraitGrid(QWidget* parent) : QWidget(parent), background_(picture::BrowserBackground())
{
    setFixedSize(1000, 760);
    setMouseTracking(true);
}

void PortraitGrid::setCells(const std::array<GridCell, game::kCellCount>& cells)
{
    for (int j = 0; j < game::kCellCount; ++j) {
        pictures_[j] = cells[j].picture;
        labels_[j] = cells[j].label;
    }
    update();
}

void PortraitGrid::setHighlight(int cell)
{
    highlight_ = cell;
    update();
}

int PortraitGrid::CellAt(const QPoint& pos)
{
    for (int j = 0; j < game::kCellCount; ++j)
        if (CellRect(j).contains(pos)) return j;
    return -1;
}

void PortraitGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, background_);
    p.setFont(picture::ChineseFont(u"SimSun"_s, 10.5, true));
    p.setPen(QColor(255, 255, 0));
    for (int j = 0; j < game::kCellCount; ++j) {
        // An empty or unreadable cell stays cleared to the container's background.
        if (!pictures_[j].isNull()) p.drawImage(CellRect(j), pictures_[j]);
        if (!labels_[j].isEmpty()) p.drawText(LabelRect(j), Qt::AlignLeft | Qt::AlignVCenter, labels_[j]);
    }
    if (highlight_ == kNoHighlight) return;
    p.setPen(QPen(QColor(255, 60, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(HighlightRect(highlight_));
}

void PortraitGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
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
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0) emit cellPressed(cell);
}

void PortraitGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0) emit cellDoubleClicked(cell);
}

void PortraitGrid::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0) emit pageStep(delta < 0 ? 1 : -1);
    event->accept();
}

}  // namespace kao::browser
