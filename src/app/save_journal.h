#pragma once
// Files of the save in the program folder. The journal of an unfinished save lives in the program folder under one name for every
// program (editor and kaotool), so whichever starts next rolls it back.

#include <QString>

#include "common/result.h"

namespace kao::app {

inline constexpr char16_t kSaveJournalName[] = u"kaoedit-save.journal";

QString SaveJournalPath();

// The originals store: the first bytes of every entry a save changes, kept for restoring.
inline constexpr char16_t kOriginalsFolderName[] = u"originals";
QString OriginalsFolder();

// Rolls back a journal left by an interrupted save. Returns true when it did so.
Result<bool> RollBackInterruptedSave();

}  // namespace kao::app
