#include "settool/set_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace kao::settool {
namespace {

constexpr int kRowHeight = 21;
constexpr int kFrameWidth = 737;
// Text1(i) and Text2(i) columns, the same in both frames.
constexpr int kPathX = 144;
constexpr int kPathWidth = 345;
constexpr int kStatusX = 488;
constexpr int kStatusWidth = 73;
// Check2 and Check3 stand this far right of Check1.
constexpr int kSystemOffset = 48;
constexpr int kHiddenOffset = 104;
// Rows 1 to 6 in Frame1; row 0 sits in Frame2.
constexpr std::array<int, kRowCount> kRowY{24, 80, 104, 128, 184, 208, 232};
constexpr int kGameFolderY = 56;
constexpr int kAddedFolderY = 152;
// The Wine prefix row beside ck_NOAUTO, between the two frames: the caption over Frame1's path
// column, the box ending at x 737 with Frame1's browse buttons.
constexpr int kPrefixY = 78;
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
    if (greyWhenDisabled) palette.setColor(QPalette::Disabled, QPalette::Text, QColor(kDisabledText));
    box->setPalette(palette);
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    // Paths change only through the buttons; the text can still be selected and copied.
    box->setReadOnly(true);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, QRect place)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

// The indicators show the file's attributes; a click must not make them say otherwise.
QCheckBox* MakeIndicator(QWidget* parent, const QString& name, const QString& text, QRect place)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QString Indexed(const char16_t* control, int i)
{
    return QString::fromUtf16(control) + u'(' + QString::number(i) + u')';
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
    tool_.SetDialogOwner(this);
    setObjectName(u"SetWindow"_s);
    setWindowTitle(QString::fromUtf16(kWindowCaption));
    QFont font(u"WenQuanYi Micro Hei"_s);
    font.setPointSize(9);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    BuildFrame2();
    ck_NOAUTO = new QCheckBox(u"手动指定路径"_s, this);
    ck_NOAUTO->setObjectName(u"ck_NOAUTO"_s);
    ck_NOAUTO->setGeometry(8, 80, 121, 17);
    Label4 = MakeLabel(this, u"Label4"_s, QString::fromUtf16(kPrefixCaption),
                       {kPrefixCaptionX, kPrefixY, kPrefixBoxX - kPrefixCaptionX, kRowHeight});
    Text4 = MakeBox(this, u"Text4"_s, {kPrefixBoxX, kPrefixY, kPrefixBoxWidth, kRowHeight});
    SetBoxColours(Text4, kFolderBack, kFolderText, true);
    BuildFrame1();
    Command1 = MakeButton(this, u"Command1"_s, u"读取配置文件"_s, {296, 456, 121, 33});
    Command5 = MakeButton(this, u"Command5"_s, u"保存到SET.INI"_s, {424, 456, 121, 33});

    const auto on = [this](QPushButton* button, auto action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            action();
            ShowTool();
        });
    };
    on(Command1, [this] { tool_.Refresh(); });
    for (int i = 0; i < static_cast<int>(Command3.size()); ++i) on(Command3[i], [this, i] { tool_.Browse(i); });
    on(Command6, [this] { tool_.UseDocumentsFolder(); });
    on(Command7, [this] { tool_.UseGameFolder(); });
    on(Command2, [this] { tool_.ClearAttributes(); });
    on(Command5, [this] { tool_.Save(); });
    connect(ck_NOAUTO, &QCheckBox::clicked, this, [this](bool ticked) {
        tool_.SetManual(ticked);
        ShowTool();
    });

    if (const QScreen* screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    ShowTool();
}

void SetWindow::BuildFrame2()
{
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(u"Frame2"_s);
    Frame2->setGeometry(8, 8, kFrameWidth, 57);
    Command3[kBrowseEditData] = MakeButton(Frame2, Indexed(u"Command3", kBrowseEditData), u"浏览"_s, {8, 24, 49, kRowHeight});
    BuildRow(Frame2, 0, 64, 568);
}

