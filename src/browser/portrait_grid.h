#pragma once
// The grid container (Picture1): the background, 40 cells of M portraits with their name labels,
// the small marks in a cell's corner, the selection frame and the highlight frame. It reports
// the pointer over a cell or over the background, presses and double clicks on cells, and the
// keys that move the selection, open it or turn the page. Drawn at any scale: portraits in whole
// steps of device pixels or smoothly filtered (display_scale.h), names, marks and frames drawn
// at that size.

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "browser/browser_model.h"
#include "picture/display_scale.h"
#include "text/script.h"

namespace kao::browser {

// Geometry in pixels inside the container; the layout is kept in twips, 15 to a pixel.
QRect CellRect(int cell);       // 96 x 120 at (24 + 120c, 8 + 144r)
QRect LabelRect(int cell);      // under the cell, 16 px to its right
QRect HighlightRect(int cell);  // 101 x 126, 3 px above and left of the cell
QRect SelectionRect(int cell);  // the cell's own edge, inside the highlight frame

// The grid at its described size; other windows draw it larger or smaller.
inline constexpr QSize kGridSize{1000, 760};

// The marks of a cell, drawn side by side from its top right corner in this order.
enum class CellMark { Compressed, Changed, Unreadable };
inline constexpr int kCellMarkCount = 3;
// Where a cell's mark in position `slot` (0 the rightmost) is drawn.
QRect MarkRect(int cell, int slot);
// The mark's letter and its tooltip, in the script given.
QString MarkLetter(CellMark mark, text::Script script);
QString MarkTip(CellMark mark, text::Script script);

class PortraitGrid : public QWidget {
    Q_OBJECT
public:
    explicit PortraitGrid(QWidget* parent = nullptr);

    static constexpr int kNoHighlight = -1;
    static constexpr int kNoSelection = -1;

    // Shows the model's cells as they are now.
    void setCells(const std::array<GridCell, game::kCellCount>& cells);
    // Frames a cell, or none with kNoHighlight.
    void setHighlight(int cell);
    int highlight() const { return highlight_; }
    // Frames the selected cell in a colour of its own, or none with kNoSelection.
    void setSelection(int cell);
    int selection() const { return selection_; }
    // The script of the marks' letters and tooltips.
    void setScript(text::Script script);
    // The marks a cell shows, in drawing order.
    std::vector<CellMark> marksOf(int cell) const;
    // Draws everything (portraits, names, marks, frames) at a scale; the grid takes the size of
    // its described size at that scale.
    void setDisplayScale(picture::DisplayScale scale);
    qreal scale() const { return display_.scale; }
    bool smooth() const { return display_.smooth; }
    // The cell under a point of the grid at its described size, or -1.
    static int CellAt(const QPoint& pos);

signals:
    void cellHovered(int cell);
    void backgroundHovered();
    void cellPressed(int cell);
    void cellDoubleClicked(int cell);
    // The wheel or Page Down (+1) and Page Up (-1): the next or the previous page.
    void pageStep(int step);
    // An arrow key: the selection moves by step cells (±1 along a row, ±8 a row up or down).
    void selectionStep(int step);
    // Enter: open the selected portrait.
    void selectionOpened();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The mark under a point and where it is drawn.
    std::optional<std::pair<CellMark, QRect>> markAt(const QPoint& pos) const;
    // A point of the widget in the grid's described coordinates.
    QPoint unscaled(const QPointF& pos) const;
    // The pictures drawn at the scale and on the screen of now, made again when either changed.
    void prepareDrawn(qreal dpr);
    const QImage& drawnCell(int cell);

    QImage background_;
    std::array<QImage, game::kCellCount> pictures_;
    std::array<QString, game::kCellCount> labels_;
    std::array<CellMarks, game::kCellCount> marks_{};
    // Each mark drawn once per script and size and copied into the cells: a page of marks paints
    // as fast as one without. The background and the portraits, at their drawn size in device
    // pixels, each made once per scale and screen.
    std::array<QImage, kCellMarkCount> markPictures_;
    QImage drawnBackground_;
    std::array<QImage, game::kCellCount> drawnPictures_;
    qreal drawnDpr_ = 0;  // 0: nothing drawn for the scale and script of now
    text::Script script_ = text::Script::Simplified;
    int highlight_ = kNoHighlight;
    int selection_ = kNoSelection;
    picture::DisplayScale display_;
};

}  // namespace kao::browser
