/*
 * Lends out per-path file structures from a small most-recently-used list under a mutex. take()
 * removes a path's structure and keep() puts it back. The stamp and settledness recorded at take
 * decide whether the next take trusts the structure, rereads against it, or reads the file afresh.
 */
#include "library/kept_structures.h"

#include <algorithm>

namespace kao::library {

Result<FileStructure> KeptStructures::take(const File& file, PortraitSize size, std::chrono::system_clock::time_point openedAt)
{
    std::optional<FileStructure> earlier;
    bool trusted = false;
    const bool settled = file.stamp().settledAt(openedAt, settle_);
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == file.path(); });
        if (found == kept_.end()) {
            // Evicts the least recently used path once kMostKept are held.
            if (kept_.size() >= kMostKept) kept_.pop_front();
            found = kept_.insert(kept_.end(), Kept{file.path(), {}, false, std::nullopt});
        }
        kept_.splice(kept_.end(), kept_, found);
        // Trusted only if the earlier read saw settled times and the stamp is unchanged.
        trusted = found->structure && found->settled && found->stamp == file.stamp();
        earlier = std::move(found->structure);
        found->structure.reset();
        found->stamp = file.stamp();
        found->settled = settled;
    }
    if (trusted) return std::move(*earlier);
    if (earlier) return FileStructure::Reread(file, std::move(*earlier));
    return FileStructure::Read(file, size);
}

void KeptStructures::keep(const std::string& path, FileStructure structure)
{
    std::lock_guard lock(mutex_);
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
    // A path evicted while its structure was lent out is not added back, and its structure is
    // dropped.
    if (found != kept_.end()) found->structure = std::move(structure);
}

void KeptStructures::forget()
{
    std::lock_guard lock(mutex_);
    kept_.clear();
}

KeptStructures& ProcessStructures()
{
    static KeptStructures structures;
    return structures;
}

}  // namespace kao::library
