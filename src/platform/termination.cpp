#include "platform/termination.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kao::platform {

#ifdef Q_OS_UNIX
namespace {

// The signal handler may only write: a byte into a socket that the event loop watches.
int gWakeFds[2] = {-1, -1};
int gListeners = 0;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int)
{
    const char byte = 1;
    (void)!::write(gWakeFds[0], &byte, 1);
}

void Handle(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void OnTerminationRequest(QObject* context, std::function<void()> handler)
{
    if (gWakeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gWakeFds) != 0) return;
    auto* notifier = new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char bytes[16];
        (void)!::read(gWakeFds[1], bytes, sizeof bytes);
        handler();
    });
    // Once nobody listens any more, the signals end the program again as they do by default.
    QObject::connect(notifier, &QObject::destroyed, [] {
        if (--gListeners == 0) Handle(SIG_DFL);
    });
    if (gListeners++ == 0) Handle(OnSignal);
}
#else
void OnTerminationRequest(QObject*, std::function<void()>) {}
#endif

}  // namespace kao::platform
