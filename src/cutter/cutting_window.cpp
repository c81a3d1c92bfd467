/*
 * Hosts the single picture-cutting tool window: a dark viewport with a scrolling canvas, the
 * manual rectangle and three frames as canvas children, three previews, zoom box and slider, mode
 * and target buttons, and the cut, confirm and cancel buttons. Each widget event goes to the
 * CutterModel, after which ShowCanvas or ShowSelection lays out the widgets again from what the
 * model reports. The OpenCuttingWindow functions create the window or reuse it, point it at the
 * asking editor and load a file or image. Face framing runs on a worker thread, and its result is
 * used only if no other picture arrived meanwhile.
 */
#include "cutter/cutting_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QImageReader>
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

#include <algorithm>
#include <functional>

#include <QThread>

#include <memory>

#include "framing/prepare.h"
#include "picture/picture_io.h"
#include "platform/dialogs.h"
#include "text/qstring_text.h"
#include "platform/widgets/controls.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {

namespace {

// The window's fixed client size in pixels; every rectangle below is placed in that space.
constexpr int kClientWidth = 1010;
constexpr int kClientHeight = 704;
constexpr QRect kViewportRect{3, 3, 753, 697};
// The scroll bar rectangles are in viewport coordinates. Their left and top edges also bound the
// area where the canvas shows.
constexpr QRect kVerticalScrollRect{735, 0, 17, 681};
constexpr QRect kHorizontalScrollRect{0, 679, 737, 17};
// Initial range of the two canvas scroll bars, before the first picture sets it.
constexpr int kInitialScrollMaximum = 100;
constexpr int kScrollSmallStep = 1;
constexpr int kScrollLargeStep = 10;

// Target buttons and previews per slot, in slot order (L, M, S), each preview just under its
// button.
constexpr QRect kTargetRects[editor::kSlotCount] = {{760, 8, 137, 17}, {760, 288, 97, 17}, {904, 288, 97, 17}};
constexpr QPoint kPreviewPlaces[editor::kSlotCount] = {{760, 32}, {760, 312}, {904, 312}};
// Previews show their picture inside a one-pixel border.
constexpr int kPreviewBorder = 1;

QSize PreviewOuterSize(int k)
{
    // Example: a slot of w × h gets a widget of (w + 2) × (h + 2), so the picture sits inside the
    // one-pixel border.
    return editor::SlotSize(k) + QSize(2 * kPreviewBorder, 2 * kPreviewBorder);
}

using platform::ControlName;
using platform::MakeControl;

float Twips(int pixels)
{
    // Widget pixels become the model's twips. Example: a press at x 10 becomes 150 twips.
    return static_cast<float>(pixels * kTwipsPerPixel);
}

QPoint PixelPoint(QPointF twips)
{
    // Model twips become widget pixels through the model's rounding, so widgets land where the
    // model computes.
    return {TwipsToPixels(twips.x()), TwipsToPixels(twips.y())};
}

QRect PixelRect(const TwipsRect& r)
{
    return {TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width), TwipsToPixels(r.height)};
}

bool& Proposing()
{
    // One flag shared by every window, and on until ProposeFramesOnLoad turns it off; it decides
    // whether a load starts face framing.
    static bool propose = true;
    return propose;
}

QPointer<CuttingWindow>& TheWindow()
{
    // QPointer becomes null when the window is deleted, so a closed and deleted window is never
    // handed out again.
    static QPointer<CuttingWindow> window;
    return window;
}

}  // namespace

// The canvas Picture1: the model's canvas where it shows, and the mouse on it.
class CanvasBox : public QWidget {
public:
    // Holds the model by reference; the model is a member of the window that owns this widget.
    CanvasBox(const CutterModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

    std::function<void(QPoint)> onPress;
    std::function<void(QPoint, Qt::MouseButtons)> onMove;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        model_.DrawCanvas(p, event->rect());
    }
    // The handlers are called without a check, so Connect must set them before the canvas gets any
    // mouse event.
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
    // A frame that can be sized: dragging its bottom-right handle sizes it to the pointer.
    std::function<void(QPoint)> onSize;
    std::function<bool()> sizable;

