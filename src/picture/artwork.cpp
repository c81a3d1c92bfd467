#include "picture/artwork.h"

#include <algorithm>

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

// A dark ink-wash field with faint mountain ridges, the mood of the game's own screens, over the
// whole of image (RGB32). The sky's gradient runs straight down, so each row is one colour: it is
// drawn down a single column and each row filled with that column's pixel, the pixels a gradient
// fill of the whole picture gives at a fraction of its cost (a fill of the browser's background
// once took as long as the rest of its drawing).
void PaintLandscape(QImage& image, QColor sky, QColor ground, bool antialiased)
{
    const QRect r = image.rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, sky);
    g.setColorAt(1, ground);
    QImage column(1, r.height(), QImage::Format_RGB32);
    {
        QPainter c(&column);
        c.setRenderHint(QPainter::Antialiasing, antialiased);
        c.fillRect(column.rect(), g);
    }
    for (int y = 0; y < r.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row, row + r.width(), reinterpret_cast<const QRgb*>(column.constScanLine(y))[0]);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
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
    const bool pk = edition == Edition::Expansion;
    PaintLandscape(image, pk ? QColor(120, 30, 30) : QColor(30, 60, 110), QColor(15, 15, 20), true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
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
    PaintLandscape(image, QColor(44, 52, 70), QColor(18, 20, 26), true);
    return image;
}

QImage PreviewBackground()
{
    QImage image(422, 254, QImage::Format_RGB32);
    PaintLandscape(image, QColor(60, 50, 40), QColor(20, 16, 12), false);
    QPainter p(&image);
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
