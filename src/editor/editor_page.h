#pragma once
// The editor's page: its controls at their described places inside a window that may be made
// larger. The three slots grow with the window, at the scale it allows (whole steps of device
// pixels where one comes close, else smoothly filtered: display_scale.h); every other control
// keeps its described size and moves aside by as much as the slots beside or above it grew. At
// the described size everything stands exactly where it is described. The window cannot be
// made smaller than that.

#include <QRect>
#include <QWidget>

#include <array>
#include <vector>

#include "editor/slot_pictures.h"
#include "picture/display_scale.h"

namespace kao::editor {

class SlotView;

// How far a control moves when the slots grow by g (scale 1 + g): dx·g, dy·g, and dw·g wider.
struct Growth {
    int dx = 0;
    int dy = 0;
    int dw = 0;
};

// The slots' row grows by L's, M's and S's widths and by L's height (240 at scale 1).
inline constexpr Growth kRightOfSlots{428, 0, 0};     // the hint and the preview's buttons
inline constexpr Growth kRightOfL{428, 240, 0};       // the right column below them, the bottom row's right part
inline constexpr Growth kBesideL{240, 240, 0};        // the name and CG boxes, beside L's foot
inline constexpr Growth kUnderS{368, 60, 0};          // the differences, under S
inline constexpr Growth kBelowSlots{0, 240, 0};       // the bottom row's left part
inline constexpr Growth kAcrossBelowSlots{0, 240, 428};  // the status strip, as wide as the page

class EditorPage : public QWidget {
public:
    // A page of the described size in `window`, which opens at that size (or fitted to the screen).
    EditorPage(QWidget* window, QSize described);

    // The slots, drawn at the page's scale.
    void setSlots(const std::array<SlotView*, kSlotCount>& views);
    // A control that moves (and widens) as the slots grow; its described place is where it is now.
    void follow(QWidget* control, Growth growth);

    picture::DisplayScale slotScale() const { return scale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Follower {
        QWidget* control;
        QRect described;
        Growth growth;
    };
    void layOut();

    QSize described_;
    std::array<SlotView*, kSlotCount> slots_{};
    std::array<QPoint, kSlotCount> slotPlaces_{};
    std::vector<Follower> followers_;
    picture::DisplayScale scale_;
};

}  // namespace kao::editor
