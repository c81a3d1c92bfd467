#pragma once
// kaotool's view of the configured installation: --home and --edition, the path set as the
// editor resolves it, and the save's journal and originals store in the program folder.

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

// Rolls back a save that an interrupted run left behind, with a notice on stderr.
Status RollBackPendingSave(Io& io);

}  // namespace kao::tool
