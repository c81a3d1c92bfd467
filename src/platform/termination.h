#pragma once
// A request from outside to end the program (SIGTERM from a logout or `kill`, SIGHUP when its
// terminal goes, SIGINT from Ctrl+C), delivered as an ordinary event on the program's main
// thread, so that the program ends through its own event loop instead of at once.

#include <QObject>

#include <functional>

namespace kao::platform {

// The handler runs on the thread of `context` at each such request, as long as `context` lives.
// On systems without these signals it never runs.
void OnTerminationRequest(QObject* context, std::function<void()> handler);

}  // namespace kao::platform
