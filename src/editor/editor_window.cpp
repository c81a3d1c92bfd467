/*
 * Builds the portrait editor window: three slot views, buttons, undo and redo, and a status strip,
 * all on an EditorPage that grows them with the window. The EditorModel holds the pictures, the
 * edit history and the save logic; showSlots and showHistory copy its state into the views after
 * every change. Work that takes the library's lock (the save question, the save, the restore) goes
 * through runLocked on a LockedTask, which disables the actions until it ends. afterTask then
 * carries out a library reload or an unsaved-work question that arrived meanwhile. ending_ stops
 * all of this once endWork has been called.
 */
#include "editor/editor_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <utility>

#include "platform/widgets/captions.h"
#include "editor/editor_page.h"
#include "editor/slot_import.h"
#include "editor/picture_difference.h"
#include "editor/slot_view.h"
#include "editor/zoom_window.h"
#include "picture/artwork.h"
#include "picture/picture_io.h"
#include "editor/locked_task.h"
#include "platform/dialogs.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/waiting_strip.h"
#include "text/caption_table.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using platform::AskYes;
using platform::ControlName;
using platform::Dialogs;
using platform::MakeControl;
using platform::MessageIcon;
using platform::ShowError;

// The library presence is polled once a second; see statusTick.
constexpr int kStatusTickMs = 1000;
// The waiting strip takes the same place, so it covers the status while work waits for the lock.
constexpr QRect kStatusStripPlace{8, 304, 617, 33};
constexpr char16_t kWaitingText[] = u"另一个程序正在写入头像库，正在等待…";
constexpr char16_t kUnsavedQuestion[] = u"头像已修改，尚未保存。";
// L, M and S in described page coordinates. L's left edge is the anchor the page scales the other
// slots from.
constexpr QRect kSlotPlaces[kSlotCount] = {{8, 8, 242, 242}, {264, 8, 98, 122}, {376, 8, 62, 62}};
constexpr QSize kLampSize{22, 22};
// The preview's controls, clear of the described ones: the buttons right of the hint, above the
// colour button; the differences in a column under the S slot.
constexpr QRect kZoomPlace{512, 88, 113, 28};
constexpr QRect kPreviewPlace{512, 120, 113, 33};
// PSNR label i stands at top 88 + 16·i, one line per slot under S.
constexpr int kPsnrLeft = 376, kPsnrTop = 88, kPsnrWidth = 130, kPsnrHeight = 16;
// Indexed by slot: 0 is L, 1 is M, 2 is S.
constexpr char16_t kSizeLetters[] = u"LMS";
// Undo and redo in the free room under the M slot, in the row of the colour button.
constexpr QRect kUndoPlace{264, 160, 113, 33};
constexpr QRect kRedoPlace{384, 160, 113, 33};
constexpr char16_t kWritten[] = u"写入完成";
constexpr char16_t kPlainSaveQuestion[] = u"确定要保存或更新有头像吗？";

// "L、M" for slots 0 and 1.
QString SlotLetters(const std::vector<int>& sizes)
{
    QStringList letters;
    // Each entry must be a slot index from 0 to 2, since it indexes kSizeLetters.
    for (int slot : sizes) letters << QString(QChar(kSizeLetters[slot]));
    return letters.join(u'、');
}

// What a "否" to overwriting did: the sizes kept, and what was written of the rest.
QString KeptText(const std::vector<int>& kept)
{
    return u"另一个程序写入的 "_s + SlotLetters(kept) +
           u" 保留在头像库中，编辑器中也换成了它（Ctrl+Z 可以取回编辑器中原来的图片）。"_s;
}

