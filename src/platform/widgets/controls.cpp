/*
 * Builds described control names and sets a caption through them, trying a named button or label
 * first and then an item of a named combo box.
 */
#include "platform/widgets/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace kao::platform {

QString ControlName(QStringView control, int index)
{
    if (index < 0) return control.toString();
    return control.toString() + u'(' + QString::number(index) + u')';
}

bool SetCaptionByName(QWidget& window, std::string_view control, int index, const QString& text)
{
    const QString name = QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
    // Example: control "Cmd_CGPG" with index 3 looks for "Cmd_CGPG(3)"; a widget of another type
    // found there gives false without trying the list.
    if (auto* found = window.findChild<QWidget*>(ControlName(name, index))) {
        if (auto* button = qobject_cast<QAbstractButton*>(found)) {
            button->setText(text);
            return true;
        }
        if (auto* label = qobject_cast<QLabel*>(found)) {
            label->setText(text);
            return true;
        }
        return false;
    }
    auto* list = window.findChild<QComboBox*>(name);
    if (!list || index < 0 || index >= list->count()) return false;
    list->setItemText(index, text);
    return true;
}

}  // namespace kao::platform
