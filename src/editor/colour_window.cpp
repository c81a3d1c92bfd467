#include "editor/colour_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include "platform/dialogs.h"
#include "platform/widgets/controls.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

constexpr int kClientWidth = 724;
constexpr int kClientHeight = 499;
constexpr int kChannelRowStep = 24;  // scroll bars, letters and boxes of one size stand 24 apart

// Where each size's controls stand inside the frame.
struct SizeLayout {
    const char16_t* name;  // L, M, S as in the controls' names
    QRect display;         // including the 1-pixel border
    QPoint firstBar;       // red; green and blue below it
    int barWidth;
    int letterX;
    int boxX;
    QPoint liveApply;
    QPoint grey;
    QRect apply;
    const char16_t* applyName;
};
const SizeLayout kSizeLayouts[kSlotCount] = {
    {u"L", {8, 16, 242, 242}, {8, 272}, 225, 240, 256, {8, 344}, {8, 368}, {104, 400, 65, 25}, u"Command2"},
    {u"M", {280, 16, 98, 122}, {392, 24}, 233, 632, 648, {392, 96}, {392, 112}, {496, 128, 65, 25}, u"Command3"},
    {u"S", {280, 160, 62, 62}, {392, 160}, 233, 632, 648, {392, 232}, {392, 248}, {496, 272, 65, 25}, u"Command4"},
};
constexpr int kBarHeight = 17;
constexpr QSize kLetterSize{10, 17};
constexpr QSize kBoxSize{41, 18};
constexpr QSize kLiveApplySize{113, 12};
constexpr QSize kGreySize{57, 12};
// The style's tick box is taller than 12 pixels; the boxes grow to 16 about the same middle line,
// which the 16-pixel pitch of the M and S boxes still allows.
constexpr int kCheckGrowth = 4;
QRect CheckRect(QPoint p, QSize s) { return QRect(p, s).adjusted(0, -kCheckGrowth / 2, 0, kCheckGrowth / 2); }

struct ChannelLook {
    char16_t letter;
    QColor colour;
};
const ChannelLook kChannelLooks[kChannelCount] = {{u'R', QColor(255, 0, 0)}, {u'G', QColor(0, 128, 0)}, {u'B', QColor(0, 0, 255)}};

using platform::ControlName;
using platform::MakeControl;

QRect At(QPoint p, QSize s) { return QRect(p, s); }

}  // namespace

ColourWindow::ColourWindow(SlotTarget& target, std::array<QImage, kSlotCount> sources, QWidget* editorWindow)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      target_(target), editor_(editorWindow), adjuster_(std::move(sources))
{
    setObjectName(u"Form3"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"颜色调试"_s);
    QFont font(u"WenQuanYi Micro Hei"_s);
    font.setPointSize(9);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    frame_ = MakeControl<QGroupBox>(this, u"Frame1"_s, {8, 8, 713, 433});
    for (int s = 0; s < kSlotCount; ++s) BuildSize(s);

    okButton_ = MakeControl<QPushButton>(this, u"Command5"_s, {480, 456, 89, 33}, u"确定"_s);
    exitButton_ = MakeControl<QPushButton>(this, u"Command1"_s, {616, 456, 89, 33}, u"退出"_s);
    connect(okButton_, &QPushButton::clicked, this, &ColourWindow::Confirm);
    connect(exitButton_, &QPushButton::clicked, this, &QWidget::close);
    platform::ClickOnEscape(exitButton_);

    for (int s = 0; s < kSlotCount; ++s) ShowDisplay(s);

    if (editor_) {
        editor_->setEnabled(false);
        // The editor's slots are gone with it: nothing could be handed back.
        connect(editorWindow, &QObject::destroyed, this, &QWidget::close);
    }
}

ColourWindow::~ColourWindow() { ReleaseEditor(); }