QLabel* Lamp(QWidget* strip, int i, bool green, QPoint at)
{
    // The lamp's name is Image1 with index i, and its picture is scaled into 22 x 22, keeping its
    // aspect.
    auto* lamp = MakeControl<QLabel>(strip, ControlName(u"Image1", i), QRect(at, kLampSize));
    lamp->setPixmap(QPixmap::fromImage(picture::LampPicture(green))
                        .scaled(kLampSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return lamp;
}

// "M 32.3 dB"; "M 无损" for a picture the save keeps exactly.
QString PsnrText(QChar size, std::optional<double> psnr)
{
    // No value gives an empty label. An infinite PSNR means the save reproduces the picture
    // exactly. Otherwise there is one decimal: 32.27 for M shows as "M 32.3 dB".
    if (!psnr) return QString();
    if (std::isinf(*psnr)) return size + u" 无损"_s;
    return size + u' ' + QString::number(*psnr, 'f', 1) + u" dB"_s;
}

void SetStatus(QLabel* label, const QString& text, QColor colour)
{
    label->setText(text);
    // The palette's WindowText colour is what colours a label's text; the copy is changed and set
    // back.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

EditorWindow::EditorWindow(EditorModel& model, EditorHost& host, EditorTools tools, QWidget* parent)
    : QWidget(parent, Qt::Tool), model_(model), host_(host), tools_(std::move(tools))
{
    setObjectName(u"Form1"_s);
    // The "*" of unsaved work shows where the placeholder stands.
    setWindowTitle(u"头像编辑[*]"_s);
    // Mouse tracking delivers moves without a button held, so hovering alone already hides the
    // host's preview.
    setMouseTracking(true);
    // The controls stand at their described places on a page the window centres; when the window
    // grows, the slots grow with it and the other controls move aside.
    auto* page = new EditorPage(this, {631, 340});

    for (int i = 0; i < kSlotCount; ++i) {
        slotViews_[i] = MakeControl<SlotView>(page, ControlName(u"PicTmp", i), kSlotPlaces[i]);
        // i is captured by value, so each slot's signals act on that slot only.
        connect(slotViews_[i], &SlotView::fileWanted, this, [this, i] { chooseAndImport(i); });
        connect(slotViews_[i], &SlotView::fileDropped, this,
                [this, i](const QString& path) { importInto(i, path, ChangeKind::Drop); });
        connect(slotViews_[i], &SlotView::zoomWanted, this, [this, i] { zoomSlot(i); });
    }

    hint_ = MakeControl<QLabel>(page, u"Label6"_s, {448, 8, 72, 76},
                                QString::fromUtf8(text::kLabel6DesignText.data(),
                                                  static_cast<qsizetype>(text::kLabel6DesignText.size())));
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Small enough that the whole hint fits its 72 x 76 box.
    hint_->setStyleSheet(u"color: rgb(255, 0, 0); font-size: 10px;"_s);

    zoomButton_ = MakeControl<QPushButton>(page, u"Cmd_Zoom"_s, kZoomPlace, u"放大查看"_s);
    previewButton_ = MakeControl<QPushButton>(page, u"Cmd_Preview"_s, kPreviewPlace, u"预览效果"_s);
    previewButton_->setCheckable(true);
    previewButton_->setToolTip(u"P"_s);
    for (int i = 0; i < kSlotCount; ++i) {
        psnrLabels_[i] = MakeControl<QLabel>(page, ControlName(u"LB_Psnr", i),
                                             {kPsnrLeft, kPsnrTop + i * kPsnrHeight, kPsnrWidth, kPsnrHeight});
        psnrLabels_[i]->hide();
    }
    zoom_ = new ZoomWindow(this);
    connect(previewButton_, &QPushButton::toggled, this, &EditorWindow::setPreviewShown);
    // P toggles it wherever the focus is in the window.
    new QShortcut(QKeySequence(Qt::Key_P), this, previewButton_, &QPushButton::toggle);
    connect(zoomButton_, &QPushButton::clicked, this, [this] {
        // The zoom button shows the focused slot, or else the slot zoomed last.
        for (int i = 0; i < kSlotCount; ++i)
            if (slotViews_[i]->hasFocus()) zoomedSlot_ = i;
        zoomSlot(zoomedSlot_);
    });
    colourButton_ = MakeControl<QPushButton>(page, u"Command11"_s, {512, 160, 113, 33}, u"颜色调试"_s);
    targetLabel_ = MakeControl<QLabel>(page, u"Label5"_s, {280, 204, 80, 16}, u"目标编辑："_s);
    nameBox_ = MakeControl<QLineEdit>(page, ControlName(u"tx_Cg", 0), {360, 200, 145, 25});
    cgBox_ = MakeControl<QLineEdit>(page, ControlName(u"tx_Cg", 1), {360, 224, 145, 25});
    nameBox_->setReadOnly(true);
    cgBox_->setReadOnly(true);
    exportButton_ = MakeControl<QPushButton>(page, u"Command10"_s, {512, 216, 113, 33}, u"导出当前选择头像"_s);
    browseButton_ = MakeControl<QPushButton>(page, u"Command5"_s, {16, 256, 225, 33}, u"浏览现有图片"_s);
    restoreButton_ = MakeControl<QPushButton>(page, u"Restore"_s, {256, 256, 113, 33}, u"恢复原始头像"_s);
    saveButton_ = MakeControl<QPushButton>(page, u"Command1"_s, {384, 256, 113, 33}, u"保存到选择CG库"_s);
    exitButton_ = MakeControl<QPushButton>(page, u"Command6"_s, {512, 256, 113, 33}, u"退          出"_s);
    connect(colourButton_, &QPushButton::clicked, this, &EditorWindow::openColourWindow);
    connect(exportButton_, &QPushButton::clicked, this, &EditorWindow::exportBackup);
    connect(browseButton_, &QPushButton::clicked, this, &EditorWindow::browsePicture);
    connect(saveButton_, &QPushButton::clicked, this, &EditorWindow::save);
    connect(restoreButton_, &QPushButton::clicked, this, &EditorWindow::restoreOriginal);
    connect(exitButton_, &QPushButton::clicked, this, &EditorWindow::leave);
    platform::ClickOnEscape(exitButton_);

    // Undo and redo, each with a menu of its steps by name.
    const auto stepButton = [&](const QString& name, QRect place, const QString& caption, bool undone) {
        auto* button = MakeControl<QToolButton>(page, name, place);
        button->setText(caption);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        auto* menu = new QMenu(button);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, undone] { fillStepMenu(menu, undone); });
        button->setMenu(menu);
        return button;
    };
    undoButton_ = stepButton(u"Cmd_Undo"_s, kUndoPlace, u"撤销"_s, false);
    redoButton_ = stepButton(u"Cmd_Redo"_s, kRedoPlace, u"重做"_s, true);
    connect(undoButton_, &QToolButton::clicked, this, &EditorWindow::undo);
    connect(redoButton_, &QToolButton::clicked, this, &EditorWindow::redo);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this, this, &EditorWindow::undo);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this, this, &EditorWindow::redo);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this, this, &EditorWindow::redo);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this, this, &EditorWindow::copySlot);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this, this, &EditorWindow::paste);

    statusStrip_ = MakeControl<QFrame>(page, u"Frame1"_s, kStatusStripPlace);
    statusStrip_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // There are two lamps at each place, green and red: 0 and 1 for the main library, 2 and 3 for
    // the added one. showStatus shows one of each pair.
    lamps_ = {Lamp(statusStrip_, 0, true, {8, 8}), Lamp(statusStrip_, 1, false, {8, 8}),
              Lamp(statusStrip_, 2, true, {472, 8}), Lamp(statusStrip_, 3, false, {472, 8})};
    lamps_[1]->hide();
    lamps_[3]->hide();
    mainStatus_ = MakeControl<QLabel>(statusStrip_, u"LBMainCG"_s, {40, 9, 140, 16});
    addedStatus_ = MakeControl<QLabel>(statusStrip_, u"LBECG"_s, {504, 9, 110, 16});
    // While presence_ holds nothing, both texts say the library was not found; the first tick
    // replaces this.
    showStatus();

    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(u"Timer1"_s);
    statusTimer_->setInterval(kStatusTickMs);
    connect(statusTimer_, &QTimer::timeout, this, &EditorWindow::statusTick);
    statusTimer_->start();

    // When the task has to wait for the lock, the waiting strip appears, and its cancel cancels
    // the task.
    task_ = new LockedTask(this);
    waiting_ = new platform::WaitingStrip(page, kStatusStripPlace);
    connect(task_, &LockedTask::waiting, this,
            [this] { waiting_->begin(inScript(QString::fromUtf16(kWaitingText)), inScript(u"取消"_s)); });
    connect(waiting_, &platform::WaitingStrip::cancelRequested, task_, &LockedTask::cancel);

    // Each control is handed to the page only once it stands at its described place, because
    // setSlots and follow record the current positions.
    page->setSlots(slotViews_);
    for (QWidget* control : {static_cast<QWidget*>(hint_), static_cast<QWidget*>(zoomButton_), static_cast<QWidget*>(previewButton_)})
        page->follow(control, kRightOfSlots);
    for (QWidget* control : std::initializer_list<QWidget*>{colourButton_, exportButton_, restoreButton_, saveButton_, exitButton_})
        page->follow(control, kRightOfL);
    for (QWidget* control : std::initializer_list<QWidget*>{targetLabel_, nameBox_, cgBox_}) page->follow(control, kBesideL);
    // Undo and redo stay under M, in the colour button's row.
    for (QWidget* control : std::initializer_list<QWidget*>{undoButton_, redoButton_}) page->follow(control, kBesideL);
    for (QLabel* label : psnrLabels_) page->follow(label, kUnderS);
    page->follow(browseButton_, kBelowSlots);
    page->follow(statusStrip_, kAcrossBelowSlots);
    page->follow(waiting_, kAcrossBelowSlots);
    // Inside the strip, the added library's lamps and text keep to its right end.
    for (QWidget* control : std::initializer_list<QWidget*>{lamps_[2], lamps_[3], addedStatus_}) page->follow(control, kRightOfSlots);
    // Fills the name, the CG and the slots from whatever the model holds now.
    showPortrait();
}

