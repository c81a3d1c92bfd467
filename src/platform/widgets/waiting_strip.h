#pragma once
// The wait for another program, shown in a window: a strip over part of it with a text and a
// cancel button, and the busy cursor over the rest of the window while it waits.

#include <QFrame>

class QLabel;
class QPushButton;

namespace kao::platform {

class WaitingStrip : public QFrame {
    Q_OBJECT
public:
    // Hidden until begin(); place is in the window's coordinates.
    WaitingStrip(QWidget* window, const QRect& place);

    void begin(const QString& text, const QString& cancelText);
    void end();

    QLabel* text() const { return text_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void cancelRequested();

private:
    QLabel* text_;
    QPushButton* cancelButton_;
};

}  // namespace kao::platform
