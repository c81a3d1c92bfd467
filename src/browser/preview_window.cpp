#include "browser/preview_window.h"

#include <QPainter>

#include "picture/artwork.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

// PIC3(0..2) and lb_CGNUM, from their twips (15 to a pixel). The L box's 3580 twips are a third
// of a pixel short of the picture: it takes the 240 pixels 1:1 rather than a blurred 239.
const QRect kBoxes[3] = {{9, 8, 240, 240}, {256, 8, 96, 120}, {257, 188, 60, 60}};
const QRect kLabel{256, 152, 160, 20};

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), background_(picture::PreviewBackground())
{
    setObjectName(u"Form_3CGBR"_s);
    setFixedSize(422, 254);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(235.0 / 255.0);
}

QString PreviewWindow::CgLabel(int cg, const QString& name) { return u"CG:"_s + QString::number(cg) + name; }

void PreviewWindow::setPortrait(const std::array<QImage, 3>& pictures, const QString& label)
{
    pictures_ = pictures;
    label_ = label;
    update();
}

void PreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, background_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int s = 0; s < 3; ++s)
        if (!pictures_[s].isNull()) p.drawImage(kBoxes[s], pictures_[s]);
    p.setFont(picture::ChineseFont(u"SimHei"_s, 9, true));
    p.setPen(QColor(255, 255, 0));
    p.drawText(kLabel, Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace kao::browser
