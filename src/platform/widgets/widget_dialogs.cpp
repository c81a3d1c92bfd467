#include "platform/widgets/widget_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kao::platform {
namespace {

QMessageBox::Icon ToQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::SaveDiscardCancel: return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MessageAnswer FromQt(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Save: return MessageAnswer::Save;
    case QMessageBox::Discard: return MessageAnswer::Discard;
    default: return CautiousAnswer(buttons);  // closed by Escape or the frame
    }
}

// The window a dialog belongs to. Without an asking widget: the dialog in front, else the active
// window. The active window alone is no owner to rely on: it is null for a moment after another
// dialog closes, and a dialog without an owner counts as a window of its own.
QWidget* Owner(QWidget* asking)
{
    if (asking) return asking->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

}  // namespace

MessageAnswer WidgetDialogs::ShowMessage(QWidget* asking, const Message& message)
{
    const QString title = message.title.value_or(QGuiApplication::applicationDisplayName());
    QMessageBox box(ToQt(message.icon), title, message.text, ToQt(message.buttons), Owner(asking));
    if (message.buttons == MessageButtons::SaveDiscardCancel) {
        // The words of the question itself, whatever Qt's own translation calls these buttons.
        box.button(QMessageBox::Save)->setText(u"保存"_s);
        box.button(QMessageBox::Discard)->setText(u"放弃"_s);
        box.button(QMessageBox::Cancel)->setText(u"取消"_s);
    }
    return FromQt(box.exec(), message.buttons);
}

QString WidgetDialogs::OpenFile(QWidget* asking, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(Owner(asking), title, QString(), filter);
}

QString WidgetDialogs::ChooseFolder(QWidget* asking, const QString& title)
{
    return QFileDialog::getExistingDirectory(Owner(asking), title, QString(), QFileDialog::ShowDirsOnly);
}

QString WidgetDialogs::SaveFile(QWidget* asking, const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(Owner(asking), title, QString(), filter);
}

}  // namespace kao::platform
