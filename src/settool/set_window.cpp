/*
 * Builds the settings tool's fixed-size window from absolute rectangles: an edit-data frame with
 * row 0, the manual-path box and the Wine prefix row, and a paths frame with the two folder rows,
 * rows 1 to 6 and their buttons. Every button and the manual box call one SettingsTool action and
 * then ShowTool, which copies all of the tool's state into the controls. The window keeps no state
 * of its own beyond its widgets. ShowRow paints a row's path, its status colours and its attribute
 * marks.
 */
#include "settool/set_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/widgets/controls.h"

using namespace Qt::StringLiterals;

namespace kao::settool {
namespace {

using platform::ControlName;
using platform::MakeControl;

// The height of every box, label and mark in a row.
constexpr int kRowHeight = 21;
// The width of both frames; the marks of a row end 8 pixels short of it.
constexpr int kFrameWidth = 737;
// Path and status columns (Text1(i), Text2(i)), the same in both frames.
constexpr int kPathX = 144;
constexpr int kPathWidth = 345;
constexpr int kStatusX = 488;
constexpr int kStatusWidth = 73;
// The system and hidden marks stand this far right of the read-only mark.
constexpr int kSystemOffset = 48;
// The hidden mark takes the rest of the row up to the frame's right edge less 8.
constexpr int kHiddenOffset = 104;
// Rows 1 to 6 in the paths frame; row 0 sits in the edit-data frame.
constexpr std::array<int, kRowCount> kRowY{24, 80, 104, 128, 184, 208, 232};
// Rows 1 to 3 sit below the game-folder row at 56, and rows 4 to 6 below the added-folder row at
// 152, each 24 apart.
constexpr int kGameFolderY = 56;
constexpr int kAddedFolderY = 152;
// The Wine prefix row beside the manual box, between the two frames: the caption over the paths
// frame's path column, the box ending at x 737 with that frame's browse buttons.
constexpr int kPrefixY = 78;
// The caption runs from 152 to 224, 72 pixels wide; the box runs from 224 to 737, 513 wide.
constexpr int kPrefixCaptionX = 8 + kPathX;
constexpr int kPrefixBoxX = 224;
constexpr int kPrefixBoxWidth = 737 - kPrefixBoxX;

constexpr QRgb kPathBack = qRgb(255, 255, 192);
constexpr QRgb kFolderBack = qRgb(224, 224, 224);
constexpr QRgb kFolderText = qRgb(0, 0, 255);
constexpr QRgb kDisabledText = qRgb(128, 128, 128);

struct StatusLook {
    FileStatus status;
    const char16_t* text;
    QRgb back;
    QRgb fore;
};

constexpr StatusLook kStatusLooks[] = {
    {FileStatus::Unchecked, u"", qRgb(255, 255, 0), qRgb(0, 0, 0)},
    {FileStatus::Found, kStatusFound, qRgb(0, 255, 100), qRgb(255, 0, 255)},
    {FileStatus::Missing, kStatusMissing, qRgb(255, 30, 30), qRgb(222, 255, 0)},
};

// A status missing from the table falls back to the Unchecked look.
const StatusLook& LookOf(FileStatus status)
{
    for (const StatusLook& look : kStatusLooks)
        if (look.status == status) return look;
    return kStatusLooks[0];
}

// A box's colours in every state; a path box greys its text when disabled.
void SetBoxColours(QLineEdit* box, QRgb back, QRgb fore, bool greyWhenDisabled)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(back));
    palette.setColor(QPalette::Text, QColor(fore));
    // Only the disabled text colour is set apart; every other state uses back and fore.
    if (greyWhenDisabled) palette.setColor(QPalette::Disabled, QPalette::Text, QColor(kDisabledText));
    box->setPalette(palette);
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect place)
{
    auto* box = MakeControl<QLineEdit>(parent, name, place);
    // Paths change only through the buttons; the text can still be selected and copied.
    box->setReadOnly(true);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, QRect place)
{
    auto* label = MakeControl<QLabel>(parent, name, place, text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The indicators show the file's attributes; a click must not make them say otherwise.
QCheckBox* MakeIndicator(QWidget* parent, const QString& name, const QString& text, QRect place)
{
    auto* box = MakeControl<QCheckBox>(parent, name, place, text);
    // Clicks pass through to the frame, and with no focus the keyboard cannot toggle the mark
    // either.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void ShowPath(QLineEdit* box, const QString& path)
{
    box->setText(path);
    box->setCursorPosition(0);  // the start of a long path says more than its end
}

}  // namespace

SetWindow::SetWindow(SettingsTool& tool, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      tool_(tool)
{
    // Set first, so the dialogs any action opens are owned by this window.
    tool_.SetDialogOwner(this);
    setObjectName(u"SetWindow"_s);
    setWindowTitle(QString::fromUtf16(kWindowCaption));
    QFont font(u"WenQuanYi Micro Hei"_s);
    font.setPointSize(9);
    setFont(font);
    // Fixed before the centring below, which reads size().
    setFixedSize(kClientWidth, kClientHeight);

    BuildEditDataFrame();
    manualBox_ = MakeControl<QCheckBox>(this, u"ck_NOAUTO"_s, {8, 80, 121, 17}, u"手动指定路径"_s);
    prefixCaption_ = MakeLabel(this, u"Label4"_s, QString::fromUtf16(kPrefixCaption),
                               {kPrefixCaptionX, kPrefixY, kPrefixBoxX - kPrefixCaptionX, kRowHeight});
    prefixBox_ = MakeBox(this, u"Text4"_s, {kPrefixBoxX, kPrefixY, kPrefixBoxWidth, kRowHeight});
    SetBoxColours(prefixBox_, kFolderBack, kFolderText, true);
    BuildPathsFrame();
    refreshButton_ = MakeControl<QPushButton>(this, u"Command1"_s, {296, 456, 121, 33}, u"读取配置文件"_s);
    saveButton_ = MakeControl<QPushButton>(this, u"Command5"_s, {424, 456, 121, 33}, u"保存到SET.INI"_s);

    // Both Build functions must have run by now: the connections below read the buttons they
    // create.
    const auto on = [this](QPushButton* button, auto action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            action();
            // ShowTool runs after every action, so the window shows whatever the tool now holds,
            // whether or not the action succeeded.
            ShowTool();
        });
    };
    on(refreshButton_, [this] { tool_.Refresh(); });
    for (int i = 0; i < static_cast<int>(browseButtons_.size()); ++i) on(browseButtons_[i], [this, i] { tool_.Browse(i); });
    on(documentsFolderButton_, [this] { tool_.UseDocumentsFolder(); });
    on(gameFolderButton_, [this] { tool_.UseGameFolder(); });
    on(clearAttributesButton_, [this] { tool_.ClearAttributes(); });
    on(saveButton_, [this] { tool_.Save(); });
    // clicked is emitted only when the user clicks, not by the setChecked in ShowTool, so
    // refreshing the window cannot call SetManual again.
    connect(manualBox_, &QCheckBox::clicked, this, [this](bool ticked) {
        tool_.SetManual(ticked);
        ShowTool();
    });

    // screen() can be null, and then the window keeps its default place.
    if (const QScreen* screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    ShowTool();
}

void SetWindow::BuildEditDataFrame()
{
    editDataFrame_ = MakeControl<QGroupBox>(this, u"Frame2"_s, {8, 8, kFrameWidth, 57});
    browseButtons_[kBrowseEditData] = MakeControl<QPushButton>(editDataFrame_, ControlName(u"Command3", kBrowseEditData),
                                                               {8, 24, 49, kRowHeight}, u"浏览"_s);
    // Row 0 lives in this frame, with its label at 64 and its marks at 568.
    BuildRow(editDataFrame_, 0, 64, 568);
}

void SetWindow::BuildPathsFrame()
{
    pathsFrame_ = MakeControl<QGroupBox>(this, u"Frame1"_s, {8, 104, kFrameWidth, 313});

    // The heading is 737 - 144 - 8 = 585 pixels wide.
    heading_ = MakeControl<QLabel>(pathsFrame_, u"Label3"_s, {144, 16, kFrameWidth - 144 - 8, 38},
                                   u"自定义主头像，追加头像路径"_s);
    QFont headingFont(u"隶书"_s);
    // These are tried in order, falling back to the window's own font family.
    headingFont.setFamilies({u"隶书"_s, u"LiSu"_s, u"WenQuanYi Micro Hei"_s});
    headingFont.setPointSizeF(26.25);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    // The heading stays red while the frame is disabled.
    QPalette red = heading_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    heading_->setPalette(red);

    const std::array<const char16_t*, 2> folderCaptions{u"主头像路径：", u"追加头像路径："};
    const std::array<int, 2> folderY{kGameFolderY, kAddedFolderY};
    for (int f = 0; f < 2; ++f) {
        folderCaptions_[f] = MakeLabel(pathsFrame_, ControlName(u"Label2", f), QString::fromUtf16(folderCaptions[f]),
                                       {16, folderY[f], kPathX - 16, kRowHeight});
        // The folder box runs from 144 to 673, leaving room for the browse button at 680.
        folderBoxes_[f] = MakeBox(pathsFrame_, ControlName(u"Text3", f), {kPathX, folderY[f], 529, kRowHeight});
        SetBoxColours(folderBoxes_[f], kFolderBack, kFolderText, true);
        browseButtons_[f] =
            MakeControl<QPushButton>(pathsFrame_, ControlName(u"Command3", f), {680, folderY[f], 49, kRowHeight}, u"浏览"_s);
    }
    // Rows 1 to kRowCount - 1, with labels at 16 and marks at 576.
    for (int i = 1; i < kRowCount; ++i) BuildRow(pathsFrame_, i, 16, 576);

    documentsFolderButton_ =
        MakeControl<QPushButton>(pathsFrame_, u"Command6"_s, {24, 256, 121, 33}, u"调用我的文档目录"_s);
    gameFolderButton_ = MakeControl<QPushButton>(pathsFrame_, u"Command7"_s, {152, 256, 121, 33}, u"调用游戏目录"_s);
    clearAttributesButton_ = MakeControl<QPushButton>(pathsFrame_, u"Command2"_s, {576, 264, 137, 33}, u"取消只读属性"_s);
}

void SetWindow::BuildRow(QWidget* frame, int i, int labelX, int checkX)
{
    // i indexes both kRowY and rows_, so it must be below kRowCount.
    const int y = kRowY[static_cast<size_t>(i)];
    Row& row = rows_[static_cast<size_t>(i)];
    row.caption = MakeLabel(frame, ControlName(u"Label1", i), QString::fromUtf16(kRows[static_cast<size_t>(i)].caption),
                            {labelX, y, kPathX - labelX, kRowHeight});
    row.path = MakeBox(frame, ControlName(u"Text1", i), {kPathX, y, kPathWidth, kRowHeight});
    SetBoxColours(row.path, kPathBack, qRgb(0, 0, 0), true);
    row.status = MakeBox(frame, ControlName(u"Text2", i), {kStatusX, y, kStatusWidth, kRowHeight});
    const int right = kFrameWidth - 8;
    // The read-only mark is 48 wide and the system mark 56; the hidden mark gets 729 - 576 - 104 =
    // 49 in the paths frame and 57 in the edit-data frame.
    row.readOnly = MakeIndicator(frame, ControlName(u"Check1", i), u"只读"_s, {checkX, y, kSystemOffset, kRowHeight});
    row.system = MakeIndicator(frame, ControlName(u"Check2", i), u"系统"_s,
                               {checkX + kSystemOffset, y, kHiddenOffset - kSystemOffset, kRowHeight});
    row.hidden = MakeIndicator(frame, ControlName(u"Check3", i), u"隐藏"_s,
                               {checkX + kHiddenOffset, y, right - checkX - kHiddenOffset, kRowHeight});
}

void SetWindow::Start()
{
    // The tool starts before the first ShowTool, which reads its state.
    tool_.Start();
    ShowTool();
}

void SetWindow::ShowTool()
{
    manualBox_->setChecked(tool_.manual());
    // The path controls follow manualControlsEnabled, while the prefix row below follows manual()
    // itself.
    const bool manual = tool_.manualControlsEnabled();
    // Row 0 is never disabled here: it sits in the edit-data frame.
    for (int i = 1; i < kRowCount; ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        for (QWidget* control : std::initializer_list<QWidget*>{row.caption, row.path, row.readOnly, row.system, row.hidden})
            control->setEnabled(manual);
    }
    for (int f = 0; f < 2; ++f) {
        folderCaptions_[f]->setEnabled(manual);
        folderBoxes_[f]->setEnabled(manual);
        browseButtons_[f]->setEnabled(manual);
    }
    // Disabling the frame also disables everything in it, including the documents and game folder
    // buttons, which get no call of their own.
    pathsFrame_->setEnabled(manual);
    clearAttributesButton_->setEnabled(manual);

    // The prefix belongs to the registry mode: greyed while the paths are given by hand.
    const auto& prefix = tool_.winePrefix();
    // No value leaves the box empty, an empty value shows kNoPrefixFound, and anything else shows
    // the path.
    ShowPath(prefixBox_, !prefix ? QString() : prefix->isEmpty() ? QString::fromUtf16(kNoPrefixFound) : *prefix);
    prefixCaption_->setEnabled(!tool_.manual());
    prefixBox_->setEnabled(!tool_.manual());

    ShowPath(folderBoxes_[0], tool_.GAMEPATH());
    ShowPath(folderBoxes_[1], tool_.EDITKAOPATH());
    // Row 0 is shown as well.
    for (int i = 0; i < kRowCount; ++i) ShowRow(i);
}

void SetWindow::ShowRow(int i)
{
    const FileRow& model = tool_.row(i);
    const Row& row = rows_[static_cast<size_t>(i)];
    ShowPath(row.path, model.path);
    const StatusLook& look = LookOf(model.status);
    // The Unchecked look has empty text, so an unchecked row shows only its yellow box.
    row.status->setText(QString::fromUtf16(look.text));
    // The status keeps its colours while the paths frame is disabled: it reports, it is not a
    // control.
    SetBoxColours(row.status, look.back, look.fore, false);
    row.readOnly->setChecked(model.indicators.readOnly);
    row.system->setChecked(model.indicators.system);
    row.hidden->setChecked(model.indicators.hidden);
}

}  // namespace kao::settool
