#pragma once
// kaotool's view of the configured installation: --home and --edition, the path set as the
// editor resolves it, and the program folder's part in safe library access.

#include <string>

#include "config/path_set.h"
#include "config/save_journal.h"
#include "common/result.h"
#include "library/library_writer.h"
#include "tool/arguments.h"
#include "tool/tool.h"

namespace kao::tool {

// --home and --edition, then the path set as the editor resolves it at start-up.
Result<config::PathSet> ResolveInstallation(const Arguments& a);

// --set with the rest: the set's three files in the installation.
struct SetInstallation {
    LibrarySet set;
    library::SetPaths paths;
};
Result<SetInstallation> ResolveSet(const Arguments& a);

// The notice on stderr when taking a set's lock rolled back an interrupted save first.
void NoteRollBack(Io& io, bool rolledBack);

}  // namespace kao::tool