QString EditorWindow::inScript(const QString& simplified) const
{
    return text::InScript(simplified, model_.script());
}

// The window counts as busy for as long as the locked task runs, waiting included.
bool EditorWindow::busy() const { return task_->running(); }

void EditorWindow::endWork()
{
    // After this no new locked work starts, afterTask does nothing more, and a deferred
    // unsaved-work question is dropped.
    ending_ = true;
    pendingSettle_.reset();
    task_->cancel();
}

template <typename T>
void EditorWindow::runLocked(std::function<T(const library::LockWait&)> work, std::function<void(T)> done)
{
    if (ending_) return;
    // Nothing else starts while the work waits or runs; the waiting strip's cancel stays.
    setActionsEnabled(false);
    // In the completion, actions are enabled before done runs, so a step done starts can disable
    // them again. afterTask comes last and so sees busy() if done started another task, and
    // defers.
    task_->start<T>(std::move(work), [this, done = std::move(done)](T result) {
        waiting_->end();
        setActionsEnabled(true);  // a next step of done's takes them again
        done(std::move(result));
        afterTask();
    });
}

void EditorWindow::afterTask()
{
    // A reload or a question waits while a new task runs, and is dropped once the editor is
    // ending.
    if (busy() || ending_) return;
    // The flag is cleared before the reload, so a change reported during it is not lost.
    if (std::exchange(reloadPending_, false)) libraryChanged();
    // What the user asked for meanwhile (退出, another portrait) is carried out now, with the
    // usual question where work is still unsaved.
    if (auto settle = std::exchange(pendingSettle_, std::nullopt)) SettleUnsavedWork(settle->next, std::move(settle->proceed));
}

