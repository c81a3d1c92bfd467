#pragma once
// The colour window (Form3, "颜色调试"): for each size three channel factors, set by scroll bars
// or typed, a grey switch and live apply. "确定" hands the adjusted pictures to the editor's slots;
// "退出" and the frame's close box drop every change. The editor window stays disabled while the
// window is open, and the window deletes itself when it closes.

#include <QPointer>
#include <QWidget>

#include <array>

#include "editor/colour_adjust.h"
#include "editor/slot_target.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kao::editor {

class ColourWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the sources at once; disables editorWindow until this window closes.
    ColourWindow(SlotTarget& target, std::array<QImage, kSlotCount> sources, QWidget* editorWindow);
    ~ColourWindow() override;

    // Controls by size (0 L, 1 M, 2 S) and channel (kRed, kGreen, kBlue); each carries its
    // described name as objectName.
    QScrollBar* scrollBar(int size, int channel) const { return sizes_[size].bars[channel]; }
    QLineEdit* factorBox(int size, int channel) const { return sizes_[size].boxes[channel]; }
    QCheckBox* liveApplyBox(int size) const { return sizes_[size].liveApply; }
    QCheckBox* greyBox(int size) const { return sizes_[size].grey; }
    QPushButton* applyButton(int size) const { return sizes_[size].apply; }
    QLabel* display(int size) const { return sizes_[size].display; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* exitButton() const { return exitButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct SizeControls {
        QLabel* display = nullptr;
        std::array<QScrollBar*, kChannelCount> bars{};
        std::array<QLineEdit*, kChannelCount> boxes{};
        QCheckBox* liveApply = nullptr;
        QCheckBox* grey = nullptr;
        QPushButton* apply = nullptr;
    };

    void BuildSize(int size);
    void ScrollChanged(int size, int channel, int value);
    // Reads the three factor boxes and the grey switch of the size, adjusts and shows the result.
    void Adjust(int size);
    void ShowDisplay(int size);
    void Confirm();
    void ReleaseEditor();

    SlotTarget& target_;
    QPointer<QWidget> editor_;
    ColourAdjuster adjuster_;
    QGroupBox* frame_ = nullptr;
    std::array<SizeControls, kSlotCount> sizes_;
    QPushButton* okButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

// The editor's "颜色调试": reads the three slots through the slot files, opens the window (not
// modal) and disables editorWindow until it closes. When the slot files cannot be written or
// read, says so in a message and returns nullptr; the editor stays enabled and unchanged.
ColourWindow* OpenColourWindow(SlotTarget& target, QWidget* editorWindow);

}  // namespace kao::editor
