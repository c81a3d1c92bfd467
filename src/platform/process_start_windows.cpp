#include "platform/process_start.h"

#include <windows.h>

#include <cstdlib>

namespace kao::platform {
namespace {

UINT g_consoleOutput = 0;

void RestoreConsole() { SetConsoleOutputCP(g_consoleOutput); }

}  // namespace

// The programs write UTF-8 (kaotool's output, messages on stderr): a console they run in shows
// it as such while they run, and gets its own code page back at their end.
void PrepareProcess()
{
    g_consoleOutput = GetConsoleOutputCP();
    if (g_consoleOutput != 0 && g_consoleOutput != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsole);
}

}  // namespace kao::platform
