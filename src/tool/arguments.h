#pragma once
// kaotool's command line: positional arguments and named options, checked per command.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/edition.h"
#include "common/result.h"

namespace kao::tool {

// Exit statuses: 0 success, 1 a reported failure, 2 bad usage.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // --name VALUE
    std::vector<std::string> flags;             // --name

    bool has(const std::string& flag) const;
    std::optional<std::string> value(const std::string& name) const;
};

// Splits args; valued lists the options that take a value, switches those that take none.
// Anything else starting with "--" is a usage error.
Result<Arguments> ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                                 const std::vector<std::string>& switches);

// --edition base|pk (default pk), --set main|added (required where asked), --cg N.
Result<Edition> EditionOption(const Arguments& a);
Result<LibrarySet> SetOption(const Arguments& a);
Result<int> IntegerArgument(const std::string& text, const std::string& what);
// A list of CG numbers and ranges, "3,4,10-20", ascending and each once; at most maxCount of them.
Result<std::vector<int>> CgListArgument(const std::string& text, std::size_t maxCount = 2000);

}  // namespace kao::tool
