#pragma once
// One slot's display picture (PicTmp) with its 1-pixel border: a double click, or Space or Enter
// while it has the keyboard focus, asks for a file, and a picture file dropped on it is imported
// the same way; a double click with Ctrl asks to look at it closely. Tab reaches it, and a focus frame shows when it has the focus.
// The picture is drawn at the scale the editor gives (display_scale.h), inside the border.

#include <QFrame>
#include <QImage>

#include "picture/display_scale.h"

namespace kao::editor {

class SlotView : public QFrame {
    Q_OBJECT
public:
    explicit SlotView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // The picture's size at the scale, inside its 1-pixel border; the view takes that size.
    void setDisplayScale(picture::DisplayScale scale);
    picture::DisplayScale displayScale() const { return scale_; }

signals:
    // A double click, or Space or Enter with the focus: the user asks for a file.
    void fileWanted();
    void fileDropped(const QString& path);
    // A double click with Ctrl: the slot at a larger scale.
    void zoomWanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage picture_;
    picture::DisplayScale scale_;
    QSize inside_;  // the picture's size at scale 1
    // The picture at its drawn size in device pixels, made once per picture, scale and screen.
    QImage drawn_;
    qreal drawnDpr_ = 0;
};

}  // namespace kao::editor
