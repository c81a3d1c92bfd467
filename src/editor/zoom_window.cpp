/*
 * Shows one slot's picture enlarged in a tool window, with radio buttons for a scale from kScales
 * and for the imported or in-game picture. A toggle of either group, or a new pair from
 * setPictures, redraws the label inside the scroll area. drawn() reads the checked buttons each
 * time, so besides the two images the buttons are the only state, and a new pair keeps the
 * choices.
 */
#include "editor/zoom_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kao::editor {

ZoomWindow::ZoomWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(u"Form_Zoom"_s);
    auto* choices = new QHBoxLayout;
    auto* scales = new QButtonGroup(this);
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        scaleButtons_[i] = new QRadioButton(QString::number(kScales[i]) + u'×', this);
        scaleButtons_[i]->setObjectName(u"Opt_Scale"_s + QString::number(kScales[i]));
        scales->addButton(scaleButtons_[i]);
        choices->addWidget(scaleButtons_[i]);
    }
    // Index 1 of kScales, so the window opens at 4x.
    scaleButtons_[1]->setChecked(true);
    choices->addSpacing(16);
    auto* sources = new QButtonGroup(this);
    importedButton_ = new QRadioButton(u"导入的图片"_s, this);
    importedButton_->setObjectName(u"Opt_Imported"_s);
    shownButton_ = new QRadioButton(u"游戏中的效果"_s, this);
    shownButton_->setObjectName(u"Opt_Shown"_s);
    for (QRadioButton* b : {importedButton_, shownButton_}) {
        sources->addButton(b);
        choices->addWidget(b);
    }
    shownButton_->setChecked(true);
    choices->addStretch();
    // Connected only after the default checks at 26 and 37 and before any later toggle, so no
    // redraw runs before view_ exists. An exclusive group reports both the unchecked and the
    // checked button, so one change redraws twice.
    connect(scales, &QButtonGroup::buttonToggled, this, &ZoomWindow::redraw);
    connect(sources, &QButtonGroup::buttonToggled, this, &ZoomWindow::redraw);

    view_ = new QLabel;
    view_->setObjectName(u"ZoomView"_s);
    area_ = new QScrollArea(this);
    area_->setWidget(view_);
    area_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(area_, 1);
    // Room for an L portrait at 2x, or an M at 4x, without scrolling.
    resize(540, 560);
}

void ZoomWindow::setPictures(const QImage& imported, const QImage& shown)
{
    imported_ = imported;
    shown_ = shown;
    redraw();
}

int ZoomWindow::scale() const
{
    for (std::size_t i = 0; i < kScales.size(); ++i)
        if (scaleButtons_[i]->isChecked()) return kScales[i];
    // Reached only if no scale button is checked, giving 2x.
    return kScales.front();
}

bool ZoomWindow::showsGame() const { return shownButton_->isChecked(); }

QImage ZoomWindow::drawn() const
{
    const QImage& picture = showsGame() ? shown_ : imported_;
    // A null picture, before any setPictures, is returned as is, and redraw then shows an empty
    // pixmap; otherwise a 96 x 120 picture at 4x is drawn at 384 x 480.
    if (picture.isNull()) return picture;
    // Fast transformation is nearest neighbour: every pixel a whole square.
    return picture.scaled(picture.size() * scale(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void ZoomWindow::redraw()
{
    view_->setPixmap(QPixmap::fromImage(drawn()));
    // The label is resized to its new pixmap so the scroll area knows how far to scroll.
    view_->adjustSize();
}

}  // namespace kao::editor
