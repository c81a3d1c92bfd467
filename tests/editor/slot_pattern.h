#pragma once
// A slot-sized picture for the editor's tests: red is the column, green the row, blue tells the
// slot, so a flip or a swap shows at once.

#include <QImage>

#include "editor/slot_pictures.h"

namespace kao::editor::testing {

inline QImage SlotPattern(int slot)
{
    const QSize size = SlotSize(slot);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x, y, 40 + 60 * slot));
    return image;
}

}  // namespace kao::editor::testing
