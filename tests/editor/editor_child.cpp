// A second editor program for the recovery tests: it opens a portrait, imports the pictures it is
// given into the slots and says "ready", then runs until it is killed or told to end. With "save"
// it first presses the save button, its user saying yes to every question, and says "ready" once
// the save waits for another program's lock.
// Usage: editor_child HOME CG L.png M.png [save] (a picture may be "-": that slot stays as it is)

#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "app/editor_program.h"
#include "browser/browser_window.h"
#include "editor/editor_window.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/widgets/waiting_strip.h"

namespace {

// A user who agrees to everything.
class AgreeingDialogs final : public kao::platform::DialogService {
public:
    kao::platform::MessageAnswer ShowMessage(QWidget*, const kao::platform::Message& message) override
    {
        using kao::platform::MessageAnswer;
        using kao::platform::MessageButtons;
        switch (message.buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel: return MessageAnswer::Yes;
        case MessageButtons::SaveDiscardCancel: return MessageAnswer::Save;
        default: return MessageAnswer::Ok;
        }
    }
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(QWidget*, const QString&) override { return {}; }
};

void SayReady()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5 && argc != 6) return 2;
    AgreeingDialogs dialogs;
    kao::platform::ScopedDialogs scoped(dialogs);
    kao::platform::SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    kao::app::EditorProgram program(kao::Edition::Expansion,
                                    {[] { return kao::Ok(); }, [](int code) { QCoreApplication::exit(code); }});
    program.start(false);
    if (!program.browser().editPortrait(kao::LibrarySet::Main, QString::fromLocal8Bit(argv[2]).toInt())) return 3;
    kao::editor::EditorWindow& editor = program.editorWindow();
    for (int slot = 0; slot < 2; ++slot)
        if (const QString path = QString::fromLocal8Bit(argv[3 + slot]); path != QStringLiteral("-")) editor.importInto(slot, path);
    if (!editor.isWindowModified()) return 4;
    if (argc == 6) {
        editor.save();
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [&editor, poll] {
            if (!editor.waitingStrip()->isVisible()) return;
            poll->stop();
            SayReady();
        });
        poll->start(10);
    } else {
        SayReady();
    }
    return app.exec();
}
