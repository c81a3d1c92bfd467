#include "tool/tool.h"

#include <algorithm>

namespace kao::tool {
namespace {

struct Command {
    const char* name;
    const char* synopsis;
    std::vector<std::string> valued;
    std::vector<std::string> switches;
    std::size_t minPositional;
    std::size_t maxPositional;
    int (*run)(const Arguments&, Io&);
};

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"info", "info FILE", {}, {}, 1, 1, CmdInfo},
        {"list", "list FILE", {}, {}, 1, 1, CmdList},
        {"grid", "grid FILE CG OUT", {}, {"overwrite"}, 3, 3, CmdGrid},
        {"export", "export FILE CG OUT", {}, {"overwrite"}, 3, 3, CmdExport},
        {"export-all", "export-all FILE DIR", {}, {"overwrite"}, 2, 2, CmdExportAll},
        {"write", "write [--home DIR] [--edition base|pk] --set main|added --cg N L M S", {"home", "edition", "set", "cg"}, {}, 3, 3, CmdWrite},
        {"paths", "paths [--home DIR] [--edition base|pk]", {"home", "edition"}, {}, 0, 0, CmdPaths},
        {"demo", "demo DIR [--overwrite]", {}, {"overwrite"}, 1, 1, CmdDemo},
        {"export-set", "export-set [--home DIR] [--edition base|pk] --set main|added DIR [--overwrite] [--fast]",
         {"home", "edition", "set"}, {"overwrite", "fast"}, 1, 1, CmdExportSet},
        {"import-set", "import-set [--home DIR] [--edition base|pk] --set main|added DIR [--dry-run] [--force-valid]",
         {"home", "edition", "set"}, {"dry-run", "force-valid"}, 1, 1, CmdImportSet},
        {"restore", "restore [--home DIR] [--edition base|pk] --set main|added --cg N | --all",
         {"home", "edition", "set", "cg"}, {"all"}, 0, 0, CmdRestore},
        {"gb2big5", "gb2big5 TEXT", {}, {}, 1, 1, CmdGbToBig5},
        {"big52gb", "big52gb TEXT", {}, {}, 1, 1, CmdBig5ToGb},
    };
    return commands;
}

void PrintUsage(std::ostream& os)
{
    os << "usage: kaotool COMMAND ...\n";
    for (const Command& c : Commands()) os << "  kaotool " << c.synopsis << '\n';
}

}  // namespace

int Report(Io& io, const Error& error)
{
    io.err << "kaotool: " << error.tag << ": " << error.message << '\n';
    return error.tag == "usage" ? kExitUsage : kExitFailure;
}

int Run(const std::vector<std::string>& args, Io& io)
{
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? io.err : io.out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    const auto& commands = Commands();
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return args[0] == c.name; });
    if (it == commands.end()) {
        io.err << "kaotool: usage: unknown command " << args[0] << '\n';
        PrintUsage(io.err);
        return kExitUsage;
    }
    auto parsed = ParseArguments({args.begin() + 1, args.end()}, it->valued, it->switches);
    if (!parsed || parsed->positional.size() < it->minPositional || parsed->positional.size() > it->maxPositional) {
        if (!parsed) io.err << "kaotool: usage: " << parsed.error().message << '\n';
        io.err << "usage: kaotool " << it->synopsis << '\n';
        return kExitUsage;
    }
    return it->run(*parsed, io);
}

}  // namespace kao::tool
