// kaotool gb2big5 / big52gb: the script conversions of the interface, UTF-8 in and out.

#include <QFile>

#include "platform/program_folder.h"
#include "text/code_tables.h"
#include "tool/tool.h"
#include "platform/native_path.h"

namespace kao::tool {
namespace {

// The code tables from the program folder first, then the installed data folder.
Status LoadTables()
{
    std::vector<std::filesystem::path> folders;
    for (const QString& folder : platform::DataFolders()) folders.push_back(platform::FsPath(folder));
    return text::LoadCodeTables(std::move(folders));
}

int Convert(const Arguments& a, Io& io, std::string (*convert)(std::string_view))
{
    if (auto s = LoadTables(); !s) return Report(io, s.error());
    io.out << convert(a.positional[0]) << '\n';
    return kExitOk;
}

}  // namespace

int CmdGbToBig5(const Arguments& a, Io& io) { return Convert(a, io, text::GbToBig5); }
int CmdBig5ToGb(const Arguments& a, Io& io) { return Convert(a, io, text::Big5ToGb); }

}  // namespace kao::tool
