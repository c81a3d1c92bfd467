/*
 * Prints each message to standard error as one line, prefixed by a word for its icon and by its
 * title unless that is empty; a missing title falls back to the application's name. The answer is
 * whatever CautiousAnswer gives for the buttons, and both choosers return an empty path.
 */
#include "platform/stderr_dialogs.h"

#include <QCoreApplication>

#include <cstdio>

namespace kao::platform {
namespace {

// Each word ends in a colon and a space, so it runs straight into the title or the text.
const char* IconWord(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return "";
    case MessageIcon::Information: return "info: ";
    case MessageIcon::Question: return "question: ";
    case MessageIcon::Warning: return "warning: ";
    case MessageIcon::Error: return "error: ";
    }
    return "";
}

}  // namespace

MessageAnswer StderrDialogs::ShowMessage(QWidget*, const Message& message)
{
    const QString title = message.title.value_or(QCoreApplication::applicationName());
    const QByteArray text = message.text.toUtf8();
    if (title.isEmpty())
        std::fprintf(stderr, "%s%s\n", IconWord(message.icon), text.constData());
    else
        std::fprintf(stderr, "%s%s: %s\n", IconWord(message.icon), title.toUtf8().constData(),
                     text.constData());
    return CautiousAnswer(message.buttons);
}

QString StderrDialogs::OpenFile(QWidget*, const QString&, const QString&)
{
    return {};
}

QString StderrDialogs::ChooseFolder(QWidget*, const QString&)
{
    return {};
}

}  // namespace kao::platform
