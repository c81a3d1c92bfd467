#pragma once
// kaotool: one table of commands, each with its options, and the shared reporting of results.

#include <ostream>
#include <string>
#include <vector>

#include "common/result.h"
#include "tool/arguments.h"

namespace kao::tool {

struct Io {
    std::ostream& out;
    std::ostream& err;
};

// Prints "kaotool: TAG: message" and gives the exit status for it (2 for usage errors).
int Report(Io& io, const Error& error);

// Runs one command line (without the program name) and returns the exit status.
int Run(const std::vector<std::string>& args, Io& io);

// The commands, grouped by file.
int CmdInfo(const Arguments& a, Io& io);
int CmdList(const Arguments& a, Io& io);
int CmdGrid(const Arguments& a, Io& io);
int CmdExport(const Arguments& a, Io& io);
int CmdExportAll(const Arguments& a, Io& io);
int CmdWrite(const Arguments& a, Io& io);
int CmdPaths(const Arguments& a, Io& io);
int CmdDemo(const Arguments& a, Io& io);
int CmdExportSet(const Arguments& a, Io& io);
int CmdImportSet(const Arguments& a, Io& io);
int CmdRestore(const Arguments& a, Io& io);
int CmdPackMake(const Arguments& a, Io& io);
int CmdPackShow(const Arguments& a, Io& io);
int CmdPackApply(const Arguments& a, Io& io);
int CmdPackList(const Arguments& a, Io& io);
int CmdPackRemove(const Arguments& a, Io& io);
int CmdFrame(const Arguments& a, Io& io);
int CmdGbToBig5(const Arguments& a, Io& io);
int CmdBig5ToGb(const Arguments& a, Io& io);

}  // namespace kao::tool
