#include "config/save_journal.h"

#include <QFile>

#include "library/journal.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

namespace kao::config {

QString SaveJournalPath() { return platform::ProgramFile(QString::fromUtf16(kSaveJournalName)); }

QString OriginalsFolder() { return platform::ProgramFile(QString::fromUtf16(kOriginalsFolderName)); }

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

library::SetPaths LibrarySetPaths(const PathSet& paths, LibrarySet set)
{
    library::SetPaths out;
    for (int s = 0; s < 3; ++s) out[s] = Native(platform::LocalPath(paths.library(set, static_cast<PortraitSize>(s))));
    return out;
}

library::WriteOptions ProgramWriteOptions()
{
    library::WriteOptions options;
    options.journalPath = Native(SaveJournalPath());
    options.originalsFolder = Native(OriginalsFolder());
    return options;
}

Result<bool> RollBackInterruptedSave()
{
    auto r = library::RollBackJournal(QFile::encodeName(SaveJournalPath()).toStdString());
    if (!r) return r.error();
    return *r == library::RollBack::RolledBack;
}

}  // namespace kao::config
