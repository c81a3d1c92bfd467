/*
 * Shows a fixed-size frameless window painted with the given picture and centred on the primary
 * screen. start() arms a single-shot timer, and either its timeout or any mouse press calls
 * finish(), which emits finished() once because done_ guards it.
 */
#include "app/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kao::app {

SplashWindow::SplashWindow(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(picture), timer_(new QTimer(this))
{
    setObjectName(u"Form2"_s);
    setFixedSize(542, 234);
    timer_->setObjectName(u"Timer1"_s);
    timer_->setSingleShot(true);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &SplashWindow::finish);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::start() { timer_->start(); }

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(rect(), picture_);
}

void SplashWindow::mousePressEvent(QMouseEvent*) { finish(); }

void SplashWindow::finish()
{
    // Without this guard, a click after the timeout, or a second click, would emit finished()
    // again.
    if (done_) return;
    done_ = true;
    timer_->stop();
    emit finished();
}

}  // namespace kao::app
