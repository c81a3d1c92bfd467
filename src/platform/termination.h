#pragma once
// A request from outside to end the program (SIGTERM from a logout or `kill`, SIGHUP when its
// terminal goes, SIGINT from Ctrl+C), delivered as an ordinary event on the program's main
// thread, so that the program ends through its own event loop instead of at once.

#include <QObject>

#include <functional>

namespace kao::platform {

// The handler runs on the thread of `context` at each such request, as long as `context` lives.
// On Windows it never runs: a window program there has no such signals; a logoff reaches it as
// the session manager's commit request (QGuiApplication::commitDataRequest) and a polite end
// (taskkill without /F) as a close of its windows, both of which the program handles already.
void OnTerminationRequest(QObject* context, std::function<void()> handler);

}  // namespace kao::platform
