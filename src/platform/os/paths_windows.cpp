/*
 * Windows paths go through UTF-16: narrow UTF-8 becomes wide for std::filesystem and back.
 * Arguments are read again from the wide command line.
 */
#include "os/paths.h"

#include "os/wide_text.h"

#include <shellapi.h>

namespace kao::os {

std::filesystem::path FsPath(std::string_view narrow) { return std::filesystem::path(Wide(narrow)); }

std::string NarrowPath(const std::filesystem::path& path) { return Utf8(path.native()); }

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // A failed parse, or a count unlike argc, falls back to argv as given.
    if (!wide || count != argc) {
        if (wide) LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace kao::os