void EditorWindow::setActionsEnabled(bool on)
{
    // Undo and redo are left to showHistory, which enables them only when idle and when the
    // history allows.
    for (QWidget* control : std::initializer_list<QWidget*>{slotViews_[0], slotViews_[1], slotViews_[2], colourButton_,
                                                          exportButton_, browseButton_, restoreButton_, saveButton_,
                                                          exitButton_})
        control->setEnabled(on);
    showHistory();
}

void EditorWindow::showHistory()
{
    const EditHistory& history = model_.history();
    const bool free = !busy();
    undoButton_->setEnabled(free && history.canUndo());
    redoButton_->setEnabled(free && history.canRedo());
    const auto tip = [this](const QString& action, const QString& step, const QString& keys) {
        // This gives "撤销 <step name> (Ctrl+Z)", or just the action and keys when there is no step.
        return inScript(step.isEmpty() ? action : action + u' ' + step) + u" ("_s + keys + u')';
    };
    // done counts the applied changes: changes[done − 1] is the one undo would take back, and
    // changes[done] the one redo would apply.
    const std::size_t done = history.done();
    undoButton_->setToolTip(tip(u"撤销"_s, done > 0 ? ChangeName(history.changes()[done - 1]) : QString(), u"Ctrl+Z"_s));
    redoButton_->setToolTip(tip(u"重做"_s, done < history.changes().size() ? ChangeName(history.changes()[done]) : QString(),
                                u"Ctrl+Shift+Z, Ctrl+Y"_s));
}

void EditorWindow::fillStepMenu(QMenu* menu, bool undone)
{
    menu->clear();
    const EditHistory& history = model_.history();
    // goTo takes the number of changes to keep applied. With 5 changes and 3 done, undo lists 2,
    // 1, 0, and choosing 1 calls goTo(1). Redo lists 3 and 4, and choosing 4 calls goTo(5).
    const std::vector<SlotChange>& changes = history.changes();
    // Undo lists the steps done, the last first; choosing one undoes it and every later one.
    // Redo lists the steps undone in their order; choosing one redoes up to it.
    if (!undone)
        for (std::size_t i = history.done(); i-- > 0;)
            menu->addAction(inScript(ChangeName(changes[i])), this, [this, i] { goToStep(i); });
    else
        for (std::size_t i = history.done(); i < changes.size(); ++i)
            menu->addAction(inScript(ChangeName(changes[i])), this, [this, i] { goToStep(i + 1); });
}

void EditorWindow::undo()
{
    // Undo is ignored while locked work runs, since the history must not move under a save.
    if (busy() || !model_.history().canUndo()) return;
    model_.undo();
    showSlots();
}

void EditorWindow::redo()
{
    if (busy() || !model_.history().canRedo()) return;
    model_.redo();
    showSlots();
}

void EditorWindow::goToStep(std::size_t done)
{
    if (busy()) return;
    model_.goTo(done);
    showSlots();
}

std::optional<int> EditorWindow::focusedSlot() const
{
    // Returns the first slot view with the keyboard focus, if any.
    for (int i = 0; i < kSlotCount; ++i)
        if (slotViews_[i]->hasFocus()) return i;
    return std::nullopt;
}

