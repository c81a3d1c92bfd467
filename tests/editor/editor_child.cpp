// A second editor program for the recovery tests: it opens a portrait, imports the pictures it is
// given into the slots and says "ready", then runs until it is killed or told to end.
// Usage: editor_child HOME CG L.png M.png (a file may be "-": that slot stays as it is)

#include <QApplication>

#include <cstdio>

#include "app/editor_program.h"
#include "browser/browser_window.h"
#include "editor/editor_window.h"
#include "platform/program_folder.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5) return 2;
    kao::platform::SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    kao::app::EditorProgram program(kao::Edition::Expansion,
                                    {[] { return kao::Ok(); }, [](int code) { QCoreApplication::exit(code); }});
    program.start(false);
    if (!program.browser().editPortrait(kao::LibrarySet::Main, QString::fromLocal8Bit(argv[2]).toInt())) return 3;
    for (int slot = 0; slot < 2; ++slot)
        if (const QString path = QString::fromLocal8Bit(argv[3 + slot]); path != QStringLiteral("-"))
            program.editorWindow().importInto(slot, path);
    if (!program.editorWindow().isWindowModified()) return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
