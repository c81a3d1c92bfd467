#include "editor/editor_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <utility>

#include "browser/portrait_reader.h"
#include "editor/backup_export.h"
#include "editor/bmp_import.h"
#include "editor/library_presence.h"
#include "editor/portrait_save.h"
#include "editor/slot_view.h"
#include "picture/artwork.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "text/caption_table.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using platform::Dialogs;
using platform::MessageIcon;

constexpr int kStatusTickMs = 1000;

void Critical(QWidget* asking, const QString& text)
{
    Dialogs().ShowMessage(asking, {MessageIcon::Error, QString(), text});
}

QPushButton* Button(const QString& text, QRect geometry, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    return b;
}

QLabel* Lamp(bool green, QPoint at, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setGeometry(at.x(), at.y(), 22, 22);
    l->setPixmap(QPixmap::fromImage(picture::LampPicture(green)).scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
}

void SetStatus(QLabel* label, const QString& text, QColor colour)
{
    label->setText(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

EditorWindow::EditorWindow(Edition edition, const config::PathSet& paths, EditorHost& host, EditorTools tools,
                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint),
      edition_(edition),
      paths_(paths),
      host_(host),
      tools_(std::move(tools))
{
    setWindowTitle(u"头像编辑"_s);
    setFixedSize(631, 340);
    setMouseTracking(true);

    const QRect viewRects[kSlotCount] = {{8, 8, 242, 242}, {264, 8, 98, 122}, {376, 8, 62, 62}};
    for (int i = 0; i < kSlotCount; ++i) {
        views_[i] = new SlotView(this);
        views_[i]->setGeometry(viewRects[i]);
        connect(views_[i], &SlotView::doubleClicked, this, [this, i] { chooseAndImport(i); });
        connect(views_[i], &SlotView::fileDropped, this, [this, i](const QString& path) { importInto(i, path); });
    }

    label6_ = new QLabel(QString::fromUtf8(text::kLabel6DesignText.data(), static_cast<qsizetype>(text::kLabel6DesignText.size())), this);
    label6_->setGeometry(448, 8, 72, 76);
    label6_->setWordWrap(true);
    label6_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Small enough that the whole hint fits its 72 x 76 box.
    label6_->setStyleSheet(u"color: rgb(255, 0, 0); font-size: 10px;"_s);

    command11_ = Button(u"颜色调试"_s, {512, 160, 113, 33}, this);
    label5_ = new QLabel(u"目标编辑："_s, this);
    label5_->setGeometry(280, 204, 80, 16);
    for (int i = 0; i < 2; ++i) {
        txCg_[i] = new QLineEdit(this);
        txCg_[i]->setGeometry(360, 200 + 24 * i, 145, 25);
        txCg_[i]->setReadOnly(true);
    }
    command10_ = Button(u"导出当前选择头像"_s, {512, 216, 113, 33}, this);
    command5_ = Button(u"浏览现有图片"_s, {16, 256, 225, 33}, this);
    restore_ = Button(u"恢复原始头像"_s, {256, 256, 113, 33}, this);
    command1_ = Button(u"保存到选择CG库"_s, {384, 256, 113, 33}, this);
    command6_ = Button(u"退          出"_s, {512, 256, 113, 33}, this);
    connect(command11_, &QPushButton::clicked, this, &EditorWindow::openColourWindow);
    connect(command10_, &QPushButton::clicked, this, &EditorWindow::exportBackup);
    connect(command5_, &QPushButton::clicked, this, &EditorWindow::browsePicture);
    connect(command1_, &QPushButton::clicked, this, &EditorWindow::save);
    connect(restore_, &QPushButton::clicked, this, &EditorWindow::restoreOriginal);
    connect(command6_, &QPushButton::clicked, this, &EditorWindow::leave);

    auto* strip = new QFrame(this);
    strip->setGeometry(8, 304, 617, 33);
    strip->setFrameStyle(QFrame::Box | QFrame::Sunken);
    lamps_ = {Lamp(true, {8, 8}, strip), Lamp(false, {8, 8}, strip), Lamp(true, {472, 8}, strip),
              Lamp(false, {472, 8}, strip)};
    lamps_[1]->hide();
    lamps_[3]->hide();
    lbMain_ = new QLabel(strip);
    lbMain_->setGeometry(40, 9, 140, 16);
    lbAdded_ = new QLabel(strip);
    lbAdded_->setGeometry(504, 9, 110, 16);
    SetStatus(lbMain_, u"主头像库未找到"_s, Qt::blue);
    SetStatus(lbAdded_, u"主头像库未找到"_s, Qt::blue);

    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(kStatusTickMs);
    connect(statusTimer_, &QTimer::timeout, this, &EditorWindow::statusTick);
    statusTimer_->start();
    refreshSlots();
}

QPushButton* EditorWindow::button(std::string_view control) const
{
    if (control == "Command11") return command11_;
    if (control == "Command10") return command10_;
    if (control == "Command5") return command5_;
    if (control == "Command1") return command1_;
    if (control == "Command6") return command6_;
    if (control == "Restore") return restore_;
    return nullptr;
}

void EditorWindow::OpenPortrait(const browser::OpenedPortrait& portrait)
{
    for (int i = 0; i < kSlotCount; ++i) slots_.SetSlotPicture(i, portrait.pictures[i]);
    name_ = portrait.name;
    set_ = portrait.set;
    category_ = portrait.category;
    txCg_[1]->setText(QString::number(portrait.cg));
    updateNameBox();
    refreshSlots();
}

void EditorWindow::updateNameBox()
{
    const QString text = name_ + (set_ == LibrarySet::Main ? u"主头像库"_s : u"追加头像库"_s);
    txCg_[0]->setText(script_ == text::Script::Traditional ? text::GbToBig5(text) : text);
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
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void EditorWindow::SetSlotPicture(int slot, const QImage& picture)
{
    slots_.SetSlotPicture(slot, picture);
    views_[slot]->setPicture(slots_.display(slot));
}

void EditorWindow::refreshSlots()
{
    for (int i = 0; i < kSlotCount; ++i) views_[i]->setPicture(slots_.display(i));
}

void EditorWindow::chooseAndImport(int slot)
{
    const QString path = Dialogs().OpenFile(this, QString(), PictureFileFilter());
    if (path.isEmpty()) return;
    importInto(slot, path);
}

void EditorWindow::importInto(int slot, const QString& path)
{
    auto picture = LoadSlotBmp(path, slot);
    if (!picture) {
        Critical(this, QString::fromStdString(picture.error().message));
        return;
    }
    SetSlotPicture(slot, *picture);
}

void EditorWindow::browsePicture()
{
    const QString path = Dialogs().OpenFile(this, QString(), PictureFileFilter());
    if (path.isEmpty()) return;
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
    Critical(cutting ? cutting : this, opened.error().tag == "invalid-picture"
                                           ? u"无效图片"_s
                                           : QString::fromStdString(opened.error().message));
}

void EditorWindow::openColourWindow()
{
    if (!tools_.colour) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"颜色调试功能尚未提供。"_s});
        return;
    }
    tools_.colour(*this, this);
}

void EditorWindow::save()
{
    QString question = u"确定要保存或更新有头像吗？"_s;
    if (const auto cg = CgFromText(txCg_[1]->text()))
        if (const QString shared = SharedEntriesNotice(paths_, set_, *cg); !shared.isEmpty()) question += u"\n\n"_s + shared;
    if (Dialogs().ShowMessage(this, {MessageIcon::None, u"保存提示"_s, question, platform::MessageButtons::YesNo}) !=
        platform::MessageAnswer::Yes)
        return;
    SaveRequest request{&slots_, txCg_[1]->text(), set_, host_.saveTarget(), &paths_};
    auto shown = SavePortrait(request);
    if (!shown) {
        Dialogs().ShowMessage(this, {MessageIcon::Error, u"提示"_s, QString::fromStdString(shown.error().message)});
        return;
    }
    // The slots show what the game will show: the portrait as the library now holds it.
    for (int i = 0; i < kSlotCount; ++i)
        if (!(*shown)[i].isNull()) SetSlotPicture(i, (*shown)[i]);
    host_.portraitSaved();
    Dialogs().ShowMessage(this, {MessageIcon::None, QString(), u"写入完成"_s});
}

void EditorWindow::restoreOriginal()
{
    const auto cg = CgFromText(txCg_[1]->text());
    if (!cg) return;
    if (Dialogs().ShowMessage(this, {MessageIcon::Question, u"恢复提示"_s,
                               u"确定要把这个头像恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s,
                               platform::MessageButtons::YesNo}) != platform::MessageAnswer::Yes)
        return;
    auto restored = RestorePortrait(paths_, set_, *cg);
    if (!restored) {
        Dialogs().ShowMessage(this, {MessageIcon::Error, u"提示"_s, QString::fromStdString(restored.error().message)});
        return;
    }
    if (!*restored) {
        Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s, u"这个头像没有被修改过，无需恢复。"_s});
        return;
    }
    // The slots show the restored portrait, read back from the library.
    browser::PortraitReader& reader = browser::OpenLibrary();
    for (int i = 0; i < kSlotCount; ++i)
        SetSlotPicture(i, reader.open(paths_.library(set_, static_cast<PortraitSize>(i))) ? reader.read(*cg) : QImage());
    host_.portraitSaved();
    Dialogs().ShowMessage(this, {MessageIcon::None, QString(), u"原始头像已恢复"_s});
}

