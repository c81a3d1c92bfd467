#pragma once
// Files of the save in the program folder. The journal of an unfinished save lives in the program folder under one name for every
// program (editor and kaotool), so whichever starts next rolls it back.

#include <QString>

#include "config/path_set.h"
#include "common/result.h"
#include "library/library_writer.h"

namespace kao::config {

inline constexpr char16_t kSaveJournalName[] = u"kaoedit-save.journal";

QString SaveJournalPath();

// The originals store: the first bytes of every entry a save changes, kept for restoring.
inline constexpr char16_t kOriginalsFolderName[] = u"originals";
QString OriginalsFolder();

// The three files of a set as paths for the library engine.
library::SetPaths LibrarySetPaths(const PathSet& paths, LibrarySet set);
// Every write into the libraries goes through the program folder's journal and keeps originals.
library::WriteOptions ProgramWriteOptions();

// Rolls back a journal left by an interrupted save. Returns true when it did so.
Result<bool> RollBackInterruptedSave();

}  // namespace kao::config