void EditorWindow::copySlot()
{
    const auto slot = focusedSlot();
    if (!slot) return;
    // Copies what the view shows, which in preview is the picture after the save, not the imported
    // one.
    QGuiApplication::clipboard()->setImage(slotViews_[*slot]->picture());
}

void EditorWindow::paste()
{
    // Nothing is pasted while busy or while model_.cg() holds nothing.
    if (busy() || !model_.cg()) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QImage picture;
    // Image data is tried first, then a single local file's URL; anything else leaves picture
    // null.
    if (data && data->hasImage()) {
        picture = qvariant_cast<QImage>(data->imageData());
    } else if (data && data->hasUrls() && data->urls().size() == 1 && data->urls().front().isLocalFile()) {
        // A picture file copied in a file manager comes as its name.
        Result<QImage> loaded = picture::LoadPicture(data->urls().front().toLocalFile());
        // A file that fails to load shows its error and pastes nothing.
        if (!loaded) return ShowError(this, QString(), loaded.error().message);
        picture = *loaded;
    }
    // A failed conversion of the image data also ends up null here.
    if (picture.isNull()) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"剪贴板中没有图片。"_s});
        return;
    }
    // PasteSlot chooses a slot from the picture's size and the focus. Only that slot's entry is
    // set, so the change covers that one size.
    if (const std::optional<int> slot = PasteSlot(picture.size(), focusedSlot())) {
        std::array<std::optional<QImage>, kSlotCount> pictures;
        pictures[*slot] = picture;
        model_.change({ChangeKind::Paste, {*slot}}, pictures);
        showSlots();
        return;
    }
    // With no fitting slot, the picture goes to the cutting tool if there is one, and otherwise
    // nothing happens.
    if (!tools_.cutPicture) return;
    const Status opened = tools_.cutPicture(picture, *this);
    if (opened) return;
    // A failed imaging start ends the program rather than showing a message here.
    if (opened.error().tag == "imaging-start") {
        host_.endProgram();
        return;
    }
    // The error is shown over the cutting window when it exists.
    QWidget* cutting = tools_.cuttingWindow ? tools_.cuttingWindow() : nullptr;
    ShowError(cutting ? cutting : this, QString(), opened.error().message);
}

void EditorWindow::OpenPortrait(const portraits::OpenedPortrait& portrait)
{
    model_.open(portrait);
    showPortrait();
}

void EditorWindow::showPortrait()
{
    nameBox_->setText(model_.nameText());
    cgBox_->setText(model_.cgText());
    showSlots();
}

void EditorWindow::showSlots()
{
    const bool preview = previewShown();
    showHistory();
    for (int i = 0; i < kSlotCount; ++i) {
        const QImage& imported = model_.slotPictures().display(i);
        // The after-save picture is computed only when the preview or the zoom window shows it.
        const QImage shown = preview || zoom_->isVisible() ? model_.shownAfterSave(i) : QImage();
        slotViews_[i]->setPicture(preview ? shown : imported);
        psnrLabels_[i]->setVisible(preview);
        if (preview) psnrLabels_[i]->setText(inScript(PsnrText(kSizeLetters[i], Psnr(imported, shown))));
        // Only the zoomed slot feeds the zoom window, with both the imported picture and the
        // after-save one.
        if (zoom_->isVisible() && i == zoomedSlot_) zoom_->setPictures(imported, shown);
    }
    // The modified flag fills the "[*]" of the title.
    setWindowModified(model_.modified());
}

bool EditorWindow::previewShown() const { return previewButton_->isChecked(); }

void EditorWindow::setPreviewShown(bool on)
{
    // When this is called from toggled, the button is already in that state, so setChecked emits
    // nothing further.
    previewButton_->setChecked(on);
    showSlots();
}

void EditorWindow::zoomSlot(int slot)
{
    // The zoom window is shown before showSlots, so isVisible is true there and it receives the
    // pictures.
    zoomedSlot_ = slot;
    titleZoom();
    zoom_->show();
    zoom_->raise();
    showSlots();
}

