#pragma once
// The dialog service of the window programs: Qt message boxes and file dialogs over the active
// window.

#include "platform/dialogs.h"

namespace kao::platform {

class WidgetDialogs final : public DialogService {
public:
    MessageAnswer ShowMessage(const Message& message) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    QString ChooseFolder(const QString& title) override;
};

}  // namespace kao::platform
