#pragma once
// What applying a pack would do to a set, portrait by portrait and size by size: the one plan
// that `pack show`, the dry run, the window's preview and the apply itself use, so that none of
// them can promise what another refuses.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_writer.h"
#include "pack/pack_file.h"
#include "pack/set_entries.h"

namespace kao::pack {

enum class SizeStatus {
    New,       // the entry holds what the pack was made from: the pack's picture goes in
    Same,      // the set shows the pack's picture already
    Conflict,  // something else changed the entry since the pack was made
    Missing,   // the set has no such CG
};
const char* StatusText(SizeStatus status);  // "new", "same", "conflict", "missing"

struct SizePlan {
    PortraitSize size = PortraitSize::L;
    SizeStatus status = SizeStatus::New;
    const PackPicture* picture = nullptr;  // in the pack the plan was made for
    // What the entry held when the plan was made, for the writer to compare under its lock.
    std::optional<library::EntryFingerprint> found;
};

struct PortraitPlan {
    int cg = 0;
    std::vector<SizePlan> sizes;
    // The portrait's status: missing, else conflict, else new, else same.
    SizeStatus status() const;
};

struct ApplyPlan {
    std::vector<PortraitPlan> portraits;
    int count(SizeStatus status) const;  // portraits of that status
    // The writes of an apply: the new sizes, and with force the conflicting ones too; each size
    // expects what the plan found there.
    std::vector<library::PortraitWrite> writes(bool force) const;
    // Whether another plan found every entry of this one as it was.
    bool sameEntries(const ApplyPlan& other) const;
};

// The plan of a pack against the set's entries as they are; progress after each portrait, and a
// stop ends it with "cancelled".
using Progress = std::function<void(int done, int total)>;
Result<ApplyPlan> PlanApply(const SetEntries& entries, const Pack& pack, const Progress& progress = {},
                            const std::atomic<bool>* stop = nullptr);

}  // namespace kao::pack
