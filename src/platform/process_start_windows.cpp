#include "platform/process_start.h"

#include <QString>
#include <QtGlobal>

#include <windows.h>

#include <cstdlib>

namespace kao::platform {
namespace {

UINT g_consoleOutput = 0;

void RestoreConsole() { SetConsoleOutputCP(g_consoleOutput); }

}  // namespace

// The programs write UTF-8 (kaotool's output, messages on stderr): a console they run in shows
// it as such while they run, and gets its own code page back at their end.
// Drawing offscreen (--screenshot, kaotool's demo), Qt reads fonts from a folder of its own; it
// is given the system's.
void PrepareProcess()
{
    g_consoleOutput = GetConsoleOutputCP();
    if (g_consoleOutput != 0 && g_consoleOutput != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsole);

    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && n > 0 && n < MAX_PATH)
        qputenv("QT_QPA_FONTDIR", (QString::fromWCharArray(windows, static_cast<qsizetype>(n)) + QStringLiteral("\\Fonts")).toUtf8());
}

}  // namespace kao::platform
