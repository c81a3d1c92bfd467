#pragma once
// The editor's three slots (L, M, S). Each holds the display picture (upright, as shown) and the
// save buffer (its vertical mirror); SetSlotPicture is the one way to put a picture into a slot,
// so the two never disagree.

#include <QImage>
#include <QSize>

#include <array>
#include <optional>

namespace kao::editor {

inline constexpr int kSlotCount = 3;

// 240 x 240, 96 x 120, 60 x 60.
QSize SlotSize(int slot);

// The slot a pasted picture goes into as it is: the focused slot when the picture has its size;
// without a focused slot, the slot of the picture's size. Nothing: the picture is to be cut.
std::optional<int> PasteSlot(QSize picture, std::optional<int> focused);

class SlotPictures {
public:
    SlotPictures();

    // The picture at the top-left of the slot at 1:1 (what it does not cover stays black), and
    // its mirror as the save buffer.
    void SetSlotPicture(int slot, const QImage& picture);

    const QImage& display(int slot) const { return display_[slot]; }
    const QImage& saveBuffer(int slot) const { return save_[slot]; }

private:
    std::array<QImage, kSlotCount> display_;
    std::array<QImage, kSlotCount> save_;
};

}  // namespace kao::editor
