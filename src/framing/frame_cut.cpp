/*
 * Cuts a frame out of a picture into an RGB32 portrait of a given size. A frame wholly inside an
 * opaque picture is copied directly; otherwise its part is painted onto a canvas filled with
 * kOutsideColour where the frame reaches past the edge, or white under transparent pixels, and
 * then scaled.
 */
#include "framing/frame_cut.h"

#include <QPainter>

namespace kao::framing {

QImage ScaleHighQuality(const QImage& image, QSize size)
{
    if (image.size() == size) return image;
    // Qt's smooth scaling averages the covered area when it shrinks and interpolates when it grows.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Cut CutFrame(const QImage& picture, const QRect& frame, QSize size)
{
    Cut cut;
    // With nothing to cut, the portrait is flat kOutsideColour and counts as outside.
    if (frame.isEmpty() || size.isEmpty()) {
        cut.portrait = QImage(size, QImage::Format_RGB32);
        cut.portrait.fill(kOutsideColour);
        cut.outside = true;
        return cut;
    }
    const QRect inside = frame & picture.rect();
    cut.outside = inside != frame;
    QImage part;
    if (!cut.outside && !picture.hasAlphaChannel()) {
        part = picture.copy(frame);
    } else {
        part = QImage(frame.size(), QImage::Format_RGB32);
        part.fill(cut.outside ? kOutsideColour : QColor(Qt::white));
        if (!inside.isEmpty()) {
            QPainter painter(&part);
            // White goes under the inside part so that transparent pixels blend over white, not
            // over kOutsideColour.
            if (picture.hasAlphaChannel()) painter.fillRect(inside.translated(-frame.topLeft()), Qt::white);
            // A frame at (-10, 0) sized 100 x 100 on a 200 x 200 picture draws its inside (0, 0,
            // 90, 100) at (10, 0), leaving the first ten columns coloured.
            painter.drawImage(inside.topLeft() - frame.topLeft(), picture, inside);
        }
    }
    // A direct copy keeps the source format, hence the conversion.
    cut.portrait = ScaleHighQuality(part, size).convertToFormat(QImage::Format_RGB32);
    return cut;
}

}  // namespace kao::framing
