/*
 * Dispatches kaotool's command line to a command function through a fixed table. Run picks the
 * command by its first word, or by its first two words for pack commands, parses the remaining
 * arguments against that command's valued options and switches, checks the positional count, and
 * calls the command's function with the parsed arguments. Usage errors print the synopsis and
 * return the usage exit code, and Report maps other errors to exit codes.
 */
#include "tool/tool.h"

#include <algorithm>

namespace kao::tool {
namespace {

// One table row: valued options take a value, switches take none, and the positional count must
// lie between the minimum and maximum, both inclusive.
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
    // Built once on first use; the order of this table is also the order of the usage listing.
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
        {"import-set", "import-set [--home DIR] [--edition base|pk] --set main|added DIR [--fit] [--dry-run] [--force-valid]",
         {"home", "edition", "set"}, {"fit", "dry-run", "force-valid"}, 1, 1, CmdImportSet},
        {"restore", "restore [--home DIR] [--edition base|pk] --set main|added --cg N | --all",
         {"home", "edition", "set", "cg"}, {"all"}, 0, 0, CmdRestore},
        {"pack make", "pack make --home DIR --set main|added [--cg LIST] [--name T] [--author T] [--description T] OUT.kaopack",
         {"home", "edition", "set", "cg", "name", "author", "description"}, {"overwrite"}, 1, 1, CmdPackMake},
        {"pack show", "pack show [--home DIR] FILE", {"home", "edition"}, {}, 1, 1, CmdPackShow},
        {"pack apply", "pack apply --home DIR [--dry-run] [--force] FILE", {"home", "edition"}, {"dry-run", "force"}, 1, 1, CmdPackApply},
        {"pack list", "pack list --home DIR --set main|added", {"home", "edition", "set"}, {}, 0, 0, CmdPackList},
        {"pack remove", "pack remove --home DIR --set main|added [--force] NAME", {"home", "edition", "set"}, {"force"}, 1, 1, CmdPackRemove},
        {"frame", "frame PICTURE [--out DIR] [--overwrite]", {"out"}, {"overwrite"}, 1, 1, CmdFrame},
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
    // An error tagged "usage" gives the usage exit code, and any other tag gives the failure code.
    return error.tag == "usage" ? kExitUsage : kExitFailure;
}

int Run(const std::vector<std::string>& args, Io& io)
{
    // No arguments at all is a usage error printed to stderr, while an explicit --help or -h
    // prints to stdout and succeeds.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? io.err : io.out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    // Commands of two words ("pack make") take their second word as part of the name.
    const std::size_t words = args[0] == "pack" && args.size() > 1 ? 2 : 1;
    // "pack" with nothing after it stays a single word, which is not in the table, so it gets the
    // unknown-command message.
    const std::string name = words == 2 ? args[0] + " " + args[1] : args[0];
    const auto& commands = Commands();
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return name == c.name; });
    if (it == commands.end()) {
        io.err << "kaotool: usage: unknown command " << name << '\n';
        PrintUsage(io.err);
        return kExitUsage;
    }
    // Parsing starts after the command's words: for "pack apply --dry-run F" the parser sees only
    // "--dry-run F".
    auto parsed = ParseArguments({args.begin() + static_cast<std::ptrdiff_t>(words), args.end()}, it->valued, it->switches);
    // "info" with no file has 0 positionals against a minimum of 1, so it prints the synopsis
    // without a parse message.
    if (!parsed || parsed->positional.size() < it->minPositional || parsed->positional.size() > it->maxPositional) {
        if (!parsed) io.err << "kaotool: usage: " << parsed.error().message << '\n';
        io.err << "usage: kaotool " << it->synopsis << '\n';
        return kExitUsage;
    }
    // The command's own return value becomes the exit code.
    return it->run(*parsed, io);
}

}  // namespace kao::tool
