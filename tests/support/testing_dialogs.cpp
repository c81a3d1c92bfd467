/*
 * Each DialogService call appends a RecordedDialog to shown and answers with the front of its own
 * queue, or with a fallback when that queue is empty. OpenFile and SaveFile draw from the same
 * files queue.
 */
#include "testing_dialogs.h"

namespace kao::platform::testing {
namespace {

template <typename T>
T TakeFront(std::deque<T>& queue, T fallback)
{
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

MessageAnswer RecordingDialogs::ShowMessage(QWidget* asking, const Message& message)
{
    shown.push_back({RecordedDialog::Kind::Message, asking, message, {}, {}});
    // When the answers queue is empty, the answer is CautiousAnswer of the message's buttons.
    return TakeFront(answers, CautiousAnswer(message.buttons));
}

QString RecordingDialogs::OpenFile(QWidget* asking, const QString& title, const QString& filter)
{
    shown.push_back({RecordedDialog::Kind::OpenFile, asking, {}, title, filter});
    return TakeFront(files, QString());
}

QString RecordingDialogs::ChooseFolder(QWidget* asking, const QString& title)
{
    shown.push_back({RecordedDialog::Kind::ChooseFolder, asking, {}, title, {}});
    return TakeFront(folders, QString());
}

QString RecordingDialogs::SaveFile(QWidget* asking, const QString& title, const QString& filter)
{
    shown.push_back({RecordedDialog::Kind::SaveFile, asking, {}, title, filter});
    // This shares the files queue with OpenFile, so queued paths must follow the order in which
    // the two dialogs are asked for.
    return TakeFront(files, QString());
}

QStringList RecordingDialogs::MessageTexts() const
{
    QStringList texts;
    for (const RecordedDialog& d : shown)
        if (d.kind == RecordedDialog::Kind::Message) texts << d.message.text;
    return texts;
}

}  // namespace kao::platform::testing
