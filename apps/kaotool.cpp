// kaotool: the command-line companion of the portrait editor.
#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <memory>

#include "os/paths.h"
#include "platform/heap_setup.h"
#include "platform/process_start.h"
#include "tool/tool.h"

int main(int argc, char** argv)
{
    kao::platform::PrepareProcess();
    kao::platform::PrepareHeapForBatches();
    // As narrow strings of the kind the rooms take (UTF-8 on Windows).
    std::vector<std::string> args = kao::os::ProgramArguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    // Only the demo draws text (fonts need a GUI application); it needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (!args.empty() && args[0] == "demo") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    kao::tool::Io io{std::cout, std::cerr};
    return kao::tool::Run(args, io);
}
