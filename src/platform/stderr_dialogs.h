#pragma once
// Dialog service for command-line tools: messages are printed, questions take the answer that
// changes nothing, and file or folder dialogs count as cancelled.

#include "platform/dialogs.h"

namespace kao::platform {

class StderrDialogs final : public DialogService {
public:
    MessageAnswer ShowMessage(QWidget* asking, const Message& message) override;
    QString OpenFile(QWidget* asking, const QString& title, const QString& filter) override;
    QString ChooseFolder(QWidget* asking, const QString& title) override;
};

}  // namespace kao::platform
