#pragma once
// The program's side of safe library access: the three files of a set as paths for the engine,
// and what earlier versions left in the program folder (the journal of an interrupted save and
// the originals store), which the engine rolls back and merges once. The journal and the
// originals store themselves live beside the set they protect.

#include <QString>

#include "config/path_set.h"
#include "common/result.h"
#include "library/library_writer.h"

namespace kao::config {

// Where earlier versions kept them, in the program folder.
inline constexpr char16_t kLegacyJournalName[] = u"kaoedit-save.journal";
inline constexpr char16_t kLegacyOriginalsName[] = u"originals";

// The three files of a set as paths for the library engine.
library::SetPaths LibrarySetPaths(const PathSet& paths, LibrarySet set);
// For readers: also roll back the program folder's journal of an earlier version.
library::AccessOptions ProgramAccessOptions();
// For writers: that, and merge the program folder's originals of an earlier version.
library::WriteOptions ProgramWriteOptions();

// Rolls back every interrupted save that concerns the path set's libraries (sets whose files are
// all present). Returns true when it did roll one back.
Result<bool> RollBackInterruptedSave(const PathSet& paths);

}  // namespace kao::config
