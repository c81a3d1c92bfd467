#pragma once
// The editor's slots as the colour and cutting windows see them: they read the pictures and put
// new ones in through SetSlotPicture only.

#include <QImage>

#include "editor/slot_pictures.h"

namespace kao::editor {

class SlotTarget {
public:
    virtual ~SlotTarget() = default;
    virtual const SlotPictures& slotPictures() const = 0;
    virtual void SetSlotPicture(int slot, const QImage& picture) = 0;
};

}  // namespace kao::editor
