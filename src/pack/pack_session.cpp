/*
 * Holds an opened pack, its preview rows and plan against the set the pack names, and the list of
 * packs applied to the session's set. open() checks the file and its target before adopting the
 * pack, then reads the applied list and previews. reread() repeats those two steps after a write.
 * apply() passes the plan the rows were built from, or null where no preview stands. remove() and
 * make() work on the set chosen by setSet() or by the last open().
 */
#include "pack/pack_session.h"

#include <algorithm>

#include "config/save_journal.h"
#include "library/set_access.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"

namespace kao::pack {
namespace {

QImage ImageOf(const library::Picture& p) { return picture::ImageFromPixels(p.width, p.height, p.pixels); }

}  // namespace

PackSession::PackSession(Edition edition, const config::PathSet& paths) : edition_(edition), paths_(paths) {}

void PackSession::setSet(LibrarySet set) { set_ = set; }

Status PackSession::open(const QString& file)
{
    // The pack and its set are adopted only once the file has been read and its target found, so a
    // failure of either leaves the earlier pack in place.
    auto opened = OpenPack(file);
    if (!opened) return opened.error();
    auto target = PackTarget(paths_, opened->manifest, edition_);
    if (!target) return target.error();
    pack_ = std::move(*opened);
    // The set follows the pack, so the applied list read next is that of the pack's own set.
    set_ = pack_->manifest.set;
    if (auto s = readApplied(); !s) return s;
    return preview();
}

Status PackSession::preview()
{
    // Rows and plan are emptied before anything can fail, so an error leaves no stale preview;
    // with no pack there is nothing more to do.
    rows_.clear();
    plan_.reset();
    if (!pack_) return Ok();
    const library::SetPaths target = config::LibrarySetPaths(paths_, pack_->manifest.set);
    // The lock kept in `reading` spans the reading of the tables and of every picture below.
    auto reading = library::LockForReading({target.begin(), target.end()}, config::ProgramAccessOptions());
    if (!reading) return reading.error();
    auto entries = SetEntries::Open(target);
    if (!entries) return entries.error();
    auto plan = PlanApply(*entries, *pack_);
    if (!plan) return plan.error();
    for (const PortraitPlan& p : plan->portraits) {
        PreviewRow row{p.cg, {}, p.status(), {}, {}, {}};
        for (const SizePlan& s : p.sizes) {
            // Letters are joined by single spaces: a portrait holding L and S gives "L S".
            row.sizes += (row.sizes.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String(SizeLetter(s.size));
            row.states.push_back({s.size, s.status});
        }
        // Before and after show only the plan's first size; this relies on each portrait plan
        // holding at least one size.
        const PackPicture& first = *p.sizes.front().picture;
        // Where the entry cannot be shown, before stays a null image.
        if (const auto shown = entries->shown(p.cg, first.size)) row.before = ImageOf(*shown);
        auto now = entries->read(p.cg, first.size);
        // An entry that reads gives the picture as the write would leave it (block entries
        // re-encoded); otherwise the pack's picture itself.
        row.after = ImageOf(now ? ShownAfterWrite(*now, first.picture) : first.picture);
        rows_.push_back(std::move(row));
    }
    // The plan is kept only after every row is built, so plan_ and rows_ always describe the same
    // plan.
    plan_ = std::move(*plan);
    return Ok();
}

int PackSession::conflicts() const
{
    // Counts portraits, not sizes, whose worst status is Conflict or Missing.
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const PreviewRow& r) {
        return r.status == SizeStatus::Conflict || r.status == SizeStatus::Missing;
    }));
}

bool PackSession::hasWork() const
{
    // No rows gives false.
    return std::any_of(rows_.begin(), rows_.end(), [](const PreviewRow& r) { return r.status != SizeStatus::Same; });
}

Result<ApplyReport> PackSession::apply(bool force, const Progress& progress, const std::atomic<bool>* stop) const
{
    if (!pack_) return MakeError("no-pack", "还没有打开头像包");
    ApplyOptions options;
    options.edition = edition_;
    options.force = force;
    options.progress = progress;
    options.stop = stop;
    options.write = config::ProgramWriteOptions();
    options.previewed = plan_ ? &*plan_ : nullptr;
    return ApplyPack(paths_, *pack_, options);
}

Status PackSession::reread()
{
    if (auto s = readApplied(); !s) return s;
    return preview();
}

Status PackSession::readApplied()
{
    applied_.clear();
    // On an error the applied list stays empty.
    auto applied = ListApplied(config::LibrarySetPaths(paths_, set_), config::ProgramAccessOptions());
    if (!applied) return applied.error();
    applied_ = std::move(*applied);
    return Ok();
}

Result<RemoveReport> PackSession::remove(const std::string& name, bool force)
{
    auto report = RemovePack(config::LibrarySetPaths(paths_, set_), name, force, config::ProgramWriteOptions());
    // The reread runs even when the removal failed, so list and preview match the files; the
    // removal's error is reported ahead of the reread's.
    const Status read = reread();
    if (!report) return report.error();
    if (!read) return read.error();
    return report;
}

Result<Manifest> PackSession::make(const QString& file, const std::string& name, const std::string& author,
                                   const std::string& description) const
{
    MakeRequest request;
    request.edition = edition_;
    request.set = set_;
    request.name = name;
    request.author = author;
    request.description = description;
    auto made = MakePack(config::LibrarySetPaths(paths_, set_), request, config::ProgramAccessOptions());
    if (!made) return made.error();
    // The file is written only once the pack is built; the manifest returned is the one inside the
    // written bytes.
    if (auto s = picture::WriteWholeFile(file, made->bytes); !s) return s.error();
    return made->manifest;
}

}  // namespace kao::pack
