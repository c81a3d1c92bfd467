/*
 * Fixes each slot's size and keeps, per slot, the upright display picture alongside its vertically
 * mirrored save buffer, and SetSlotPicture rebuilds both together.
 */
#include "editor/slot_pictures.h"

#include <QPainter>

namespace kao::editor {

QSize SlotSize(int slot)
{
    static const QSize kSizes[kSlotCount] = {{240, 240}, {96, 120}, {60, 60}};
    return kSizes[slot];
}

std::optional<int> PasteSlot(QSize picture, std::optional<int> focused)
{
    // With a focused slot, only that slot can take the picture: a 60 x 60 picture gives nothing
    // while slot 0 is focused, but slot 2 when no slot is focused.
    if (focused) return picture == SlotSize(*focused) ? focused : std::nullopt;
    for (int i = 0; i < kSlotCount; ++i)
        if (picture == SlotSize(i)) return i;
    return std::nullopt;
}

SlotPictures::SlotPictures()
{
    for (int i = 0; i < kSlotCount; ++i) SetSlotPicture(i, QImage());
}

void SlotPictures::SetSlotPicture(int slot, const QImage& picture)
{
    QImage display(SlotSize(slot), QImage::Format_RGB32);
    display.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter p(&display);
        p.drawImage(0, 0, picture);
    }
    display_[slot] = display;
    save_[slot] = display.mirrored(false, true);
}

}  // namespace kao::editor
