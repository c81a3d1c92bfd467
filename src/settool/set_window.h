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
    // The model is not owned and outlives the window.
    explicit SetWindow(SettingsTool& tool, QWidget* parent = nullptr);
    ~SetWindow() override { tool_.SetDialogOwner(nullptr); }

    // The window opens (the model's start), then shows the model.
    void Start();
    // Puts the model's paths, rows, flag and enabled controls on the screen.
    void ShowTool();

    // The controls, for the tests; each carries its described name as objectName ("Text1(3)").
    QGroupBox* editDataFrame() const { return editDataFrame_; }
    QGroupBox* pathsFrame() const { return pathsFrame_; }
    QCheckBox* manualBox() const { return manualBox_; }
    QLabel* prefixCaption() const { return prefixCaption_; }
    QLineEdit* prefixBox() const { return prefixBox_; }
    QLabel* heading() const { return heading_; }
    QLabel* rowCaption(int i) const { return rows_[i].caption; }
    QLineEdit* rowPath(int i) const { return rows_[i].path; }
    QLineEdit* rowStatus(int i) const { return rows_[i].status; }
    QCheckBox* readOnlyMark(int i) const { return rows_[i].readOnly; }
    QCheckBox* systemMark(int i) const { return rows_[i].system; }
    QCheckBox* hiddenMark(int i) const { return rows_[i].hidden; }
    // By folder: 0 the game folder, 1 the added library's folder.
    QLabel* folderCaption(int f) const { return folderCaptions_[f]; }
    QLineEdit* folderBox(int f) const { return folderBoxes_[f]; }
    // By BrowseButton.
    QPushButton* browseButton(int i) const { return browseButtons_[i]; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* clearAttributesButton() const { return clearAttributesButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* documentsFolderButton() const { return documentsFolderButton_; }
    QPushButton* gameFolderButton() const { return gameFolderButton_; }

private:
    // One of the seven file rows.
    struct Row {
        QLabel* caption = nullptr;     // Label1(i)
        QLineEdit* path = nullptr;     // Text1(i)
        QLineEdit* status = nullptr;   // Text2(i)
        QCheckBox* readOnly = nullptr;  // Check1(i)
        QCheckBox* system = nullptr;    // Check2(i)
        QCheckBox* hidden = nullptr;    // Check3(i)
    };

    void BuildEditDataFrame();
    void BuildPathsFrame();
    void BuildRow(QWidget* frame, int i, int labelX, int checkX);
    void ShowRow(int i);

    SettingsTool& tool_;

    QGroupBox* editDataFrame_ = nullptr;
    QGroupBox* pathsFrame_ = nullptr;
    QCheckBox* manualBox_ = nullptr;
    QLabel* prefixCaption_ = nullptr;  // the Wine prefix the registry was read from
    QLineEdit* prefixBox_ = nullptr;
    QLabel* heading_ = nullptr;
    std::array<Row, kRowCount> rows_{};
    std::array<QLabel*, 2> folderCaptions_{};
    std::array<QLineEdit*, 2> folderBoxes_{};
    std::array<QPushButton*, 3> browseButtons_{};
    QPushButton* refreshButton_ = nullptr;
    QPushButton* clearAttributesButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* documentsFolderButton_ = nullptr;
    QPushButton* gameFolderButton_ = nullptr;
};

}  // namespace kao::settool
