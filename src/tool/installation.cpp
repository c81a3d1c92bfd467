#include "tool/installation.h"

#include <QFile>

#include "app/save_journal.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

namespace kao::tool {
namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

Result<app::PathSet> ResolveInstallation(const Arguments& a)
{
    auto edition = EditionOption(a);
    if (!edition) return edition.error();
    platform::CommonOptions options;
    if (auto home = a.value("home")) options.home = QString::fromStdString(*home);
    platform::InitProgramFolder(options);
    return app::ResolvePathSet(*edition);
}

library::SetPaths NativeSetPaths(const app::PathSet& paths, LibrarySet set)
{
    library::SetPaths out;
    for (int s = 0; s < 3; ++s) out[s] = Native(platform::LocalPath(paths.library(set, static_cast<PortraitSize>(s))));
    return out;
}

library::WriteOptions ProgramWriteOptions()
{
    library::WriteOptions options;
    options.journalPath = Native(app::SaveJournalPath());
    options.originalsFolder = Native(app::OriginalsFolder());
    return options;
}

Status RollBackPendingSave(Io& io)
{
    auto rolled = app::RollBackInterruptedSave();
    if (!rolled) return rolled.error();
    if (*rolled) io.err << "kaotool: an interrupted save was rolled back first\n";
    return Ok();
}

}  // namespace kao::tool
