/*
 * Parses the tools' command-line words. ParseArguments sorts them into positional words, switch
 * flags and named values, and refuses unknown options. The helpers turn those values into an
 * edition, a library set, an integer or a CG list, and each fails with a "usage" error.
 */
#include "tool/arguments.h"

#include <algorithm>
#include <charconv>

namespace kao::tool {

bool Arguments::has(const std::string& flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

Result<Arguments> ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                                 const std::vector<std::string>& switches)
{
    Arguments a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only words that start with "--", other than a bare "--", are options; "-x" and "--" stay
        // positional.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            a.positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        // Switches are checked first, so a name in both lists is taken as a switch.
        if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
            a.flags.push_back(name);
        } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
            if (i + 1 >= args.size()) return MakeError("usage", "选项 " + arg + " 缺少值");
            // The next word is taken as the value even when it starts with "--". A repeated option
            // keeps its last value.
            a.values[name] = args[++i];
        } else {
            return MakeError("usage", "未知选项 " + arg);
        }
    }
    return a;
}

Result<Edition> EditionOption(const Arguments& a)
{
    const auto text = a.value("edition");
    // With no --edition given, the edition is Expansion.
    if (!text) return Edition::Expansion;
    if (auto e = ParseEdition(*text)) return *e;
    return MakeError("usage", "--edition 只能是 base 或 pk，而不是 " + *text);
}

Result<LibrarySet> SetOption(const Arguments& a)
{
    const auto text = a.value("set");
    if (!text) return MakeError("usage", "缺少 --set main|added");
    if (*text == "main") return LibrarySet::Main;
    if (*text == "added") return LibrarySet::Added;
    return MakeError("usage", "--set 只能是 main 或 added，而不是 " + *text);
}

Result<int> IntegerArgument(const std::string& text, const std::string& what)
{
    int value = 0;
    // from_chars allows a leading minus but no plus sign or spaces, and the whole text must be
    // consumed, so "12x" and "" are errors.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return MakeError("usage", what + " 应为整数，而不是 " + text);
    return value;
}

Result<std::vector<int>> CgListArgument(const std::string& text, std::size_t maxCount)
{
    std::vector<int> cgs;
    std::size_t start = 0;
    // Using <= makes an empty text, or a text ending in a comma, yield one empty item, which
    // IntegerArgument then rejects.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // The dash search starts at index 1, so "3-5" splits into 3 and 5, while "-3" is read as
        // one negative number and rejected below.
        const std::size_t dash = item.find('-', 1);
        auto first = IntegerArgument(item.substr(0, dash), "--cg");
        if (!first) return first.error();
        auto last = dash == std::string::npos ? first : IntegerArgument(item.substr(dash + 1), "--cg");
        if (!last) return last.error();
        if (*first < 0 || *last < *first) return MakeError("usage", "--cg 的范围无效：" + item);
        // The range size is checked before it is expanded, so 0-2000000000 fails without filling
        // the vector. With maxCount 10, 0-9 passes (difference 9) and 0-10 fails.
        if (static_cast<std::size_t>(*last - *first) >= maxCount) return MakeError("usage", "--cg 列出的头像太多：" + item);
        for (int cg = *first; cg <= *last; ++cg) cgs.push_back(cg);
        // The total counts duplicates, because they are removed only after all items are read.
        if (cgs.size() > maxCount) return MakeError("usage", "--cg 列出的头像太多");
        start = comma + 1;
    }
    // The result is sorted and without repeats: "5,1-3,2" gives 1, 2, 3, 5.
    std::sort(cgs.begin(), cgs.end());
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    return cgs;
}

}  // namespace kao::tool
