#pragma once
// A dialog service for tests of every room: it records each dialog it is asked to show and
// answers from queues the test fills (or with the cautious answer when a queue is empty).

#include "platform/dialogs.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace kao::platform::testing {

struct RecordedDialog {
    enum class Kind { Message, OpenFile, ChooseFolder, SaveFile };
    Kind kind = Kind::Message;
    const QWidget* asking = nullptr;  // the widget that asked; only compared, never used
    Message message;  // for Kind::Message
    QString title;    // for OpenFile and ChooseFolder
    QString filter;   // for OpenFile
};

class RecordingDialogs final : public DialogService {
public:
    MessageAnswer ShowMessage(QWidget* asking, const Message& message) override;
    QString OpenFile(QWidget* asking, const QString& title, const QString& filter) override;
    QString ChooseFolder(QWidget* asking, const QString& title) override;
    QString SaveFile(QWidget* asking, const QString& title, const QString& filter) override;

    std::deque<MessageAnswer> answers;  // next message answers, front first
    std::deque<QString> files;          // next open-file and save-file results
    std::deque<QString> folders;        // next choose-folder results

    std::vector<RecordedDialog> shown;

    // The texts of the messages shown, in order: the shortest way to compare in a test.
    QStringList MessageTexts() const;
};

}  // namespace kao::platform::testing
