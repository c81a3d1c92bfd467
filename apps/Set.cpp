// Set: the settings tool that writes Set.ini for both editions of the editor.
#include <QApplication>

#include <cstdio>

#include "platform/common_options.h"
#include "platform/process_start.h"
#include "platform/program_folder.h"
#include "platform/stderr_dialogs.h"
#include "platform/translations.h"
#include "platform/widgets/widget_dialogs.h"
#include "settool/set_window.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    kao::platform::PrepareProcess();
    QApplication app(argc, argv);
    // Message boxes without a title of their own carry the tool's name.
    QApplication::setApplicationName(u"Set"_s);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const auto options = kao::platform::ParseCommonOptions(args);
    if (!options) {
        std::fprintf(stderr, "Set: %s\n", options.error().message.c_str());
        return 2;
    }
    kao::platform::InitProgramFolder(*options);
    kao::platform::InstallQtTranslation();

    // A screenshot run must never wait for a click: its messages go to stderr.
    const bool screenshot = !options->screenshot.isEmpty();
    kao::platform::WidgetDialogs widgetDialogs;
    kao::platform::StderrDialogs stderrDialogs;
    kao::platform::DialogService& dialogs =
        screenshot ? static_cast<kao::platform::DialogService&>(stderrDialogs) : widgetDialogs;
    kao::platform::ScopedDialogs scoped(dialogs);

    kao::settool::SettingsTool tool(kao::platform::ProgramFolder(), dialogs);
    kao::settool::SetWindow window(tool);
    if (screenshot) {
        window.Start();
        tool.Refresh();
        window.ShowTool();
        if (!window.grab().save(options->screenshot, "PNG")) {
            std::fprintf(stderr, "Set: cannot save %s\n", options->screenshot.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    window.show();
    window.Start();
    return app.exec();
}
