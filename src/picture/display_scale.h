#pragma once
// Pictures drawn larger or smaller than their pixels on a screen of any device pixel ratio: in a
// whole step of device pixels (each pixel a k x k block, never blurred) where such a step comes
// close to the room there is, else at the largest scale that fits, with a smooth filter. Either
// way no pixel of a picture is drawn wider than its neighbour.

#include <QImage>
#include <QRect>

namespace kao::picture {

struct DisplayScale {
    qreal scale = 1;      // logical pixels per picture pixel
    bool smooth = false;  // false: a whole number of device pixels per picture pixel
};

// A whole step is taken while it fills at least this share of the largest scale that fits, and
// never below scale 1 where the room holds that.
inline constexpr qreal kWholeStepShare = 0.9;

// The scale for a picture that fits its room up to `fit` (logical pixels per picture pixel) on a
// screen of device pixel ratio `dpr`.
DisplayScale ChooseDisplayScale(qreal fit, qreal dpr);

// The device pixels a rectangle of picture pixels covers at a scale: edges rounded, so that
// neighbouring rectangles meet without a gap or an overlap.
QRect DeviceRect(const QRect& rect, qreal scale, qreal dpr);

// The picture at exactly `size` device pixels: each pixel repeated for a whole step, filtered
// smoothly otherwise. The picture itself where the size is its own.
QImage Resampled(const QImage& picture, QSize size, bool smooth);

}  // namespace kao::picture
