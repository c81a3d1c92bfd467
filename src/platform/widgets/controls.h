#pragma once
// How every window builds its controls. Each control carries its described name as its
// objectName ("Command1", "Cmd_CGPG(3)", "tx_Cg(1)"): the name the caption table, a user's
// report and a widget inspector share. In code a control is a member with a speaking name
// (saveButton_), and tests reach it through a typed accessor (saveButton()), never by its name.

#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <string_view>
#include <utility>

namespace kao::platform {

// The described name of control `index` of a control array, "PicTmp(2)"; a negative index names
// a control of its own.
QString ControlName(QStringView control, int index);

// A new control of type W, made from args followed by its parent, named and placed in the parent.
template <typename W, typename... Args>
W* MakeControl(QWidget* parent, const QString& name, const QRect& place, Args&&... args)
{
    W* control = new W(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}

// The caption of a control found by its described name, for tables of texts keyed by those names:
// the text of the button or label named `control`, or with an index, of `control(index)` in a
// control array, else entry `index` of the list named `control`. False when the window has none.
bool SetCaptionByName(QWidget& window, std::string_view control, int index, const QString& text);

}  // namespace kao::platform
