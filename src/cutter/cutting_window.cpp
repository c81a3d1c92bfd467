#include "cutter/cutting_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <functional>

#include "platform/dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {

namespace {

constexpr int kClientWidth = 1010;
constexpr int kClientHeight = 704;
constexpr QRect kViewportRect{3, 3, 753, 697};
constexpr QRect kVerticalScrollRect{735, 0, 17, 681};
constexpr QRect kHorizontalScrollRect{0, 679, 737, 17};
// Initial range of the two canvas scroll bars, before the first picture sets it.
constexpr int kInitialScrollMaximum = 100;
constexpr int kScrollSmallStep = 1;
constexpr int kScrollLargeStep = 10;

constexpr QRect kTargetRects[editor::kSlotCount] = {{760, 8, 137, 17}, {760, 288, 97, 17}, {904, 288, 97, 17}};
constexpr QPoint kPreviewPlaces[editor::kSlotCount] = {{760, 32}, {760, 312}, {904, 312}};
// Previews show their picture inside a one-pixel border.
constexpr int kPreviewBorder = 1;

QString Indexed(const char16_t* control, int i)
{
    return QString::fromUtf16(control) + u'(' + QString::number(i) + u')';
}

float Twips(int pixels)
{
    return static_cast<float>(pixels * kTwipsPerPixel);
}

QPoint PixelPoint(QPointF twips)
{
    return {TwipsToPixels(twips.x()), TwipsToPixels(twips.y())};
}

QRect PixelRect(const TwipsRect& r)
{
    return {TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width), TwipsToPixels(r.height)};
}

QPointer<CuttingWindow>& TheWindow()
{
    static QPointer<CuttingWindow> window;
    return window;
}

}  // namespace