void EditorWindow::ShowEditor()
{
    show();
    raise();
    activateWindow();
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show centres the window; later shows keep wherever the user moved it.
    if (centred_) return;
    centred_ = true;
    // It is centred on the primary screen's available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void EditorWindow::SetSlotPicture(int slot, const QImage& picture)
{
    model_.SetSlotPicture(slot, picture);
    showSlots();
}

void EditorWindow::SetSlotPictures(const std::array<std::optional<QImage>, kSlotCount>& pictures, ChangeKind kind)
{
    std::vector<int> sizes;
    for (int i = 0; i < kSlotCount; ++i)
        if (pictures[i]) sizes.push_back(i);
    // A change of all three is the portrait's: its name needs no sizes.
    if (sizes.size() == static_cast<std::size_t>(kSlotCount)) sizes.clear();
    // sizes lists the slots that have a picture, or is empty when all three do.
    model_.change({kind, sizes}, pictures);
    showSlots();
}

void EditorWindow::recover(const UnsavedWork& work)
{
    model_.recover(work);
    showSlots();
}

void EditorWindow::SettleUnsavedWork(std::optional<portraits::PortraitId> next, std::function<void()> proceed)
{
    // While busy, the request is kept for afterTask; a later request replaces an earlier one.
    if (busy()) {
        // Not thrown away: carried out once the write has ended.
        pendingSettle_ = Settle{next, std::move(proceed)};
        return;
    }
    // Nothing to ask when nothing is modified, or when next is the portrait already held.
    if (!model_.modified() || (next && model_.holds(next->set, next->cg))) return proceed();
    const platform::MessageAnswer answer = Dialogs().ShowMessage(
        this, {MessageIcon::Warning, u"提示"_s, QString::fromUtf16(kUnsavedQuestion), platform::MessageButtons::SaveDiscardCancel});
    // 保存 is the confirmation of the save: it is not asked a second time.
    if (answer == platform::MessageAnswer::Save) return saveThen(std::move(proceed), true);
    // Cancel leaves everything as it was, and proceed is not called.
    if (answer != platform::MessageAnswer::Discard) return;
    // What was not saved is gone: the slots show the library, so nothing stale can come back.
    model_.discard();
    showSlots();
    proceed();
}

void EditorWindow::chooseAndImport(int slot)
{
    const QString path = Dialogs().OpenFile(this, QString(), PictureFileFilter());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    importInto(slot, path);
}

void EditorWindow::importInto(int slot, const QString& path, ChangeKind kind)
{
    // A failed import shows its error and leaves the slots unchanged.
    if (Status s = model_.importPicture(slot, path, kind); !s) return ShowError(this, QString(), s.error().message);
    showSlots();
}

void EditorWindow::browsePicture()
{
    const QString path = Dialogs().OpenFile(this, QString(), PictureFileFilter());
    if (path.isEmpty()) return;
    // Without a cutting tool, the chosen file is not used.
    if (!tools_.cut) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"图片裁切功能尚未提供。"_s});
        return;
    }
    const Status opened = tools_.cut(path, *this);
    if (opened) return;
    if (opened.error().tag == "imaging-start") {
        host_.endProgram();  // the failed start has said so already
        return;
    }
    // The cutting window shows without the picture; the box about it belongs to that window. A
    // cut-off file, too large a picture, something that is no file: say which and why.
    QWidget* cutting = tools_.cuttingWindow ? tools_.cuttingWindow() : nullptr;
    // An "invalid-picture" tag gets the fixed message; other errors show their own.
    Dialogs().ShowMessage(cutting ? cutting : this,
                          {MessageIcon::Error, QString(),
                           opened.error().tag == "invalid-picture" ? u"无效图片"_s
                                                                   : QString::fromStdString(opened.error().message)});
}

void EditorWindow::openColourWindow()
{
    if (!tools_.colour) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"颜色调试功能尚未提供。"_s});
        return;
    }
    tools_.colour(*this, this);
}

// A plain save, with nothing to follow it and the question still to be asked.
void EditorWindow::save() { saveThen({}); }

void EditorWindow::saveThen(std::function<void()> then, bool confirmed)
{
    if (busy()) return;
    // The question names the portraits that share the entries: reading them may wait as well.
    runLocked<Result<QString>>(model_.saveQuestionWork(), [this, then = std::move(then), confirmed](Result<QString> question) {
        if (!question) {
            if (question.error().tag != "lock-cancelled") ShowError(this, u"提示"_s, question.error().message);
            return;
        }
        // Declining ends here; otherwise the write runs as a second locked task.
        if (!AskSave(*question, confirmed)) return;
        write(then, QString::fromUtf16(kWritten));
    });
}

bool EditorWindow::AskSave(const QString& question, bool confirmed)
{
    // Unconfirmed, the whole question is asked.
    if (!confirmed) return AskYes(this, MessageIcon::None, u"保存提示"_s, question);
    // 保存 on the question about unsaved work confirmed the save. That other portraits share the
    // entries is news, though: that alone is asked.
    const QString plain = QString::fromUtf16(kPlainSaveQuestion) + u"\n\n"_s;
    // A question that does not start with the plain prefix holds nothing new, so the save goes
    // ahead. Otherwise only the part after the prefix is asked, with "仍然保存吗？" added.
    if (!question.startsWith(plain)) return true;
    return AskYes(this, MessageIcon::None, u"保存提示"_s, question.mid(plain.size()) + u"\n\n仍然保存吗？"_s);
}

