/*
 * A framed strip with a text and a cancel button, laid over part of a window. The constructor
 * builds it hidden. begin() fills in its words, shows it above its siblings and puts the busy
 * cursor on the whole window. end() hides it and gives the window back its cursor. The button only
 * emits cancelRequested; the strip never ends itself.
 */
#include "platform/widgets/waiting_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>


using namespace Qt::StringLiterals;

namespace kao::platform {

WaitingStrip::WaitingStrip(QWidget* window, const QRect& place) : QFrame(window)
{
    setObjectName(u"Frame_Wait"_s);
    setGeometry(place);
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAutoFillBackground(true);
    text_ = new QLabel(this);
    text_->setObjectName(u"LB_Wait"_s);
    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName(u"Cmd_CancelWait"_s);
    // The button keeps the ordinary pointer: it is the one thing to press while the rest waits.
    cancelButton_->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->addWidget(text_, 1);
    row->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &WaitingStrip::cancelRequested);
    hide();
}

void WaitingStrip::begin(const QString& text, const QString& cancelText)
{
    text_->setText(text);
    cancelButton_->setText(cancelText);
    // Enabled again on every begin, so a button that was disabled during an earlier wait can be
    // pressed in this one.
    cancelButton_->setEnabled(true);
    window()->setCursor(Qt::BusyCursor);
    show();
    raise();
}

void WaitingStrip::end()
{
    hide();
    window()->unsetCursor();
}

}  // namespace kao::platform
