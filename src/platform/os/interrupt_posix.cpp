/*
 * One handler for SIGINT, SIGTERM and SIGHUP sets the flag. The previous actions are saved so the
 * destructor puts them back.
 */
#include "os/interrupt.h"

#include <csignal>
#include <iterator>

namespace kao::os {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)] {};

}  // namespace

InterruptFlag::InterruptFlag()
{
    raised_ = false;
    struct sigaction action {};
    // A captureless lambda converts to a function pointer; it only stores to the atomic.
    action.sa_handler = [](int) { raised_ = true; };
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

InterruptFlag::~InterruptFlag()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace kao::os
