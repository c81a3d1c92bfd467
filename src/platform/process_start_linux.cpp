/*
 * Ignores SIGXFSZ, so going past the file-size limit fails the write instead.
 */
#include "platform/process_start.h"

#include <csignal>

namespace kao::platform {

void PrepareProcess() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kao::platform
