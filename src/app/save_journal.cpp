/*
 * Finds the save journal and the originals folder inside the program folder, and rolls back a
 * leftover journal, answering true only when a rollback actually took place.
 */
#include "app/save_journal.h"

#include <QFile>

#include "library/journal.h"
#include "platform/program_folder.h"

namespace kao::app {

QString SaveJournalPath() { return platform::ProgramFile(QString::fromUtf16(kSaveJournalName)); }

QString OriginalsFolder() { return platform::ProgramFile(QString::fromUtf16(kOriginalsFolderName)); }

Result<bool> RollBackInterruptedSave()
{
    auto r = library::RollBackJournal(QFile::encodeName(SaveJournalPath()).toStdString());
    if (!r) return r.error();
    return *r == library::RollBack::RolledBack;
}

}  // namespace kao::app