void EditorWindow::write(std::function<void()> then, const QString& doneText)
{
    // The job is prepared before locking; a failure is shown and nothing runs.
    auto job = model_.prepareSave(host_.saveTarget());
    if (!job) return ShowError(this, u"提示"_s, job.error().message);
    // The job is moved into the work, which RunSave carries out on the task.
    runLocked<SaveResult>([job = std::move(*job)](const library::LockWait& wait) { return RunSave(job, wait); },
                          [this, then = std::move(then), doneText](SaveResult written) { afterWrite(written, then, doneText); });
}

void EditorWindow::afterWrite(const SaveResult& written, std::function<void()> then, const QString& doneText)
{
    // The slots are refreshed whatever the outcome, since finishSave may have changed the model.
    const Status saved = model_.finishSave(written);
    showSlots();
    if (saved) {
        // Only a successful save tells the host, reports doneText and runs then.
        host_.portraitSaved();
        Dialogs().ShowMessage(this, {MessageIcon::None, QString(), doneText});
        if (then) then();
        return;
    }
    // A cancelled wait says nothing; errors other than "entry-changed" are shown.
    if (saved.error().tag == "lock-cancelled") return;
    if (saved.error().tag != "entry-changed") return ShowError(this, u"提示"_s, saved.error().message);
    // Another program wrote a size the user changed, after the editor read it.
    const bool overwrite = AskYes(this, MessageIcon::Warning, u"保存提示"_s, EditorModel::OverwriteQuestion(written));
    // A program told to end while it asked takes neither answer: the work stays as it is.
    if (ending_) return;
    // Overwriting writes again with the same then and text; a further conflict asks again.
    if (overwrite) {
        model_.overwriteChanged(written);
        return write(std::move(then), doneText);
    }
    // The editor stays, whatever was to follow the save: the user reads what happened and may
    // step back.
    keepLibraryThenWrite(written);
}

void EditorWindow::keepLibraryThenWrite(const SaveResult& refused)
{
    // The user's pictures of those sizes give way to the other program's (Ctrl+Z brings them back).
    const QString kept = KeptText(model_.keepLibrary(refused));
    // The slots show the library's pictures for the kept sizes before anything else is written.
    showSlots();
    // rest holds the slots still changed once the library's pictures are taken.
    const std::vector<int> rest = model_.changedSlots();
    if (rest.empty()) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"没有写入任何图片。"_s + kept});
        return;
    }
    // The rest is written with nothing to follow, for example "写入完成：L、S。" followed by the text
    // about the kept sizes.
    write({}, u"写入完成："_s + SlotLetters(rest) + u"。"_s + kept);
}

bool EditorWindow::settleForSessionEnd(bool canAsk)
{
    // A write under way, or nobody to ask: the recovery file holds the unsaved work.
    if (busy() || !model_.modified() || !canAsk) return true;
    const platform::MessageAnswer answer = Dialogs().ShowMessage(
        this, {MessageIcon::Warning, u"提示"_s, QString::fromUtf16(kUnsavedQuestion), platform::MessageButtons::SaveDiscardCancel});
    if (answer == platform::MessageAnswer::Discard) {
        model_.discard();
        showSlots();
        return true;
    }
    // Cancel, or any answer other than save, refuses the session's end.
    if (answer != platform::MessageAnswer::Save) return false;
    // The session waits for this answer: the save runs here, at once.
    const Result<QString> question = model_.saveQuestionWork()({});
    if (!question) {
        ShowError(this, u"提示"_s, question.error().message);
        return false;
    }
    if (!AskSave(*question, true)) return false;
    // The save is likewise synchronous, through model_.save rather than RunSave.
    const Status saved = model_.save(host_.saveTarget());
    showSlots();
    if (!saved) {
        // Nothing is lost: the work stays in the editor and in its recovery file.
        ShowError(this, u"提示"_s,
                  saved.error().tag == "entry-changed" ? u"另一个程序在打开之后修改了这个头像，没有保存。"_s.toStdString()
                                                       : saved.error().message);
        return false;
    }
    host_.portraitSaved();
    return true;
}

