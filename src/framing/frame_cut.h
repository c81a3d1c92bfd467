#pragma once
// A frame of a picture cut out and scaled to a portrait size. Scaling down averages every source
// pixel a portrait pixel covers (area averaging), so no detail aliases into moiré or jagged edges.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace kao::framing {

// What shows where a frame reaches past the picture's edge: a colour no artwork is made of, so
// that the user sees it at once.
inline constexpr QColor kOutsideColour{255, 0, 255};

// What the user reads when a frame reached past the picture.
inline constexpr char16_t kOutsideText[] = u"方框超出了图片，超出的部分以品红色填充";

struct Cut {
    QImage portrait;       // RGB32, exactly the size asked for
    bool outside = false;  // part of the frame lay outside the picture and shows kOutsideColour
};

// The frame's part of the picture (transparent parts over white), scaled to the size.
Cut CutFrame(const QImage& picture, const QRect& frame, QSize size);

// Scaled with the high-quality filter: area averaging down, smooth interpolation up.
QImage ScaleHighQuality(const QImage& image, QSize size);

}  // namespace kao::framing
