#pragma once
// The backup export: the three display pictures as 24-bit BMP files in CGBACK/, named by the CG
// number and by the library set of the category the portrait was opened from.

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>

#include "game/edition.h"
#include "common/result.h"
#include "editor/slot_pictures.h"

namespace kao::editor {

// The three file names: the CG number + "_L.BMP"... or "_EL.BMP"... for the added set.
QStringList BackupFileNames(int cg, LibrarySet set);

enum class ExportOutcome { NothingToDo, Written };

// Category index below 0: nothing is written. A missing or unwritable folder, or a failed write,
// is an error (a file already written before the failure stays).
Result<ExportOutcome> ExportBackup(const SlotPictures& pictures, int cg, int category, Edition edition,
                                   const QString& folder);

}  // namespace kao::editor