void SetWindow::BuildFrame1()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(u"Frame1"_s);
    Frame1->setGeometry(8, 104, kFrameWidth, 313);

    Label3 = new QLabel(u"自定义主头像，追加头像路径"_s, Frame1);
    Label3->setObjectName(u"Label3"_s);
    Label3->setGeometry(144, 16, kFrameWidth - 144 - 8, 38);
    QFont heading(u"隶书"_s);
    heading.setFamilies({u"隶书"_s, u"LiSu"_s, u"WenQuanYi Micro Hei"_s});
    heading.setPointSizeF(26.25);
    heading.setBold(true);
    Label3->setFont(heading);
    // The heading stays red while the frame is disabled.
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label3->setPalette(red);

    const std::array<const char16_t*, 2> folderCaptions{u"主头像路径：", u"追加头像路径："};
    const std::array<int, 2> folderY{kGameFolderY, kAddedFolderY};
    for (int f = 0; f < 2; ++f) {
        Label2[f] = MakeLabel(Frame1, Indexed(u"Label2", f), QString::fromUtf16(folderCaptions[f]),
                              {16, folderY[f], kPathX - 16, kRowHeight});
        Text3[f] = MakeBox(Frame1, Indexed(u"Text3", f), {kPathX, folderY[f], 529, kRowHeight});
        SetBoxColours(Text3[f], kFolderBack, kFolderText, true);
        Command3[f] = MakeButton(Frame1, Indexed(u"Command3", f), u"浏览"_s, {680, folderY[f], 49, kRowHeight});
    }
    for (int i = 1; i < kRowCount; ++i) BuildRow(Frame1, i, 16, 576);

    Command6 = MakeButton(Frame1, u"Command6"_s, u"调用我的文档目录"_s, {24, 256, 121, 33});
    Command7 = MakeButton(Frame1, u"Command7"_s, u"调用游戏目录"_s, {152, 256, 121, 33});
    Command2 = MakeButton(Frame1, u"Command2"_s, u"取消只读属性"_s, {576, 264, 137, 33});
}

void SetWindow::BuildRow(QWidget* frame, int i, int labelX, int checkX)
{
    const int y = kRowY[static_cast<size_t>(i)];
    Label1[i] = MakeLabel(frame, Indexed(u"Label1", i), QString::fromUtf16(kRows[static_cast<size_t>(i)].caption),
                          {labelX, y, kPathX - labelX, kRowHeight});
    Text1[i] = MakeBox(frame, Indexed(u"Text1", i), {kPathX, y, kPathWidth, kRowHeight});
    SetBoxColours(Text1[i], kPathBack, qRgb(0, 0, 0), true);
    Text2[i] = MakeBox(frame, Indexed(u"Text2", i), {kStatusX, y, kStatusWidth, kRowHeight});
    const int right = kFrameWidth - 8;
    Check1[i] = MakeIndicator(frame, Indexed(u"Check1", i), u"只读"_s, {checkX, y, kSystemOffset, kRowHeight});
    Check2[i] = MakeIndicator(frame, Indexed(u"Check2", i), u"系统"_s,
                              {checkX + kSystemOffset, y, kHiddenOffset - kSystemOffset, kRowHeight});
    Check3[i] = MakeIndicator(frame, Indexed(u"Check3", i), u"隐藏"_s,
                              {checkX + kHiddenOffset, y, right - checkX - kHiddenOffset, kRowHeight});
}

void SetWindow::Start()
{
    tool_.Start();
    ShowTool();
}

void SetWindow::ShowTool()
{
    ck_NOAUTO->setChecked(tool_.manual());
    const bool manual = tool_.manualControlsEnabled();
    for (int i = 1; i < kRowCount; ++i)
        for (QWidget* control : std::initializer_list<QWidget*>{Label1[i], Text1[i], Check1[i], Check2[i], Check3[i]})
            control->setEnabled(manual);
    for (int f = 0; f < 2; ++f) {
        Label2[f]->setEnabled(manual);
        Text3[f]->setEnabled(manual);
        Command3[f]->setEnabled(manual);
    }
    Frame1->setEnabled(manual);
    Command2->setEnabled(manual);

    // The prefix belongs to the registry mode: greyed while the paths are given by hand.
    const auto& prefix = tool_.winePrefix();
    ShowPath(Text4, !prefix ? QString() : prefix->isEmpty() ? QString::fromUtf16(kNoPrefixFound) : *prefix);
    Label4->setEnabled(!tool_.manual());
    Text4->setEnabled(!tool_.manual());

    ShowPath(Text3[0], tool_.GAMEPATH());
    ShowPath(Text3[1], tool_.EDITKAOPATH());
    for (int i = 0; i < kRowCount; ++i) ShowRow(i);
}

void SetWindow::ShowRow(int i)
{
    const FileRow& row = tool_.row(i);
    ShowPath(Text1[i], row.path);
    const StatusLook& look = LookOf(row.status);
    Text2[i]->setText(QString::fromUtf16(look.text));
    // The status keeps its colours while Frame1 is disabled: it reports, it is not a control.
    SetBoxColours(Text2[i], look.back, look.fore, false);
    Check1[i]->setChecked(row.indicators.readOnly);
    Check2[i]->setChecked(row.indicators.system);
    Check3[i]->setChecked(row.indicators.hidden);
}

}  // namespace kao::settool
