#include "picture/display_scale.h"

#include <algorithm>
#include <cmath>

namespace kao::picture {
namespace {

// Scales computed from window sizes land a hair off whole numbers.
constexpr qreal kSlack = 1e-6;

}  // namespace

DisplayScale ChooseDisplayScale(qreal fit, qreal dpr)
{
    if (fit <= 0 || dpr <= 0) return {1, false};
    const int whole = static_cast<int>(std::floor(fit * dpr + kSlack));
    const qreal step = whole / dpr;
    // Never below the described size where the room holds it.
    if (whole >= 1 && step >= kWholeStepShare * fit - kSlack && step >= std::min(fit, qreal(1)) - kSlack) return {step, false};
    return {fit, true};
}

QRect DeviceRect(const QRect& rect, qreal scale, qreal dpr)
{
    const qreal k = scale * dpr;
    const auto at = [k](int v) { return static_cast<int>(std::lround(v * k)); };
    const int left = at(rect.left()), top = at(rect.top());
    return {left, top, at(rect.left() + rect.width()) - left, at(rect.top() + rect.height()) - top};
}

QImage Resampled(const QImage& picture, QSize size, bool smooth)
{
    if (picture.isNull() || picture.size() == size) return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

}  // namespace kao::picture
