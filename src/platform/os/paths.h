#pragma once
// Narrow paths, as the program passes them between its rooms: the file system's own bytes on
// Linux, UTF-8 on Windows (where the system's own narrow calls would read them in the ANSI code
// page, which cannot hold every name). The C++ library's paths are made and read through these
// two, never from a narrow string directly.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kao::os {

std::filesystem::path FsPath(std::string_view narrow);
std::string NarrowPath(const std::filesystem::path& path);

// The program's arguments as narrow strings of this kind: on Windows read again from the
// command line the system keeps in UTF-16, since argv holds them in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kao::os
