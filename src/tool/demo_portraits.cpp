/*
 * Draws placeholder portraits for a demo installation and gives each CG number a demo label.
 * DrawDemoPortrait paints into an RGB32 image sized from the shared portrait dimension table: a
 * vertical gradient whose hue follows the CG number, a body and head made of ellipses, the number
 * in large type and, except at size S, a label below it. Main-set pictures take their label from
 * DemoLabel, while added-set pictures all carry one fixed label.
 */
#include "tool/demo_portraits.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "library/format.h"

using namespace Qt::StringLiterals;

namespace kao::tool {
namespace {

constexpr int kNamedCount = 1277;           // entries of the built-in name list
constexpr int kFirstUnnamed = 1254, kLastUnnamed = 1260;  // empty entries of the list

}  // namespace

QString DemoLabel(int cg)
{
    // Numbers out of the list's range, or inside its gap of empty entries, give an empty label,
    // which DrawDemoPortrait then leaves undrawn: 1256 gives an empty label, and 42 gives
    // "头像0042".
    if (cg < 0 || cg >= kNamedCount || (cg >= kFirstUnnamed && cg <= kLastUnnamed)) return {};
    return u"头像"_s + QString::number(cg).rightJustified(4, u'0');
}

QImage DrawDemoPortrait(LibrarySet set, int cg, PortraitSize size)
{
    const library::PortraitDims& d = library::kPortraitDims[static_cast<int>(size)];
    QImage image(d.width, d.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes below are scaled against a picture 240 pixels wide; at width 60 the scale is 0.25, so
    // the number's font is max(10, 44 × 0.25) = 11 px.
    const double scale = d.width / 240.0;

    // Background: a hue of its own per CG; the added set is paler.
    const int hue = (cg * 47) % 360;
    const int saturation = set == LibrarySet::Main ? 150 : 70;
    QLinearGradient bg(0, 0, 0, d.height);
    bg.setColorAt(0, QColor::fromHsv(hue, saturation, 235));
    bg.setColorAt(1, QColor::fromHsv(hue, saturation, 120));
    p.fillRect(image.rect(), bg);

    // A head and shoulders.
    p.setPen(Qt::NoPen);
    // The body takes the opposite hue of the background so that it stands out: a background hue of
    // 100 gives a body hue of 280.
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 60, 70));
    QPainterPath body;
    body.addEllipse(QPointF(d.width / 2.0, d.height * 1.05), d.width * 0.42, d.height * 0.38);
    p.drawPath(body);
    p.setBrush(QColor(240, 205, 170));
    // The vertical radius reduces to 0.22 × width, so the head is 0.2 × width by 0.22 × width
    // whatever the picture's aspect.
    p.drawEllipse(QPointF(d.width / 2.0, d.height * 0.42), d.width * 0.2, d.height * 0.22 * d.width / d.height * 1.0);

    // The CG number, large, and the label.
    QFont font(u"WenQuanYi Micro Hei"_s);
    font.setBold(true);
    font.setPixelSize(std::max(10, static_cast<int>(44 * scale)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, d.width, d.height / 3), Qt::AlignCenter, QString::number(cg));
    const QString label = set == LibrarySet::Main ? DemoLabel(cg) : u"追加"_s;
    // Size S shows only the number; an empty label, from a gap in the list, is skipped at every
    // size.
    if (size != PortraitSize::S && !label.isEmpty()) {
        font.setPixelSize(std::max(9, static_cast<int>(26 * scale)));
        p.setFont(font);
        p.setPen(QColor(255, 255, 160));
        p.drawText(QRect(0, d.height * 3 / 4, d.width, d.height / 4), Qt::AlignCenter, label);
    }
    // The painter is ended before the image is returned, while it still paints into it.
    p.end();
    return image;
}

}  // namespace kao::tool
