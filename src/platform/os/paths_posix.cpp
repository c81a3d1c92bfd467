/*
 * On POSIX, narrow paths are already the file system's bytes, so they pass to and from
 * std::filesystem unchanged.
 */
#include "os/paths.h"

namespace kao::os {

std::filesystem::path FsPath(std::string_view narrow) { return std::filesystem::path(std::string(narrow)); }

std::string NarrowPath(const std::filesystem::path& path) { return path.string(); }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace kao::os
