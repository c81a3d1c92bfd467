#pragma once
// Every message box and file or folder dialog goes through one service, so that window code
// stays testable and command-line tools never block on a window.

#include <QString>

#include <optional>

namespace kao::platform {

enum class MessageIcon { None, Information, Question, Warning, Error };

// The button sets the programs use; the answer is the button chosen.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
    MessageIcon icon = MessageIcon::None;
    // No title of its own means the program's name, as a message box shows by default; an empty
    // string is a deliberately empty title bar.
    std::optional<QString> title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    virtual MessageAnswer ShowMessage(const Message& message) = 0;
    // filter in Qt's form, e.g. "EDATA000.13S (EDATA000.13S)". Returns the chosen file, or an
    // empty string when the user cancels.
    virtual QString OpenFile(const QString& title, const QString& filter) = 0;
    // Returns the chosen folder (file-system folders only), or an empty string on cancel.
    virtual QString ChooseFolder(const QString& title) = 0;
};

// The program-wide service. Until a program installs one, messages go to stderr.
DialogService& Dialogs();
// Installs a service (not owned); nullptr goes back to the stderr service.
void SetDialogs(DialogService* service);

// Installs a service for one scope and puts the previous one back, for tests and tools.
class ScopedDialogs {
public:
    explicit ScopedDialogs(DialogService& service);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    DialogService* previous_;
};

// The answer a button set gives when nobody can be asked: the one that changes nothing.
MessageAnswer CautiousAnswer(MessageButtons buttons);

}  // namespace kao::platform
