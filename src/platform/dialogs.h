#pragma once
// Every message box and file or folder dialog goes through one service, so that window code
// stays testable and command-line tools never block on a window.

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace kao::platform {

enum class MessageIcon { None, Information, Question, Warning, Error };

// The button sets the programs use; the answer is the button chosen.
// SaveDiscardCancel: "保存", "放弃", "取消", the question before unsaved work is left.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Save, Discard };

struct Message {
    MessageIcon icon = MessageIcon::None;
    // No title of its own means the program's name, as a message box shows by default; an empty
    // string is a deliberately empty title bar.
    std::optional<QString> title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
};

// `asking` is the widget whose action shows the dialog. The dialog belongs to that widget's
// window: it is centred on it and kept above it, and closing the dialog is never taken for
// closing the program's last window. Code without a window of its own (start-up, models, tools)
// passes what its window gave it, or nullptr, and the service finds a sensible owner itself.
class DialogService {
public:
    virtual ~DialogService() = default;

    virtual MessageAnswer ShowMessage(QWidget* asking, const Message& message) = 0;
    // filter in Qt's form, e.g. "EDATA000.13S (EDATA000.13S)". Returns the chosen file, or an
    // empty string when the user cancels.
    virtual QString OpenFile(QWidget* asking, const QString& title, const QString& filter) = 0;
    // Returns the chosen folder (file-system folders only), or an empty string on cancel.
    virtual QString ChooseFolder(QWidget* asking, const QString& title) = 0;
    // The name of a file to write, asked with the file dialog's own question before an existing
    // file is replaced; an empty string on cancel. Services without windows cancel.
    virtual QString SaveFile(QWidget* asking, const QString& title, const QString& filter);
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

// A Yes/No question through the program's service: true only for Yes.
bool AskYes(QWidget* asking, MessageIcon icon, const QString& title, const QString& question);
// A failure's message, as the library or the model wrote it for the user.
void ShowError(QWidget* asking, const QString& title, const std::string& message);

// The answer a button set gives when nobody can be asked: the one that changes nothing.
MessageAnswer CautiousAnswer(MessageButtons buttons);

}  // namespace kao::platform