void EditorWindow::restoreOriginal()
{
    // Nothing is restored while busy or while model_.cg() holds nothing.
    if (busy() || !model_.cg()) return;
    if (!AskYes(this, MessageIcon::Question, u"恢复提示"_s,
                u"确定要把这个头像恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s))
        return;
    auto job = model_.prepareRestore();
    // A job that cannot be prepared ends the restore silently.
    if (!job) return;
    using Report = Result<library::RestoreReport>;
    runLocked<Report>([job = std::move(*job)](const library::LockWait& wait) { return RunRestore(job, wait); },
                      [this](Report report) {
                          const Result<RestoreOutcome> restored = model_.finishRestore(report);
                          if (!restored) {
                              if (restored.error().tag != "lock-cancelled")
                                  ShowError(this, u"提示"_s, restored.error().message);
                              return;
                          }
                          // Nothing to restore leaves the slots and the host untouched.
                          if (*restored == RestoreOutcome::NothingToRestore) {
                              Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                                           u"这个头像没有被修改过，无需恢复。"_s});
                              return;
                          }
                          showSlots();
                          // A restore changes the library, so the host is told just as after a
                          // save.
                          host_.portraitSaved();
                          Dialogs().ShowMessage(this, {MessageIcon::None, QString(), u"原始头像已恢复"_s});
                      });
}

void EditorWindow::exportBackup()
{
    const Result<ExportOutcome> outcome = model_.exportBackup();
    if (!outcome) return ShowError(this, u"提示"_s, outcome.error().message);
    // Only a written backup is reported; other outcomes say nothing.
    if (*outcome == ExportOutcome::Written)
        Dialogs().ShowMessage(this, {MessageIcon::None, u"提示"_s,
                                     u"保存头像到备份文件夹成功!\n"_s + QDir::toNativeSeparators(model_.backupFolder())});
}

void EditorWindow::leave()
{
    // Leaving opens no other portrait, so unsaved work is always asked about before the editor
    // hides.
    SettleUnsavedWork(std::nullopt, [this] { hideEditor(); });
}

void EditorWindow::hideEditor()
{
    // The exchange clears stopImaging before calling it, so it runs at most once.
    if (tools_.stopImaging) std::exchange(tools_.stopImaging, nullptr)();
    hide();
    host_.editorLeft();
}

void EditorWindow::libraryChanged()
{
    // While locked work runs, the reload waits for afterTask.
    if (busy()) {
        reloadPending_ = true;
        return;
    }
    // reloadUntouched reloads what the user has not changed.
    model_.reloadUntouched();
    showSlots();
}

void EditorWindow::statusTick()
{
    // presence_ is replaced on each tick, then shown.
    presence_ = model_.libraryPresence();
    showStatus();
}

void EditorWindow::showStatus()
{
    if (!presence_) {
        SetStatus(mainStatus_, inScript(u"主头像库未找到"_s), Qt::blue);
        SetStatus(addedStatus_, inScript(u"主头像库未找到"_s), Qt::blue);
        return;
    }
    const LibraryPresence& presence = *presence_;
    // Green for a library found, red for one missing.
    SetStatus(mainStatus_, inScript(presence.main ? u"主头像库正常"_s : u"主头像库没有找到"_s),
              presence.main ? QColor(0, 255, 0) : QColor(255, 0, 0));
    // The green lamp and the red lamp of each pair are shown the other way round from each other.
    lamps_[0]->setVisible(presence.main);
    lamps_[1]->setVisible(!presence.main);
    SetStatus(addedStatus_, inScript(presence.added ? u"护展头像库正常"_s : u"扩展头像库没有找到"_s),
              presence.added ? QColor(0, 255, 0) : QColor(255, 0, 0));
    lamps_[2]->setVisible(presence.added);
    lamps_[3]->setVisible(!presence.added);
}

void EditorWindow::setScript(text::Script script)
{
    model_.setScript(script);
    // Only the name text depends on the script here, alongside the status texts.
    nameBox_->setText(model_.nameText());
    showStatus();
}

void EditorWindow::switchScript(text::Script script)
{
    // The captions are applied first; setScript then rewrites the texts built from the model, and
    // titleZoom the zoom window's title.
    platform::ApplyCaptions(*this, text::CaptionWindow::Editor, model_.edition(), script);
    setScript(script);
    titleZoom();
}

// For slot 1 the title reads "放大查看 M".
void EditorWindow::titleZoom() { zoom_->setWindowTitle(inScript(u"放大查看 "_s + kSizeLetters[zoomedSlot_])); }

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the frame must not leave the program with no visible window: it leaves the
    // editor as the exit button does, and the window stays loaded with its pictures.
    event->ignore();
    leave();
}

void EditorWindow::mousePressEvent(QMouseEvent* event)
{
    // Any press in the window hides the host's preview.
    host_.hidePreview();
    // The offset is the cursor relative to the frame: a cursor at (500, 300) with the frame at
    // (400, 250) gives (100, 50).
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    host_.hidePreview();
    // Moving by the kept offset makes the window follow the cursor while the left button is held.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
}

}  // namespace kao::editor
