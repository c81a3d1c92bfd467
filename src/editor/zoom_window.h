#pragma once
// One slot looked at closely: its picture at 2x, 4x or 8x, whole pixels (nearest neighbour), as
// imported or as the game will show it after a save.

#include <QImage>
#include <QWidget>

#include <array>

class QLabel;
class QRadioButton;
class QScrollArea;

namespace kao::editor {

class ZoomWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> kScales{2, 4, 8};

    explicit ZoomWindow(QWidget* parent = nullptr);

    // The two pictures of the slot; the choices of scale and picture stay.
    void setPictures(const QImage& imported, const QImage& shown);
    int scale() const;
    bool showsGame() const;
    // The picture drawn, at its scale.
    QImage drawn() const;

    QRadioButton* scaleButton(int i) const { return scaleButtons_[i]; }
    QRadioButton* importedButton() const { return importedButton_; }
    QRadioButton* shownButton() const { return shownButton_; }

private:
    void redraw();

    QImage imported_;
    QImage shown_;
    std::array<QRadioButton*, kScales.size()> scaleButtons_{};
    QRadioButton* importedButton_;
    QRadioButton* shownButton_;
    QScrollArea* area_;
    QLabel* view_;
};

}  // namespace kao::editor
