/*
 * Resolves from kaotool's arguments which installation a command works on. ResolveInstallation
 * checks --edition first, sets the program folder from --home if given, and then resolves the path
 * set. ResolveSet adds --set and narrows the path set to that set's files.
 */
#include "tool/installation.h"

#include "platform/program_folder.h"

namespace kao::tool {
Result<config::PathSet> ResolveInstallation(const Arguments& a)
{
    auto edition = EditionOption(a);
    if (!edition) return edition.error();
    platform::CommonOptions options;
    if (auto home = a.value("home")) options.home = QString::fromStdString(*home);
    platform::InitProgramFolder(options);
    return config::ResolvePathSet(*edition);
}

Result<SetInstallation> ResolveSet(const Arguments& a)
{
    auto set = SetOption(a);
    if (!set) return set.error();
    auto paths = ResolveInstallation(a);
    if (!paths) return paths.error();
    return SetInstallation{*set, config::LibrarySetPaths(*paths, *set)};
}

void NoteRollBack(Io& io, bool rolledBack)
{
    if (rolledBack) io.err << "kaotool: an interrupted save was rolled back first\n";
}

}  // namespace kao::tool
