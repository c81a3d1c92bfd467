/*
 * Turns the path set into the native paths and options the library engine takes. At start it rolls
 * back interrupted saves: each set whose three files all exist goes to RollBackInterruptedSaves,
 * and the program folder's legacy journal goes along with the first such set only.
 */
#include "config/save_journal.h"

#include <QFile>

#include <algorithm>

#include "library/file.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/native_path.h"

namespace kao::config {
namespace {

std::string Native(const QString& path) { return platform::NativePath(path); }

}  // namespace

library::SetPaths LibrarySetPaths(const PathSet& paths, LibrarySet set)
{
    library::SetPaths out;
    // Each library path is made local, then native; s runs over L, M, S as PortraitSize values
    // 0..2.
    for (int s = 0; s < 3; ++s) out[s] = Native(platform::LocalPath(paths.library(set, static_cast<PortraitSize>(s))));
    return out;
}

library::AccessOptions ProgramAccessOptions()
{
    library::AccessOptions options;
    options.legacyJournal = Native(platform::ProgramFile(QString::fromUtf16(kLegacyJournalName)));
    return options;
}

library::WriteOptions ProgramWriteOptions()
{
    library::WriteOptions options;
    // Assigning through the base reference fills the AccessOptions part of WriteOptions, so
    // writers get the same legacy journal that readers do.
    static_cast<library::AccessOptions&>(options) = ProgramAccessOptions();
    options.legacyOriginals = Native(platform::ProgramFile(QString::fromUtf16(kLegacyOriginalsName)));
    return options;
}

Result<bool> RollBackInterruptedSave(const PathSet& paths)
{
    bool rolled = false;
    library::AccessOptions options = ProgramAccessOptions();
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added}) {
        const library::SetPaths files = LibrarySetPaths(paths, set);
        // A set with any file missing is skipped, not reported as an error.
        if (!std::all_of(files.begin(), files.end(), [](const std::string& f) { return library::FileExists(f); })) continue;
        auto r = library::RollBackInterruptedSaves(files, options);
        if (!r) return r.error();
        // The result is true once any set has been rolled back; an error from a later set still
        // ends the call with that error.
        rolled = rolled || *r;
        options.legacyJournal.clear();  // handled by the first set
    }
    // With no set present, the earlier version's journal is still rolled back.
    if (!options.legacyJournal.empty()) {
        auto r = library::RollBackFoundJournal(options.legacyJournal, options.wait);
        if (!r) return r.error();
        // Only a RolledBack outcome counts; any other RollBack value leaves the result as it was.
        rolled = rolled || *r == library::RollBack::RolledBack;
    }
    return rolled;
}

}  // namespace kao::config
