#include "os/interrupt.h"

#include <windows.h>

namespace kao::os {
namespace {

std::atomic<bool>* g_flag = nullptr;

// Every console event (Ctrl-C, Ctrl-Break, the console closed, logoff, shutdown) is taken: the
// command stops at its next check.
BOOL WINAPI RaiseFlag(DWORD)
{
    if (g_flag) g_flag->store(true);
    return TRUE;
}

}  // namespace

InterruptFlag::InterruptFlag()
{
    raised_ = false;
    g_flag = &raised_;
    SetConsoleCtrlHandler(RaiseFlag, TRUE);
}

InterruptFlag::~InterruptFlag()
{
    SetConsoleCtrlHandler(RaiseFlag, FALSE);
    g_flag = nullptr;
}

}  // namespace kao::os
