#include "picture/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace kao::picture {
namespace {

QFont UiFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A dark ink-wash field with faint mountain ridges, the mood of the game's own screens.
void PaintLandscape(QPainter& p, const QRect& r, QColor sky, QColor ground)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, sky);
    g.setColorAt(1, ground);
    p.fillRect(r, g);
    p.setPen(Qt::NoPen);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        const double base = r.top() + r.height() * (0.55 + 0.12 * layer);
        ridge.moveTo(r.left(), r.bottom());
        for (int x = 0; x <= r.width(); x += r.width() / 12) {
            const double peak = base - r.height() * 0.08 * (1 + ((x / (r.width() / 12) + layer) % 3));
            ridge.lineTo(r.left() + x, peak);
        }
        ridge.lineTo(r.right(), r.bottom());
        ridge.closeSubpath();
        p.setBrush(QColor(0, 0, 0, 40 + 25 * layer));
        p.drawPath(ridge);
    }
}

}  // namespace

QFont ChineseFont(const QString& family, qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies({family, u"WenQuanYi Micro Hei"_s});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QImage SplashPicture(Edition edition)
{
    QImage image(542, 234, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pk = edition == Edition::Expansion;
    PaintLandscape(p, image.rect(), pk ? QColor(120, 30, 30) : QColor(30, 60, 110), QColor(15, 15, 20));
    p.setPen(QColor(250, 225, 150));
    p.setFont(UiFont(40, true));
    p.drawText(QRect(0, 40, 542, 70), Qt::AlignCenter, pk ? u"头像编辑器 PK"_s : u"头像编辑器"_s);
    p.setFont(UiFont(16, false));
    p.setPen(QColor(230, 230, 230));
    p.drawText(QRect(0, 120, 542, 30), Qt::AlignCenter,
               pk ? u"扩展版 · 浏览、替换、裁切、调色"_s : u"浏览、替换、裁切、调色"_s);
    p.setFont(UiFont(12, false));
    p.drawText(QRect(0, 200, 532, 24), Qt::AlignRight | Qt::AlignVCenter, u"正在载入…"_s);
    return image;
}

QImage BrowserBackground()
{
    QImage image(1000, 760, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    PaintLandscape(p, image.rect(), QColor(44, 52, 70), QColor(18, 20, 26));
    return image;
}

QImage PreviewBackground()
{
    QImage image(422, 254, QImage::Format_RGB32);
    QPainter p(&image);
    PaintLandscape(p, image.rect(), QColor(60, 50, 40), QColor(20, 16, 12));
    p.setPen(QColor(200, 170, 110));
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QImage LampPicture(bool green)
{
    QImage image(94, 94, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = green ? QColor(20, 190, 40) : QColor(210, 30, 30);
    QRadialGradient g(QPointF(35, 35), 60);
    g.setColorAt(0, base.lighter(170));
    g.setColorAt(1, base.darker(130));
    p.setBrush(g);
    p.setPen(QPen(base.darker(200), 3));
    p.drawEllipse(QRectF(3, 3, 88, 88));
    return image;
}

}  // namespace kao::picture