    // The side in pixels of the square sizing handle drawn in the bottom-right corner.
    static constexpr int kHandle = 7;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        // The rectangle is shrunk by one pixel so the right and bottom border lines fall inside
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (sizable && sizable()) p.fillRect(handle(), Qt::black);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Sizing starts only with a left press inside the handle while the frame is sizable. The
        // manual rectangle has no sizable function, so it is never sized.
        sizing_ = sizable && sizable() && event->button() == Qt::LeftButton && handle().contains(event->position().toPoint());
        if (!sizing_ && onPress) onPress(event->position().toPoint(), event->button());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // While sizing, moves go to onSize alone and the frame does not move.
        if (sizing_) onSize(event->position().toPoint());
        else if (onMove) onMove(event->position().toPoint(), event->buttons());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release that ends a sizing drag is not taken as a click.
        if (sizing_) {
            sizing_ = false;
            return;
        }
        // A release outside the widget is not a click, so dragging off the rectangle does not
        // count.
        if (onClick && rect().contains(event->position().toPoint())) onClick();
    }

private:
    QRect handle() const { return {width() - kHandle, height() - kHandle, kHandle, kHandle}; }
    bool sizing_ = false;
};

// A preview PicTmp(k): the model's preview picture inside a one-pixel border.
class PreviewBox : public QWidget {
public:
    PreviewBox(const CutterModel& model, int k, QWidget* parent) : QWidget(parent), model_(model), k_(k)
    {
        setFixedSize(PreviewOuterSize(k));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // The picture is drawn one pixel in, inside the border.
        p.drawImage(kPreviewBorder, kPreviewBorder, model_.preview(k_));
    }

private:
    const CutterModel& model_;
    int k_;
};

