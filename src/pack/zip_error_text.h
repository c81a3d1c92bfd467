#pragma once
// libzip's errors told in the interface's words: its own texts are English and would stand in
// the middle of a Chinese message.

#include <string>

#include <zip.h>

namespace kao::pack {

// What went wrong, in Chinese: libzip's error, and the system's reason where it gives one.
std::string ZipErrorText(const zip_error_t* error);

}  // namespace kao::pack
