#pragma once
// The editor's save: the three save buffers through the slot files into the three files of the
// portrait's own set, all-or-nothing through the library writer.

#include <QString>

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
    std::optional<int> cg;                      // nothing before a portrait is open
    LibrarySet portraitSet = LibrarySet::Main;  // where the editor's portrait came from
    game::SaveTarget target = game::SaveTarget::None;
    const config::PathSet* paths = nullptr;
};

// Writes the slot files first (as the save always has), then checks the target and writes.
// Errors carry the message the user is shown: "保存时选择数据库错误！" for no target, and a
// refusal when the browser's target names the other set than the portrait's.
Status SavePortrait(const SaveRequest& request);

// Puts the portrait's kept original back into its set's three files. False when the portrait
// was never changed, so there is nothing to put back.
Result<bool> RestorePortrait(const config::PathSet& paths, LibrarySet set, int cg);
// The same for several portraits at once, in one all-or-nothing write (all kept ones when cgs is
// empty), as kaotool's restore does.
Result<library::RestoreReport> RestorePortraits(const config::PathSet& paths, LibrarySet set, const std::vector<int>& cgs);

// The other CGs that a save of cg into its set changes too, because they share its entries in
// the library files, as a sentence for the question before the save; empty when there are none.
QString SharedEntriesNotice(const config::PathSet& paths, LibrarySet set, int cg);

}  // namespace kao::editor
