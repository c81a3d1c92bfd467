#pragma once
// The editor's save: the sizes the user changed, through the slot files, into the files of the
// portrait's own set, all or nothing through the library writer; and the restore of kept
// originals. Each is prepared on the window's thread (files named, slot files written, checks
// that need no lock), then run where it may wait for another program's lock: the run touches
// nothing but the library and what its job holds.

#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "config/path_set.h"
#include "game/category_table.h"
#include "common/result.h"
#include "editor/slot_pictures.h"
#include "library/library_writer.h"

namespace kao::editor {

using game::SaveTarget;

struct SaveRequest {
    const SlotPictures* pictures = nullptr;
    std::array<bool, kSlotCount> changed{};     // the sizes to write; the others are left as they are
    // What each entry held when its slot was filled: a size written is refused where it changed since.
    std::array<std::optional<library::EntryFingerprint>, kSlotCount> fingerprints;
    std::optional<int> cg;                      // nothing before a portrait is open
    LibrarySet portraitSet = LibrarySet::Main;  // where the editor's portrait came from
    game::SaveTarget target = game::SaveTarget::None;
    const config::PathSet* paths = nullptr;
};

// A save ready to run: the set's files, the changed sizes of one portrait with what their entries
// held when read, the writer's options.
struct SaveJob {
    library::SetPaths files;
    library::PortraitWrite write;
    library::WriteOptions options;
};

// What a save's run gives back: when another program changed a written size since it was read
// ("entry-changed"), which sizes, and what they hold now.
struct SaveResult {
    Status status;
    std::vector<library::ChangedEntry> changed;
};

// Writes the slot files first (as the save always has), then checks the target and makes the
// job. Errors carry the message the user is shown: "保存时选择数据库错误！" for no target, and a
// refusal when the browser's target names the other set than the portrait's.
Result<SaveJob> PrepareSave(const SaveRequest& request);
// The library write of a job (nothing at all when no size changed).
SaveResult RunSave(SaveJob job, const library::LockWait& wait);

// The kept originals of some portraits of a set (all kept ones when cgs is empty), put back in
// one all-or-nothing write, as kaotool's restore does.
struct RestoreJob {
    library::SetPaths files;
    std::vector<int> cgs;
    library::WriteOptions options;
};
RestoreJob PrepareRestore(const config::PathSet& paths, LibrarySet set, std::vector<int> cgs);
Result<library::RestoreReport> RunRestore(RestoreJob job, const library::LockWait& wait);

// After this program wrote a set: the kept reader's files are read afresh, tables included.
void ForgetReadFiles();

// The other CGs that a save of the given sizes of cg changes too, because they share its
// entries in the library files, as a sentence for the question before the save; empty when there
// are none. Reads under the set's shared lock: an error when that cannot be had.
Result<QString> SharedEntriesNotice(const config::PathSet& paths, LibrarySet set, int cg,
                                    const std::array<bool, kSlotCount>& sizes, const library::LockWait& wait = {});

}  // namespace kao::editor
