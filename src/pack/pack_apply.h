#pragma once
// Applying a pack to an installation, listing the packs applied to a set, and removing one. An
// apply writes through the library writer under the set's exclusive lock and journal, all or
// nothing, with its record of the bytes it replaces (pack_records.h); a removal writes those
// bytes back the same way. Dry runs read under a shared lock and run the same plan.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/path_set.h"
#include "pack/pack_file.h"
#include "pack/pack_plan.h"
#include "pack/pack_records.h"

namespace kao::pack {

struct ApplyOptions {
    Edition edition = Edition::Expansion;  // the installation's
    bool dryRun = false;
    bool force = false;  // write over conflicts; portraits the set lacks are left out
    // Of 2n + 1 steps for n portraits: the plan's n, then n while the bytes the write replaces
    // are recorded, then the write.
    Progress progress;
    // Set from elsewhere (the window's cancel): the apply stops at its next portrait, or in the
    // writer before its journal, and leaves nothing.
    const std::atomic<bool>* stop = nullptr;
    library::WriteOptions write;  // lock wait, legacy journal and originals (the program's own)
    // The plan a user was shown: where the set no longer holds what it found, nothing is written
    // ("entry-changed"), so that an apply never does what the user did not see.
    const ApplyPlan* previewed = nullptr;
};

struct ApplyReport {
    ApplyPlan plan;
    int written = 0;          // portraits written
    bool rolledBack = false;  // an interrupted save was rolled back first
};

// The set's paths in an installation for a pack, once its edition and set fit.
Result<library::SetPaths> PackTarget(const config::PathSet& paths, const Manifest& manifest, Edition edition);

// Refused: another edition or a set the installation lacks ("pack-edition", "pack-set"), a pack of
// that name already applied ("pack-applied"), conflicts or missing portraits without force
// ("pack-conflict", every one listed). A report with nothing written where everything is the same.
Result<ApplyReport> ApplyPack(const config::PathSet& paths, const Pack& pack, const ApplyOptions& options);

// The plan alone, under a shared lock (pack show, the window's preview).
Result<ApplyPlan> PreviewPack(const library::SetPaths& paths, const Pack& pack, const library::AccessOptions& access);

// The packs applied to a set, oldest first, under a shared lock.
Result<std::vector<PackRecord>> ListApplied(const library::SetPaths& paths, const library::AccessOptions& access);

// An entry a removal would give back but that changed since the pack wrote it.
struct ChangedSince {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    std::string laterPack;  // the pack applied later that changed it; empty for any other change
};
std::string DescribeChange(const ChangedSince& change);

struct RemoveReport {
    std::string name;
    std::vector<int> cgs;               // the portraits given back
    std::vector<ChangedSince> changed;  // given back only with force
    bool rolledBack = false;
};

// Gives back the bytes the named pack replaced. Entries changed since are refused unless force
// ("pack-changed", every one listed, naming the pack in the way); a name no pack of the set has
// is "pack-not-applied".
Result<RemoveReport> RemovePack(const library::SetPaths& paths, const std::string& name, bool force,
                                const library::WriteOptions& options);

}  // namespace kao::pack
