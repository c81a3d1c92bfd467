#include "tool/installation.h"

#include <QFile>

#include "config/save_journal.h"
#include "platform/paths.h"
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

Status RollBackPendingSave(Io& io)
{
    auto rolled = config::RollBackInterruptedSave();
    if (!rolled) return rolled.error();
    if (*rolled) io.err << "kaotool: an interrupted save was rolled back first\n";
    return Ok();
}

}  // namespace kao::tool
