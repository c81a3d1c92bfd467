#include "framing/frame_rule.h"

#include <algorithm>
#include <cmath>

namespace kao::framing {
namespace {

// The composition, in L's side s: the face's centre sits at kFaceLine of L's height; M is
// kMHeight s tall at 4:5 with the face's centre at kMFaceLine of its height; S is kSSide s wide
// with the face's centre at kSFaceLine of its height (a little hair above the face shows).
constexpr double kFaceLine = 0.45;
constexpr double kMHeight = 0.8;
constexpr double kMFaceLine = 0.47;
constexpr double kSSide = 0.48;
constexpr double kSFaceLine = 0.5;

// Without a face: L is this share of the picture's shorter side, centred across, and its top
// is this share of the room above and below it down (the upper part).
constexpr double kRuleSide = 0.7;
constexpr double kRuleTop = 0.25;

int Round(double v) { return static_cast<int>(std::lround(v)); }

QRect Centred(double cx, double top, double width, double height)
{
    const int w = std::max(1, Round(width)), h = std::max(1, Round(height));
    return {Round(cx - w / 2.0), Round(top), w, h};
}

}  // namespace

QSize PortraitPixels(int frame)
{
    static const QSize kSizes[kFrameCount] = {{240, 240}, {96, 120}, {60, 60}};
    return kSizes[frame];
}

QRect KeepInside(const QRect& frame, QSize picture)
{
    if (picture.isEmpty() || frame.isEmpty()) return {};
    QRect r = frame;
    if (r.width() > picture.width() || r.height() > picture.height()) {
        const QSize fitted = r.size().scaled(picture, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)).boundedTo(picture);
        const QPointF c = QRectF(r).center();
        r = QRect(Round(c.x() - fitted.width() / 2.0), Round(c.y() - fitted.height() / 2.0), fitted.width(), fitted.height());
    }
    r.moveLeft(std::clamp(r.left(), 0, picture.width() - r.width()));
    r.moveTop(std::clamp(r.top(), 0, picture.height() - r.height()));
    return r;
}

QRect ProposeFromL(int frame, const QRect& l, QSize picture)
{
    const double s = l.width();
    const double cx = l.x() + s / 2.0;
    const double faceY = l.y() + kFaceLine * l.height();
    QRect r = l;
    if (frame == 1) {
        const double h = kMHeight * s;
        r = Centred(cx, faceY - kMFaceLine * h, h * 0.8, h);
    } else if (frame == 2) {
        const double side = kSSide * s;
        r = Centred(cx, faceY - kSFaceLine * side, side, side);
    }
    return KeepInside(r, picture);
}

Frames ComposeFrames(QSize picture, const std::optional<QRect>& face)
{
    Frames f;
    f.face = face;
    if (picture.isEmpty()) return f;
    QRect l;
    if (face && !face->isEmpty()) {
        const double side = kLSideInFaces * face->height();
        const QPointF c = QRectF(*face).center();
        l = Centred(c.x(), c.y() - kFaceLine * side, side, side);
    } else {
        const double side = kRuleSide * std::min(picture.width(), picture.height());
        l = Centred(picture.width() / 2.0, kRuleTop * (picture.height() - side), side, side);
    }
    // M and S come from L as the rule places it, before L itself is kept inside the picture: a
    // face near an edge keeps its own M and S.
    f.frames[1] = ProposeFromL(1, l, picture);
    f.frames[2] = ProposeFromL(2, l, picture);
    f.frames[0] = KeepInside(l, picture);
    return f;
}

QString RectText(const QRect& r)
{
    return QString::number(r.x()) + u',' + QString::number(r.y()) + u',' + QString::number(r.width()) + u',' + QString::number(r.height());
}

}  // namespace kao::framing