namespace {

// The one window, shown and in front, made first where there is none.
Result<CuttingWindow*> ShownWindow(editor::SlotTarget& target)
{
    QPointer<CuttingWindow>& window = TheWindow();
    if (!window) {
        // The editor asks for the window: a failed start is its message.
        Result<ImagingToken> token = StartImagingOrReport(dynamic_cast<QWidget*>(&target));
        if (!token) return token.error();
        window = new CuttingWindow(*token, target);
        // Closing deletes the window, and Finish clears the shared pointer first.
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // An open window is pointed at the editor asking now, so its confirmation goes there.
        window->setTarget(target);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}

}  // namespace

Status OpenCuttingWindow(const QString& path, editor::SlotTarget& target)
{
    Result<CuttingWindow*> window = ShownWindow(target);
    if (!window) return window.error();
    // A file opened this way starts at zoom 1, which may be lowered to fit the canvas cap.
    return (*window)->LoadPicToPicbox(path, 1.0f);
}

Status OpenCuttingWindow(const QImage& picture, editor::SlotTarget& target)
{
    Result<CuttingWindow*> window = ShownWindow(target);
    if (!window) return window.error();
    return (*window)->LoadPicture(picture);
}

Status OpenCuttingWindow(const QString& path, const framing::Frames& frames, editor::SlotTarget& target)
{
    Result<CuttingWindow*> window = ShownWindow(target);
    if (!window) return window.error();
    // The whole picture in the viewport where a zoom of the slider's steps allows: the frames are
    // adjusted against all of it.
    float zoom = 1.0f;
    // QImageReader reports the size without decoding the picture. If the size cannot be read, the
    // zoom stays at 1.
    if (QImageReader reader(path); reader.size().isValid()) {
        const QSize whole = reader.size();
        const QSize view = (*window)->viewport()->size();
        // Example: a 2000 × 1500 picture in a 753 × 697 viewport gives min(0.3765, 0.4647) =
        // 0.3765; pictures that already fit stay at 1. The lower bound of 0.01 keeps very large
        // pictures visible.
        zoom = std::min(1.0f, std::min(float(view.width()) / float(whole.width()), float(view.height()) / float(whole.height())));
        zoom = std::max(zoom, 0.01f);
    }
    return (*window)->LoadPictureAtFrames(path, zoom, frames);
}

void ProposeFramesOnLoad(bool propose)
{
    Proposing() = propose;
}

CuttingWindow* OpenedCuttingWindow()
{
    // Null when no window is open or the open one has been closed.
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

    // Widgets are built before Connect hooks handlers into them. ShowCanvas then lays out the
    // empty canvas from the model's empty state.
    BuildViewport();
    BuildControls();
    Connect();
    setTarget(target);

    // Centred on its screen's available area when the screen is known.
    if (const QScreen* screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    ShowCanvas();
}

CuttingWindow::~CuttingWindow()
{
    // Finish runs once, so closing and then deleting the window stops imaging only once.
    Finish();
}

void CuttingWindow::BuildViewport()
{
    viewport_ = MakeControl<QWidget>(this, u"Picture2"_s, kViewportRect);
    viewport_->setAutoFillBackground(true);
    QPalette dark = viewport_->palette();
    dark.setColor(QPalette::Window, kViewportColour);
    viewport_->setPalette(dark);

    // The canvas shows left of and above the scroll bars only, not in the gaps round them.
    const QRect canvasArea(0, 0, kVerticalScrollRect.left(), kHorizontalScrollRect.top());
    // Child widgets are clipped to their parent, so this container keeps the canvas out of the
    // scroll bars and the gaps around them.
    auto* canvasClip = new QWidget(viewport_);
    canvasClip->setGeometry(canvasArea);
    // The canvas, the rectangle and the frames take their places from the model once it shows.
    canvas_ = MakeControl<CanvasBox>(canvasClip, u"Picture1"_s, QRect(), model_);
    // The rectangle and frames are children of the canvas, so they scroll with it and use canvas
    // pixels like the model's twips.
    manualRectangle_ = MakeControl<OutlineBox>(canvas_, u"MTSP"_s, QRect());
    for (int k = 0; k < editor::kSlotCount; ++k)
        fixedFrames_[k] = MakeControl<OutlineBox>(canvas_, ControlName(u"SP1", k), QRect());

    // A light label over the canvas area, shown only when a named file failed to load.
    notice_ = MakeControl<QLabel>(viewport_, u"PictureNotice"_s, canvasArea);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    QPalette light = notice_->palette();
    light.setColor(QPalette::WindowText, QColor(220, 220, 220));
    notice_->setPalette(light);
    notice_->hide();

    const auto scrollBar = [this](Qt::Orientation orientation, const QString& name, const QRect& place) {
        auto* bar = MakeControl<QScrollBar>(viewport_, name, place, orientation);
        bar->setRange(0, kInitialScrollMaximum);
        bar->setSingleStep(kScrollSmallStep);
        bar->setPageStep(kScrollLargeStep);
        return bar;
    };
    verticalScroll_ = scrollBar(Qt::Vertical, u"hVS"_s, kVerticalScrollRect);
    horizontalScroll_ = scrollBar(Qt::Horizontal, u"hHs"_s, kHorizontalScrollRect);
}

void CuttingWindow::BuildControls()
{
    for (int k = 0; k < editor::kSlotCount; ++k) {
        targetButtons_[k] = MakeControl<QRadioButton>(this, ControlName(u"OP", k), kTargetRects[k],
                                                      QString::fromUtf16(CutFor(k).caption));
        previews_[k] =
            MakeControl<PreviewBox>(this, ControlName(u"PicTmp", k), QRect(kPreviewPlaces[k], PreviewOuterSize(k)), model_, k);
    }
    // Target 0, zoom "1", slider start and fixed mode below all match the model's defaults, so
    // buttons and model agree before any click.
    targetButtons_[0]->setChecked(true);

    zoomCaption_ = MakeControl<QLabel>(this, u"Label1"_s, {760, 448, 48, 12}, u"显示倍数"_s);
    zoomBox_ = MakeControl<QLineEdit>(this, u"txBS"_s, {824, 440, 49, 25}, u"1"_s);
    zoomButton_ = MakeControl<QPushButton>(this, u"CmdPicBS"_s, {880, 440, 57, 25}, u"显示"_s);

    zoomSlider_ = MakeControl<QScrollBar>(this, u"SBBS"_s, {760, 472, 241, 17}, Qt::Horizontal);
    zoomSlider_->setRange(kZoomSliderMinimum, kZoomSliderMaximum);
    zoomSlider_->setValue(kZoomSliderStart);
    zoomSlider_->setSingleStep(1);
    // A page step of 1 makes a click in the trough move 0.001, the same as an arrow click.
    zoomSlider_->setPageStep(1);

    modeGroup_ = MakeControl<QGroupBox>(this, u"GroupBox1"_s, {760, 496, 249, 33});
    modeButtons_[0] = MakeControl<QRadioButton>(modeGroup_, ControlName(u"MTAT", 0), {8, 8, 73, 17}, u"手动选择"_s);
    modeButtons_[1] = MakeControl<QRadioButton>(modeGroup_, ControlName(u"MTAT", 1), {104, 8, 73, 17}, u"固定选择"_s);
    modeButtons_[1]->setChecked(true);

    readout_ = MakeControl<QLabel>(this, u"Label2"_s, {776, 552, 217, 17}, u"-"_s);
    readout_->setTextFormat(Qt::PlainText);
    // The CJK font draws ● and ◆ as small dots that look alike; the readout is there to tell
    // them apart.
    QFont readoutFont = font();
    // A list of font families is tried in order, so the first one installed draws the readout.
    readoutFont.setFamilies({u"DejaVu Sans Condensed"_s, u"DejaVu Sans"_s, u"WenQuanYi Micro Hei"_s});
    readout_->setFont(readoutFont);
    cutButton_ = MakeControl<QPushButton>(this, u"cmdCutPic"_s, {768, 576, 137, 33}, u"截取图片"_s);
    // Notes on the frames, in red like the editor's hint, between the cut and the confirmation.
    frameNotice_ = MakeControl<QLabel>(this, u"FrameNotice"_s, {768, 612, 233, 34});
    frameNotice_->setWordWrap(true);
    frameNotice_->setTextFormat(Qt::PlainText);
    QPalette red = frameNotice_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    frameNotice_->setPalette(red);
    okButton_ = MakeControl<QPushButton>(this, u"cmdOK"_s, {768, 648, 137, 33}, u"确定"_s);
    cancelButton_ = MakeControl<QPushButton>(this, u"Command1"_s, {920, 648, 81, 33}, u"取消"_s);
}

void CuttingWindow::Connect()
{
    // The bar's value becomes a negative canvas position, so scrolling right moves the canvas
    // left.
    connect(horizontalScroll_, &QScrollBar::valueChanged, this, [this](int position) {
        model_.ScrollHorizontal(position);
        PlaceCanvas();
    });
    connect(verticalScroll_, &QScrollBar::valueChanged, this, [this](int position) {
        model_.ScrollVertical(position);
        PlaceCanvas();
    });
    connect(zoomSlider_, &QScrollBar::valueChanged, this, &CuttingWindow::ZoomFromSlider);
    connect(zoomButton_, &QPushButton::clicked, this, &CuttingWindow::ZoomFromBox);

    for (int k = 0; k < editor::kSlotCount; ++k)
        connect(targetButtons_[k], &QRadioButton::clicked, this, [this, k] {
            model_.SelectTarget(k);
            ShowSelection();
        });
    const SelectionMode modes[2] = {SelectionMode::Manual, SelectionMode::Fixed};
    for (int i = 0; i < 2; ++i)
        connect(modeButtons_[i], &QRadioButton::clicked, this, [this, mode = modes[i]] {
            model_.SelectMode(mode);
            ShowSelection();
        });

    canvas_->onPress = [this](QPoint at) {
        model_.CanvasMouseDown(Twips(at.x()), Twips(at.y()));
        ShowSelection();
    };
    canvas_->onMove = [this](QPoint at, Qt::MouseButtons buttons) {
        // Only the left button alone counts: comparing with equality fails when another button is
        // also held.
        model_.CanvasMouseMove(Twips(at.x()), Twips(at.y()), buttons == Qt::LeftButton);
        ShowSelection();
    };
    manualRectangle_->onClick = [this] {
        model_.RectangleClicked();
        ShowSelection();
    };
    for (int k = 0; k < editor::kSlotCount; ++k) {
        fixedFrames_[k]->onPress = [this, k](QPoint at, Qt::MouseButton button) {
            model_.FrameMouseDown(k, Twips(at.x()), Twips(at.y()), button == Qt::LeftButton);
            ShowSelection();
        };
        fixedFrames_[k]->onMove = [this, k](QPoint at, Qt::MouseButtons buttons) {
            model_.FrameMouseMove(k, Twips(at.x()), Twips(at.y()), buttons == Qt::LeftButton);
            ShowSelection();
        };
        // Frames can be sized only after a proposal, when the model holds them in picture pixels.
        fixedFrames_[k]->sizable = [this] { return model_.framesProposed(); };
        fixedFrames_[k]->onSize = [this, k](QPoint at) {
            // A pointer left of the frame is treated as x 1, so the width asked for stays
            // positive.
            model_.FrameResize(k, Twips(std::max(1, at.x())));
            ShowSelection();
        };
    }

    connect(cutButton_, &QPushButton::clicked, this, [this] {
        model_.Cut();
        // A fixed cut can change all three previews, so all are repainted; the outside note may
        // change too.
        for (PreviewBox* preview : previews_) preview->update();
        ShowFrameNotes();
    });
    connect(okButton_, &QPushButton::clicked, this, &CuttingWindow::Confirm);
    // Closing runs closeEvent and Finish, and the delete-on-close flag then deletes the window.
    connect(cancelButton_, &QPushButton::clicked, this, &QWidget::close);
    platform::ClickOnEscape(cancelButton_);
}

void CuttingWindow::setTarget(editor::SlotTarget& target)
{
    target_ = &target;
    // The connection to the earlier editor is dropped, so that editor's destruction no longer
    // closes the window.
    disconnect(targetGone_);
    // With its editor gone there is nothing to hand the previews to.
    if (auto* object = dynamic_cast<QObject*>(&target))
        targetGone_ = connect(object, &QObject::destroyed, this, &QWidget::close);
}

Status CuttingWindow::LoadPicToPicbox(const QString& nPicFile, float zoomX)
{
    // The model's status is returned only after the canvas is shown, so a failed file still shows
    // its notice.
    Status s = model_.LoadPicToPicbox(nPicFile, zoomX);
    ShowCanvas();
    ProposeFramesIfNew();
    return s;
}

Status CuttingWindow::LoadPicture(const QImage& picture)
{
    // A memory picture is converted to sRGB before the model stores it, matching pictures loaded
    // from files.
    Status s = model_.LoadPicture(picture::ToSrgb(picture), 1.0f);
    ShowCanvas();
    ProposeFramesIfNew();
    return s;
}

void CuttingWindow::setScript(text::Script script)
{
    script_ = script;
    // The notes are shown again in the newly chosen script.
    ShowFrameNotes();
}

Status CuttingWindow::LoadPictureAtFrames(const QString& path, float zoomX, const framing::Frames& frames)
{
    // The counter is raised before the load, so a framing result still in flight is dropped when
    // it arrives.
    ++proposal_;  // a proposal in flight was for another picture
    proposing_ = false;
    Status s = model_.LoadPicToPicbox(path, zoomX);
    // Box and slider show the zoom in force, possibly lowered. The blocker stops the slider from
    // calling ZoomFromSlider and reloading.
    zoomBox_->setText(SingleText(model_.zoomX()));
    {
        const QSignalBlocker block(zoomSlider_);
        zoomSlider_->setValue(SliderPositionForZoom(model_.zoomX()));
    }
    ShowCanvas();
    if (model_.hasPicture()) {
        // Frames from the caller take the place of any proposal, so no framing thread is started
        // here.
        model_.ProposeFrames(frames);
        ShowSelection();
    }
    ShowFrameNotes();
    return s;
}

void CuttingWindow::ProposeFramesIfNew()
{
    // With no picture, any result in flight is cancelled, and its searching note is removed.
    if (!model_.hasPicture()) {
        ++proposal_;  // whatever is in flight was for another picture
        proposing_ = false;
        ShowFrameNotes();
        return;
    }
    // A zoom step that kept its frames, or framing turned off, starts no search.
    if (model_.framesProposed() || !Proposing()) return;
    // The face is looked for off the window's thread: the window stays usable meanwhile, with
    // the fixed frames, and takes the proposal when it comes unless another picture came first.
    const int proposal = ++proposal_;
    proposing_ = true;
    ShowFrameNotes();
    // The worker fills this shared result and the finished handler reads it after the thread has
    // ended, so the two never touch it at once.
    auto frames = std::make_shared<framing::Frames>();
    const QString file = model_.picFile().isEmpty() ? QString() : TrimmedFileName(model_.picFile());
    // The image is captured by value, so the worker keeps it even if the model releases its
    // picture.
    const QImage image = model_.loadedImage();
    QThread* thread = QThread::create([frames, file, image] {
        // A file is framed from its own scaled decode, as kaotool frame frames it.
        if (!file.isEmpty())
            if (auto framed = framing::FramePictureFile(file); framed && framed->pictureSize == image.size()) {
                *frames = framed->frames;
                return;
            }
        *frames = framing::FrameImage(image);
    });
    // The thread object deletes itself once it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The window is the context object, so the handler runs on the window's thread and is dropped
    // if the window is destroyed first.
    connect(thread, &QThread::finished, this, [this, frames, proposal] {
        // A result for an older picture, or one arriving after the picture is gone, is dropped.
        if (proposal != proposal_ || !model_.hasPicture()) return;
        proposing_ = false;
        model_.ProposeFrames(*frames);
        ShowSelection();
        ShowFrameNotes();
        emit framesProposed();
    });
    thread->start();
}

void CuttingWindow::ShowFrameNotes()
{
    QStringList notes = model_.frameNotes();
    // The searching note comes first, above the model's own notes.
    if (proposing_) notes.prepend(u"正在寻找图中的脸……"_s);
    frameNotice_->setText(text::InScript(notes.join(u'\n'), script_));
}

void CuttingWindow::ZoomFromSlider(int position)
{
    // The slider's zoom goes into the box first, so both paths read their zoom from the box.
    zoomBox_->setText(SliderZoomText(position));
    ApplyZoom(true);
}

void CuttingWindow::ZoomFromBox()
{
    ApplyZoom(false);
}

void CuttingWindow::ApplyZoom(bool fromSlider)
{
    const std::optional<float> zoom = ZoomFromText(zoomBox_->text());
    if (!zoom) {
        // Not a zoom: the box goes back to the one shown.
        zoomBox_->setText(SingleText(model_.zoomX()));
        return;
    }
    (void)model_.LoadPicToPicbox(model_.picFile(), *zoom);  // a file gone bad shows in the viewport
    if (model_.zoomX() != *zoom) {
        // Lowered to fit the canvas cap: show the zoom in force.
        zoomBox_->setText(SingleText(model_.zoomX()));
        // Only a slider change moves the slider back, under a blocker so this does not run again;
        // a zoom typed in the box leaves the slider as it is.
        if (fromSlider) {
            const QSignalBlocker block(zoomSlider_);
            zoomSlider_->setValue(SliderPositionForZoom(model_.zoomX()));
        }
    }
    ShowCanvas();
}

void CuttingWindow::Confirm()
{
    // On failure the window stays open with its previews, and the error is shown in a dialog.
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
    canvas_->resize(model_.canvasSize());
    PlaceCanvas();
    const auto range = [](QScrollBar* bar, ScrollRange r) {
        // The canvas stays where the load put it, whatever the bar's value becomes.
        const QSignalBlocker block(bar);
        // A negative maximum, meaning the canvas fits, becomes 0. Example: a 9000-twip canvas
        // gives -1995, shown as a range of 0 to 0.
        bar->setRange(0, std::max(0, r.maximum));
        bar->setEnabled(r.enabled);
    };
    range(horizontalScroll_, model_.horizontalScroll());
    range(verticalScroll_, model_.verticalScroll());

    // Only a named file that failed counts; a memory picture has no file name, so no notice
    // appears for it.
    const bool failed = !model_.hasPicture() && !model_.picFile().isEmpty();
    notice_->setText(failed ? u"无效图片\n"_s + TrimmedFileName(model_.picFile()) : QString());
    notice_->setVisible(failed);
    ShowSelection();
    canvas_->update();
}

void CuttingWindow::PlaceCanvas()
{
    // Example: horizontal scroll 1500 places the canvas at -1500 twips, or -100 pixels.
    canvas_->move(PixelPoint(model_.canvasPosition()));
}

void CuttingWindow::ShowSelection()
{
    // Every overlay is placed and shown again from the model after each event, and the readout
    // takes the model's text.
    manualRectangle_->setGeometry(PixelRect(model_.manualRect()));
    manualRectangle_->setVisible(model_.manualVisible());
    for (int k = 0; k < editor::kSlotCount; ++k) {
        fixedFrames_[k]->setGeometry(PixelRect(model_.frameRect(k)));
        fixedFrames_[k]->setVisible(model_.frameVisible(k));
    }
    readout_->setText(model_.readout());
}

void CuttingWindow::closeEvent(QCloseEvent* event)
{
    Finish();
    event->accept();
}

void CuttingWindow::Finish()
{
    // Runs once, whichever of closeEvent and the destructor comes first.
    if (finished_) return;
    finished_ = true;
    // A closed window waiting to be deleted is not the open window any more.
    if (TheWindow() == this) TheWindow() = nullptr;
    model_.Release();
    // The picture is released before the imaging token taken at creation is stopped.
    StopImaging(token_);
}

// Accessors to the window's widgets.
QWidget* CuttingWindow::viewport() const { return viewport_; }
QWidget* CuttingWindow::canvas() const { return canvas_; }
QWidget* CuttingWindow::preview(int k) const { return previews_[k]; }
QWidget* CuttingWindow::manualRectangle() const { return manualRectangle_; }
QWidget* CuttingWindow::fixedFrame(int k) const { return fixedFrames_[k]; }

}  // namespace kao::cutter