void ColourWindow::BuildSize(int s)
{
    const SizeLayout& l = kSizeLayouts[s];
    const QString name = QString::fromUtf16(l.name);
    SizeControls& c = sizes_[s];

    c.display = MakeControl<QLabel>(frame_, ControlName(u"PicTmp", s), l.display);
    c.display->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.display->setLineWidth(1);
    c.display->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QFont letterFont(u"Arial Black"_s);
    letterFont.setFamilies({u"Arial Black"_s, u"DejaVu Sans"_s});
    letterFont.setPointSize(9);
    letterFont.setWeight(QFont::Black);
    static const char16_t* const kBoxNames[kSlotCount] = {u"txLRGB", u"txMRGB", u"txSRGB"};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const int y = l.firstBar.y() + ch * kChannelRowStep;
        const QString letter(kChannelLooks[ch].letter);

        QScrollBar* bar = MakeControl<QScrollBar>(frame_, name + u'_' + letter, {l.firstBar.x(), y, l.barWidth, kBarHeight},
                                                  Qt::Horizontal);
        bar->setRange(kFactorScrollMinimum, kFactorScrollMaximum);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(kFactorScrollInitial);
        // Tracking is on, so a dragged thumb reports every move here as well.
        connect(bar, &QScrollBar::valueChanged, this, [this, s, ch](int value) { ScrollChanged(s, ch, value); });
        c.bars[ch] = bar;

        QLabel* label =
            MakeControl<QLabel>(frame_, ControlName(u"Label1", s * kChannelCount + ch), At({l.letterX, y}, kLetterSize), letter);
        label->setFont(letterFont);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kChannelLooks[ch].colour);
        label->setPalette(palette);

        c.boxes[ch] = MakeControl<QLineEdit>(frame_, ControlName(kBoxNames[s], ch), At({l.boxX, y}, kBoxSize),
                                             FactorText(kFactorScrollInitial));
    }

    c.liveApply = MakeControl<QCheckBox>(frame_, ControlName(u"CkOpr", s), CheckRect(l.liveApply, kLiveApplySize),
                                         u"操作既所见"_s);
    c.liveApply->setChecked(true);

    c.grey = MakeControl<QCheckBox>(frame_, ControlName(u"CKHD", s), CheckRect(l.grey, kGreySize), u"灰度"_s);
    connect(c.grey, &QCheckBox::clicked, this, [this, s] { Adjust(s); });

    c.apply = MakeControl<QPushButton>(frame_, QString::fromUtf16(l.applyName), l.apply, u"处理"_s);
    connect(c.apply, &QPushButton::clicked, this, [this, s] { Adjust(s); });
}

void ColourWindow::ScrollChanged(int size, int channel, int value)
{
    sizes_[size].boxes[channel]->setText(FactorText(value));
    if (sizes_[size].liveApply->isChecked()) Adjust(size);
}

void ColourWindow::Adjust(int size)
{
    // Synchronous: the next scroll event is handled only after this one is shown, so the display
    // always ends with the last request and no two adjustments share a picture.
    const SizeControls& c = sizes_[size];
    const ChannelFactors factors{ReadFactor(c.boxes[kRed]->text()), ReadFactor(c.boxes[kGreen]->text()),
                                 ReadFactor(c.boxes[kBlue]->text())};
    adjuster_.RGBChange(size, factors, c.grey->isChecked());
    ShowDisplay(size);
}

void ColourWindow::ShowDisplay(int size)
{
    sizes_[size].display->setPixmap(QPixmap::fromImage(adjuster_.display(size)));
}

void ColourWindow::Confirm()
{
    // The sizes whose picture the adjustments changed, as one change. A size shown as it came in
    // stays as the editor holds it: its S corners are not whitened into unsaved work.
    std::array<std::optional<QImage>, kSlotCount> adjusted;
    for (int s = 0; s < kSlotCount; ++s)
        if (adjuster_.display(s) != adjuster_.source(s)) adjusted[s] = adjuster_.display(s);
    target_.SetSlotPictures(adjusted, ChangeKind::Colour);
    close();
}

void ColourWindow::closeEvent(QCloseEvent* event)
{
    // "退出", "确定" and the frame's close box all end here.
    ReleaseEditor();
    QWidget::closeEvent(event);
}

void ColourWindow::ReleaseEditor()
{
    if (!editor_) return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    editor->setEnabled(true);
    editor->activateWindow();
}

ColourWindow* OpenColourWindow(SlotTarget& target, QWidget* editorWindow)
{
    Result<std::array<QImage, kSlotCount>> sources = LoadColourSources(target.slotPictures());
    if (!sources) {
        platform::Dialogs().ShowMessage(editorWindow, {platform::MessageIcon::Error, QString(),
                                                       QString::fromStdString(sources.error().message),
                                                       platform::MessageButtons::Ok});
        return nullptr;
    }
    auto* window = new ColourWindow(target, std::move(*sources), editorWindow);
    // Kept above the editor without being its child: a child would be disabled with it.
    window->winId();
    if (editorWindow && editorWindow->window()->windowHandle())
        window->windowHandle()->setTransientParent(editorWindow->window()->windowHandle());
    const QScreen* screen = editorWindow ? editorWindow->screen() : window->screen();
    if (screen)
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
    window->show();
    return window;
}

}  // namespace kao::editor
