#pragma once
// The grid container (Picture1): the background, 40 cells of M portraits with their name labels,
// and the highlight frame. It reports the pointer over a cell or over the background, and
// presses and double clicks on cells.

#include <QImage>
#include <QWidget>

#include <array>

#include "browser/browser_model.h"

namespace kao::browser {

// Geometry in pixels inside the container; the layout is kept in twips, 15 to a pixel.
QRect CellRect(int cell);       // 96 x 120 at (24 + 120c, 8 + 144r)
QRect LabelRect(int cell);      // under the cell, 16 px to its right
QRect HighlightRect(int cell);  // 101 x 126, 3 px above and left of the cell

class PortraitGrid : public QWidget {
    Q_OBJECT
public:
    explicit PortraitGrid(QWidget* parent = nullptr);

    static constexpr int kNoHighlight = -1;

    // Shows the model's cells as they are now.
    void setCells(const std::array<GridCell, game::kCellCount>& cells);
    // Frames a cell, or none with kNoHighlight.
    void setHighlight(int cell);
    int highlight() const { return highlight_; }
    // The cell under a point, or -1.
    static int CellAt(const QPoint& pos);

signals:
    void cellHovered(int cell);
    void backgroundHovered();
    void cellPressed(int cell);
    void cellDoubleClicked(int cell);
    // The wheel turned a page on (+1) or back (-1).
    void pageStep(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage background_;
    std::array<QImage, game::kCellCount> pictures_;
    std::array<QString, game::kCellCount> labels_;
    int highlight_ = kNoHighlight;
};

}  // namespace kao::browser
