#include "platform/process_start.h"

#include <clocale>

namespace kao::platform {

// The C++ library turns narrow paths into the system's wide ones through the C library's
// character type; set to the user's ANSI code page, it reads them as Qt writes them
// (QFile::encodeName) and as the system's narrow calls do.
void PrepareProcess() { std::setlocale(LC_CTYPE, ""); }

}  // namespace kao::platform
