#pragma once
// The editor's slots as the colour and cutting windows see them: they read the pictures and put
// new ones in through SetSlotPicture, or several at once as one change the user can undo.

#include <QImage>

#include <array>
#include <optional>

#include "editor/edit_history.h"
#include "editor/slot_pictures.h"

namespace kao::editor {

class SlotTarget {
public:
    virtual ~SlotTarget() = default;
    virtual const SlotPictures& slotPictures() const = 0;
    virtual void SetSlotPicture(int slot, const QImage& picture) = 0;
    // The slots that have a picture get it, as one change of the given kind.
    virtual void SetSlotPictures(const std::array<std::optional<QImage>, kSlotCount>& pictures, ChangeKind kind)
    {
        (void)kind;
        for (int i = 0; i < kSlotCount; ++i)
            if (pictures[i]) SetSlotPicture(i, *pictures[i]);
    }
};

}  // namespace kao::editor
