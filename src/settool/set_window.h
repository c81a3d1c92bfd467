#pragma once
// The settings tool's window: fixed controls at fixed places; each button is one call into the
// model followed by showing the model again.

#include "settool/settings_tool.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kao::settool {

inline constexpr char16_t kWindowCaption[] = u"岚渊 头像编辑器 新武将编辑器 SET.INI 配置工具 by Qorin B1202";
inline constexpr int kClientWidth = 751;
inline constexpr int kClientHeight = 536;

class SetWindow final : public QWidget {
    Q_OBJECT

public:
    // The model is not owned and outlives the window. Child widgets carry the control names
    // ("Command1", "Text1(3)", "ck_NOAUTO" ...) as object names.
    explicit SetWindow(SettingsTool& tool, QWidget* parent = nullptr);
    ~SetWindow() override { tool_.SetDialogOwner(nullptr); }

    // The window opens (the model's start), then shows the model.
    void Start();
    // Puts the model's paths, rows, flag and enabled controls on the screen.
    void ShowTool();

private:
    void BuildFrame2();
    void BuildFrame1();
    void BuildRow(QWidget* frame, int i, int y, int checkX);
    void ShowRow(int i);

    SettingsTool& tool_;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* ck_NOAUTO = nullptr;
    QLabel* Label4 = nullptr;     // caption of the Wine prefix box
    QLineEdit* Text4 = nullptr;   // the Wine prefix the registry was read from
    QLabel* Label3 = nullptr;
    std::array<QLabel*, kRowCount> Label1{};
    std::array<QLineEdit*, kRowCount> Text1{};
    std::array<QLineEdit*, kRowCount> Text2{};
    std::array<QCheckBox*, kRowCount> Check1{};
    std::array<QCheckBox*, kRowCount> Check2{};
    std::array<QCheckBox*, kRowCount> Check3{};
    std::array<QLabel*, 2> Label2{};
    std::array<QLineEdit*, 2> Text3{};
    std::array<QPushButton*, 3> Command3{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
};

}  // namespace kao::settool
