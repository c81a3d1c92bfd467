/*
 * Keeps the program-wide dialog service in one unowned pointer, falling back to a stderr service
 * while none is set; ScopedDialogs saves and restores that pointer, so nested scopes must end in
 * reverse order.
 */
#include "platform/dialogs.h"

#include "platform/stderr_dialogs.h"

namespace kao::platform {
namespace {

DialogService* g_service = nullptr;

DialogService& FallbackService()
{
    // Created on first use and kept until exit, so the returned reference stays valid.
    static StderrDialogs service;
    return service;
}

}  // namespace

DialogService& Dialogs()
{
    return g_service ? *g_service : FallbackService();
}

void SetDialogs(DialogService* service)
{
    g_service = service;
}

ScopedDialogs::ScopedDialogs(DialogService& service) : previous_(g_service)
{
    g_service = &service;
}

ScopedDialogs::~ScopedDialogs()
{
    g_service = previous_;
}

// The default answers with an empty string, the same as a cancel.
QString DialogService::SaveFile(QWidget*, const QString&, const QString&) { return {}; }

MessageAnswer CautiousAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::OkCancel: return MessageAnswer::Cancel;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::SaveDiscardCancel: return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

bool AskYes(QWidget* asking, MessageIcon icon, const QString& title, const QString& question)
{
    // Any answer but Yes, such as No or a dismissal, gives false.
    return Dialogs().ShowMessage(asking, {icon, title, question, MessageButtons::YesNo}) == MessageAnswer::Yes;
}

void ShowError(QWidget* asking, const QString& title, const std::string& message)
{
    Dialogs().ShowMessage(asking, {MessageIcon::Error, title, QString::fromStdString(message)});
}

}  // namespace kao::platform
