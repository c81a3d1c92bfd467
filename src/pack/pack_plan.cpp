/*
 * Works out what applying a read pack would do to a set's entries, size by size, and turns that
 * plan into the writer's writes. PlanApply walks the manifest's CGs and the pack's pictures
 * together, giving each size a status and the fingerprint it found. PortraitPlan::status and
 * ApplyPlan::count summarise the plan, writes picks what to write, and sameEntries tells whether a
 * later plan found the same entries. A SizePlan points into its pack, so the pack must outlive the
 * plan.
 */
#include "pack/pack_plan.h"

#include <algorithm>

namespace kao::pack {

namespace {

// Whether the set shows the picture as a write of it would leave it: the picture itself, or for a
// compressed entry its encoding into these blocks (which a pack applied before left there).
bool ShowsAlready(const EntryBytes& now, const library::Picture& shown, const library::Picture& picture)
{
    // Equal pixels count as shown whatever the encoding. Otherwise only a compressed entry (one
    // with a block) of the same dimensions is encoded anew, to see whether the picture, once
    // written, would show exactly what the set shows now.
    if (shown.pixels == picture.pixels) return true;
    return now.block && shown.width == picture.width && shown.height == picture.height &&
           ShownAfterWrite(now, picture).pixels == shown.pixels;
}

}  // namespace

const char* StatusText(SizeStatus status)
{
    switch (status) {
    case SizeStatus::New: return "new";
    case SizeStatus::Same: return "same";
    case SizeStatus::Conflict: return "conflict";
    case SizeStatus::Missing: return "missing";
    }
    return "";
}

SizeStatus PortraitPlan::status() const
{
    // Statuses are checked in priority order, so one missing size makes the whole portrait
    // missing: sizes {Same, New, Conflict} give Conflict.
    for (SizeStatus s : {SizeStatus::Missing, SizeStatus::Conflict, SizeStatus::New})
        if (std::any_of(sizes.begin(), sizes.end(), [s](const SizePlan& p) { return p.status == s; })) return s;
    return SizeStatus::Same;
}

int ApplyPlan::count(SizeStatus status) const
{
    return static_cast<int>(std::count_if(portraits.begin(), portraits.end(), [status](const PortraitPlan& p) { return p.status() == status; }));
}

std::vector<library::PortraitWrite> ApplyPlan::writes(bool force) const
{
    std::vector<library::PortraitWrite> out;
    for (const PortraitPlan& p : portraits) {
        library::PortraitWrite w{p.cg, {}};
        bool any = false;
        for (const SizePlan& s : p.sizes)
            if (s.status == SizeStatus::New || (force && s.status == SizeStatus::Conflict)) {
                w.pictures[static_cast<std::size_t>(s.size)] = s.picture->picture;
                w.expected[static_cast<std::size_t>(s.size)] = s.found;
                any = true;
            }
        if (any) out.push_back(std::move(w));
    }
    return out;
}

bool ApplyPlan::sameEntries(const ApplyPlan& other) const
{
    if (portraits.size() != other.portraits.size()) return false;
    for (std::size_t i = 0; i < portraits.size(); ++i) {
        const auto& a = portraits[i].sizes;
        const auto& b = other.portraits[i].sizes;
        // Only CGs, sizes and the fingerprints found are compared, in order; statuses and pictures
        // are not.
        if (portraits[i].cg != other.portraits[i].cg || a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].size != b[k].size || a[k].found != b[k].found) return false;
    }
    return true;
}

Result<ApplyPlan> PlanApply(const SetEntries& entries, const Pack& pack, const Progress& progress, const std::atomic<bool>* stop)
{
    ApplyPlan plan;
    const std::vector<int> cgs = pack.manifest.cgs();
    std::size_t k = 0;
    for (int cg : cgs) {
        if (stop && *stop) return MakeError("cancelled", "已取消");
        PortraitPlan portrait{cg, {}};
        // pack.pictures is grouped by CG in the order of manifest.cgs(), so k moves through it
        // once across all CGs; the same k indexes the matching manifest line.
        for (; k < pack.pictures.size() && pack.pictures[k].cg == cg; ++k) {
            const PackPicture& picture = pack.pictures[k];
            SizePlan s{picture.size, SizeStatus::Missing, &picture};
            // A CG the set lacks keeps Missing and no found fingerprint.
            if (entries.has(cg)) {
                auto now = entries.read(cg, picture.size);
                if (auto found = entries.fingerprint(cg, picture.size)) s.found = *found;
                const auto shown = entries.shown(cg, picture.size);
                // An unreadable entry counts as missing. New needs the entry's current fingerprint
                // to equal the one the pack was made from.
                if (!now) s.status = SizeStatus::Missing;
                else if (shown && ShowsAlready(*now, *shown, picture.picture)) s.status = SizeStatus::Same;
                else s.status = EntryFingerprint(*now) == pack.manifest.pictures[k].fingerprint ? SizeStatus::New : SizeStatus::Conflict;
            }
            portrait.sizes.push_back(s);
        }
        plan.portraits.push_back(std::move(portrait));
        if (progress) progress(static_cast<int>(plan.portraits.size()), static_cast<int>(cgs.size()));
    }
    return plan;
}

}  // namespace kao::pack
