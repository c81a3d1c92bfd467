#pragma once
// The built-in list of character names (simplified script, UTF-8), indexed by CG number, and
// the names.txt in the program folder that replaces it.
//
// A names file holds one name per line (LF or CR LF), line n for CG n, in UTF-8 or, when its
// bytes are not UTF-8, in GBK. Missing lines leave empty names; lines past kNameCount are cut.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kao::text {

inline constexpr int kNameCount = 1277;
inline constexpr std::string_view kNamesFileName = "names.txt";
// 1277 names of a few characters take some 30 KB; anything far beyond is not a names file.
inline constexpr std::size_t kMaxNamesFileBytes = 1024 * 1024;

// Always kNameCount entries, UTF-8, empty where there is no name.
using NameList = std::vector<std::string>;

struct ParsedNames {
    NameList names;
    std::optional<Error> warning;   // set when lines past kNameCount were cut
};

// The bytes of a names file. Errors: not UTF-8 and not GBK, UTF-16, NUL bytes, too large.
Result<ParsedNames> ParseNamesFile(std::string_view bytes);
// The names file at `file`; unreadable or larger than kMaxNamesFileBytes is an error.
Result<ParsedNames> ReadNamesFile(const std::filesystem::path& file);

// The list built into the program.
const NameList& BuiltinNames();

struct LoadedNames {
    NameList names;
    bool fromFile = false;            // names.txt was found and read
    std::optional<Error> problem;     // the warning of a cut file, or why names.txt was not used
};

// names.txt of the program folder when present and readable, else the built-in list.
LoadedNames LoadNameList(const std::filesystem::path& programFolder);

}  // namespace kao::text
