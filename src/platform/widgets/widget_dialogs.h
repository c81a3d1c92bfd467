#pragma once
// The dialog service of the window programs: Qt message boxes and file dialogs owned by the window
// that asks for them.

#include "platform/dialogs.h"

namespace kao::platform {

class WidgetDialogs final : public DialogService {
public:
    MessageAnswer ShowMessage(QWidget* asking, const Message& message) override;
    QString OpenFile(QWidget* asking, const QString& title, const QString& filter) override;
    QString ChooseFolder(QWidget* asking, const QString& title) override;
    QString SaveFile(QWidget* asking, const QString& title, const QString& filter) override;
};

}  // namespace kao::platform
