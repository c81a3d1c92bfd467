#pragma once
// The start-up window (Form2): the edition's splash picture until its timer fires or a click.

#include <QImage>
#include <QWidget>

class QTimer;

namespace kao::app {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 3000;

    explicit SplashWindow(const QImage& picture, QWidget* parent = nullptr);
    // Starts the timer; finished() follows after it or after a click, once.
    void start();
    QTimer* timer() const { return timer_; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void finish();

    QImage picture_;
    QTimer* timer_;
    bool done_ = false;
};

}  // namespace kao::app