// The canvas Picture1: the model's canvas where it shows, and the mouse on it.
class CanvasBox : public QWidget {
public:
    CanvasBox(const CutterModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

    std::function<void(QPoint)> onPress;
    std::function<void(QPoint, Qt::MouseButtons)> onMove;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        model_.DrawCanvas(p, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override { onPress(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override { onMove(event->position().toPoint(), event->buttons()); }

private:
    const CutterModel& model_;
};

// The manual rectangle MTSP and the fixed frames SP1: transparent, with a one-pixel flat border
// drawn inside their rectangle.
class OutlineBox : public QWidget {
public:
    using QWidget::QWidget;

    std::function<void(QPoint, Qt::MouseButton)> onPress;
    std::function<void(QPoint, Qt::MouseButtons)> onMove;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onPress) onPress(event->position().toPoint(), event->button());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (onMove) onMove(event->position().toPoint(), event->buttons());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (onClick && rect().contains(event->position().toPoint())) onClick();
    }
};

// A preview PicTmp(k): the model's preview picture inside a one-pixel border.
class PreviewBox : public QWidget {
public:
    PreviewBox(const CutterModel& model, int k, QWidget* parent) : QWidget(parent), model_(model), k_(k)
    {
        const QSize inner = editor::SlotSize(k);
        setFixedSize(inner.width() + 2 * kPreviewBorder, inner.height() + 2 * kPreviewBorder);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawImage(kPreviewBorder, kPreviewBorder, model_.preview(k_));
    }

private:
    const CutterModel& model_;
    int k_;
};

Status OpenCuttingWindow(const QString& path, editor::SlotTarget& target)
{
    QPointer<CuttingWindow>& window = TheWindow();
    if (!window) {
        // The editor asks for the window: a failed start is its message.
        Result<ImagingToken> token = StartImagingOrReport(dynamic_cast<QWidget*>(&target));
        if (!token) return token.error();
        window = new CuttingWindow(*token, target);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        window->setTarget(target);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window->LoadPicToPicbox(path, 1.0f);
}

CuttingWindow* OpenedCuttingWindow()
{
    return TheWindow();
}

CuttingWindow::CuttingWindow(ImagingToken token, editor::SlotTarget& target, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(QPalette().color(QPalette::Base)),
      token_(token),
      target_(&target)
{
    setObjectName(u"Form_NewPIC"_s);
    setWindowTitle(u"图片处理"_s);
    QFont font(u"WenQuanYi Micro Hei"_s);
    font.setPointSize(9);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    BuildViewport();
    BuildControls();
    Connect();
    setTarget(target);

    if (const QScreen* screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    ShowCanvas();
}

CuttingWindow::~CuttingWindow()
{
    Finish();
}

void CuttingWindow::BuildViewport()
{
    picture2_ = new QWidget(this);
    picture2_->setObjectName(u"Picture2"_s);
    picture2_->setGeometry(kViewportRect);
    picture2_->setAutoFillBackground(true);
    QPalette dark = picture2_->palette();
    dark.setColor(QPalette::Window, kViewportColour);
    picture2_->setPalette(dark);

    // The canvas shows left of and above the scroll bars only, not in the gaps round them.
    auto* canvasArea = new QWidget(picture2_);
    canvasArea->setGeometry(0, 0, kVerticalScrollRect.left(), kHorizontalScrollRect.top());
    picture1_ = new CanvasBox(model_, canvasArea);
    picture1_->setObjectName(u"Picture1"_s);
    picture1_->setGeometry(0, 0, 0, 0);

    mtsp_ = new OutlineBox(picture1_);
    mtsp_->setObjectName(u"MTSP"_s);
    for (int k = 0; k < editor::kSlotCount; ++k) {
        sp1_[k] = new OutlineBox(picture1_);
        sp1_[k]->setObjectName(Indexed(u"SP1", k));
    }

    notice_ = new QLabel(picture2_);
    notice_->setObjectName(u"PictureNotice"_s);
    notice_->setGeometry(0, 0, kVerticalScrollRect.left(), kHorizontalScrollRect.top());
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    QPalette light = notice_->palette();
    light.setColor(QPalette::WindowText, QColor(220, 220, 220));
    notice_->setPalette(light);
    notice_->hide();

    const auto scrollBar = [this](Qt::Orientation orientation, const QString& name, const QRect& place) {
        auto* bar = new QScrollBar(orientation, picture2_);
        bar->setObjectName(name);
        bar->setGeometry(place);
        bar->setRange(0, kInitialScrollMaximum);
        bar->setSingleStep(kScrollSmallStep);
        bar->setPageStep(kScrollLargeStep);
        return bar;
    };
    hVS_ = scrollBar(Qt::Vertical, u"hVS"_s, kVerticalScrollRect);
    hHs_ = scrollBar(Qt::Horizontal, u"hHs"_s, kHorizontalScrollRect);
}

void CuttingWindow::BuildControls()
{
    const QFont font = this->font();
    const auto button = [this](QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setGeometry(place);
        return b;
    };
    const auto radio = [](QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
        auto* b = new QRadioButton(caption, parent);
        b->setObjectName(name);
        b->setGeometry(place);
        return b;
    };

    for (int k = 0; k < editor::kSlotCount; ++k) {
        op_[k] = radio(this, Indexed(u"OP", k), QString::fromUtf16(CutFor(k).caption), kTargetRects[k]);
        picTmp_[k] = new PreviewBox(model_, k, this);
        picTmp_[k]->setObjectName(Indexed(u"PicTmp", k));
        picTmp_[k]->move(kPreviewPlaces[k]);
    }
    op_[0]->setChecked(true);

    label1_ = new QLabel(u"显示倍数"_s, this);
    label1_->setObjectName(u"Label1"_s);
    label1_->setGeometry(760, 448, 48, 12);
    txBS_ = new QLineEdit(u"1"_s, this);
    txBS_->setObjectName(u"txBS"_s);
    txBS_->setGeometry(824, 440, 49, 25);
    cmdPicBS_ = button(this, u"CmdPicBS"_s, u"显示"_s, {880, 440, 57, 25});

    sbbs_ = new QScrollBar(Qt::Horizontal, this);
    sbbs_->setObjectName(u"SBBS"_s);
    sbbs_->setGeometry(760, 472, 241, 17);
    sbbs_->setRange(kZoomSliderMinimum, kZoomSliderMaximum);
    sbbs_->setValue(kZoomSliderStart);
    sbbs_->setSingleStep(1);
    sbbs_->setPageStep(1);

    groupBox1_ = new QGroupBox(this);
    groupBox1_->setObjectName(u"GroupBox1"_s);
    groupBox1_->setGeometry(760, 496, 249, 33);
    mtat_[0] = radio(groupBox1_, u"MTAT(0)"_s, u"手动选择"_s, {8, 8, 73, 17});
    mtat_[1] = radio(groupBox1_, u"MTAT(1)"_s, u"固定选择"_s, {104, 8, 73, 17});
    mtat_[1]->setChecked(true);

    label2_ = new QLabel(u"-"_s, this);
    label2_->setTextFormat(Qt::PlainText);
    // The CJK font draws ● and ◆ as small dots that look alike; the readout is there to tell
    // them apart.
    QFont readout = font;
    readout.setFamilies({u"DejaVu Sans Condensed"_s, u"DejaVu Sans"_s, u"WenQuanYi Micro Hei"_s});
    label2_->setFont(readout);
    label2_->setObjectName(u"Label2"_s);
    label2_->setGeometry(776, 552, 217, 17);
    cmdCutPic_ = button(this, u"cmdCutPic"_s, u"截取图片"_s, {768, 576, 137, 33});
    cmdOK_ = button(this, u"cmdOK"_s, u"确定"_s, {768, 648, 137, 33});
    command1_ = button(this, u"Command1"_s, u"取消"_s, {920, 648, 81, 33});
}

void CuttingWindow::Connect()
{
    connect(hHs_, &QScrollBar::valueChanged, this, [this](int position) {
        model_.ScrollHorizontal(position);
        PlaceCanvas();
    });
    connect(hVS_, &QScrollBar::valueChanged, this, [this](int position) {
        model_.ScrollVertical(position);
        PlaceCanvas();
    });
    connect(sbbs_, &QScrollBar::valueChanged, this, &CuttingWindow::ZoomFromSlider);
    connect(cmdPicBS_, &QPushButton::clicked, this, &CuttingWindow::ZoomFromBox);

    for (int k = 0; k < editor::kSlotCount; ++k)
        connect(op_[k], &QRadioButton::clicked, this, [this, k] {
            model_.SelectTarget(k);
            ShowSelection();
        });
    const SelectionMode modes[2] = {SelectionMode::Manual, SelectionMode::Fixed};
    for (int i = 0; i < 2; ++i)
        connect(mtat_[i], &QRadioButton::clicked, this, [this, mode = modes[i]] {
            model_.SelectMode(mode);
            ShowSelection();
        });

    picture1_->onPress = [this](QPoint at) {
        model_.CanvasMouseDown(Twips(at.x()), Twips(at.y()));
        ShowSelection();
    };
    picture1_->onMove = [this](QPoint at, Qt::MouseButtons buttons) {
        model_.CanvasMouseMove(Twips(at.x()), Twips(at.y()), buttons == Qt::LeftButton);
        ShowSelection();
    };
    mtsp_->onClick = [this] {
        model_.RectangleClicked();
        ShowSelection();
    };
    for (int k = 0; k < editor::kSlotCount; ++k) {
        sp1_[k]->onPress = [this, k](QPoint at, Qt::MouseButton button) {
            model_.FrameMouseDown(k, Twips(at.x()), Twips(at.y()), button == Qt::LeftButton);
            ShowSelection();
        };
        sp1_[k]->onMove = [this, k](QPoint at, Qt::MouseButtons buttons) {
            model_.FrameMouseMove(k, Twips(at.x()), Twips(at.y()), buttons == Qt::LeftButton);
            ShowSelection();
        };
    }

    connect(cmdCutPic_, &QPushButton::clicked, this, [this] {
        model_.Cut();
        picTmp_[model_.target()]->update();
    });
    connect(cmdOK_, &QPushButton::clicked, this, &CuttingWindow::Confirm);
    connect(command1_, &QPushButton::clicked, this, &QWidget::close);
}

void CuttingWindow::setTarget(editor::SlotTarget& target)
{
    target_ = &target;
    disconnect(targetGone_);
    // With its editor gone there is nothing to hand the previews to.
    if (auto* object = dynamic_cast<QObject*>(&target))
        targetGone_ = connect(object, &QObject::destroyed, this, &QWidget::close);
}

Status CuttingWindow::LoadPicToPicbox(const QString& nPicFile, float zoomX)
{
    Status s = model_.LoadPicToPicbox(nPicFile, zoomX);
    ShowCanvas();
    return s;
}

void CuttingWindow::ZoomFromSlider(int position)
{
    txBS_->setText(SliderZoomText(position));
    ApplyZoom(true);
}

void CuttingWindow::ZoomFromBox()
{
    ApplyZoom(false);
}

void CuttingWindow::ApplyZoom(bool fromSlider)
{
    const std::optional<float> zoom = ZoomFromText(txBS_->text());
    if (!zoom) {
        // Not a zoom: the box goes back to the one shown.
        txBS_->setText(SingleText(model_.zoomX()));
        return;
    }
    (void)model_.LoadPicToPicbox(model_.picFile(), *zoom);  // a file gone bad shows in the viewport
    if (model_.zoomX() != *zoom) {
        // Lowered to fit the canvas cap: show the zoom in force.
        txBS_->setText(SingleText(model_.zoomX()));
        if (fromSlider) {
            const QSignalBlocker block(sbbs_);
            sbbs_->setValue(SliderPositionForZoom(model_.zoomX()));
        }
    }
    ShowCanvas();
}

void CuttingWindow::Confirm()
{
    if (Status s = model_.Confirm(*target_); !s) {
        // The slots are untouched and the previews are still here to try again.
        platform::Dialogs().ShowMessage(this, {platform::MessageIcon::Error, QString(),
                                               QString::fromStdString(s.error().message)});
        return;
    }
    close();
}

void CuttingWindow::ShowCanvas()
{
    picture1_->resize(model_.canvasSize());
    PlaceCanvas();
    const auto range = [](QScrollBar* bar, ScrollRange r) {
        // The canvas stays where the load put it, whatever the bar's value becomes.
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(0, r.maximum));
        bar->setEnabled(r.enabled);
    };
    range(hHs_, model_.horizontalScroll());
    range(hVS_, model_.verticalScroll());

    const bool failed = !model_.hasPicture() && !model_.picFile().isEmpty();
    notice_->setText(failed ? u"无效图片\n"_s + TrimmedFileName(model_.picFile()) : QString());
    notice_->setVisible(failed);
    ShowSelection();
    picture1_->update();
}

void CuttingWindow::PlaceCanvas()
{
    picture1_->move(PixelPoint(model_.canvasPosition()));
}

void CuttingWindow::ShowSelection()
{
    mtsp_->setGeometry(PixelRect(model_.manualRect()));
    mtsp_->setVisible(model_.manualVisible());
    for (int k = 0; k < editor::kSlotCount; ++k) {
        sp1_[k]->setGeometry(PixelRect(model_.frameRect(k)));
        sp1_[k]->setVisible(model_.frameVisible(k));
    }
    label2_->setText(model_.readout());
}

void CuttingWindow::closeEvent(QCloseEvent* event)
{
    Finish();
    event->accept();
}

void CuttingWindow::Finish()
{
    if (finished_) return;
    finished_ = true;
    // A closed window waiting to be deleted is not the open window any more.
    if (TheWindow() == this) TheWindow() = nullptr;
    model_.Release();
    StopImaging(token_);
}

QWidget* CuttingWindow::Picture2() const { return picture2_; }
QWidget* CuttingWindow::Picture1() const { return picture1_; }
QWidget* CuttingWindow::PicTmp(int k) const { return picTmp_[k]; }
QWidget* CuttingWindow::MTSP() const { return mtsp_; }
QWidget* CuttingWindow::SP1(int k) const { return sp1_[k]; }

}  // namespace kao::cutter