void EditorWindow::exportBackup()
{
    auto outcome = ExportBackup(slots_, txCg_[1]->text(), category_, edition_, platform::BackupFolder());
    if (!outcome) {
        Dialogs().ShowMessage(this, {MessageIcon::Error, u"提示"_s, QString::fromStdString(outcome.error().message)});
        return;
    }
    if (*outcome == ExportOutcome::Written)
        Dialogs().ShowMessage(this, {MessageIcon::None, u"提示"_s, u"保存头像到备份文件夹成功!"_s});
}

void EditorWindow::leave()
{
    if (tools_.stopImaging) std::exchange(tools_.stopImaging, nullptr)();
    hide();
    host_.editorLeft();
}

void EditorWindow::statusTick()
{
    const LibraryPresence presence = CheckLibraryPresence(paths_);
    SetStatus(lbMain_, presence.main ? u"主头像库正常"_s : u"主头像库没有找到"_s,
              presence.main ? QColor(0, 255, 0) : QColor(255, 0, 0));
    lamps_[0]->setVisible(presence.main);
    lamps_[1]->setVisible(!presence.main);
    SetStatus(lbAdded_, presence.added ? u"护展头像库正常"_s : u"扩展头像库没有找到"_s,
              presence.added ? QColor(0, 255, 0) : QColor(255, 0, 0));
    lamps_[2]->setVisible(presence.added);
    lamps_[3]->setVisible(!presence.added);
}

bool EditorWindow::setCaption(std::string_view control, const QString& text)
{
    if (QPushButton* b = button(control)) b->setText(text);
    else if (control == "Label6") label6_->setText(text);
    else if (control == "Label5") label5_->setText(text);
    else return false;
    return true;
}

void EditorWindow::setScript(text::Script script)
{
    script_ = script;
    updateNameBox();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the frame must not leave the program with no visible window: it leaves the
    // editor as the exit button does, and the window stays loaded with its pictures.
    event->ignore();
    leave();
}

void EditorWindow::mousePressEvent(QMouseEvent* event)
{
    host_.hidePreview();
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    host_.hidePreview();
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
}

}  // namespace kao::editor
