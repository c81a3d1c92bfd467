/*
 * Turns an editor save request into a library write job and runs it, and does the same for
 * restoring kept originals. The prepare steps run on the window's thread, writing and reading slot
 * files and clearing read-only flags; the run steps put the caller's lock wait into the writer
 * options. SharedEntriesNotice reads the set under a shared lock to word the warning about other
 * portraits a save also changes.
 */
#include "editor/portrait_save.h"

#include <QFile>

#include <algorithm>

#include "portraits/portrait_reader.h"
#include "config/save_journal.h"
#include "editor/slot_files.h"
#include "library/format.h"
#include "library/library_writer.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

// Read-only libraries are made writable first, all six of them, main before added.
void UnlockLibraries(const config::PathSet& paths)
{
    for (const auto* set : {&paths.mainLibrary, &paths.addedLibrary})
        for (const QString& path : *set) {
            auto attributes = platform::ReadFileAttributes(path);
            // A file that stays read-only is reported by the write that needs it.
            if (attributes && attributes->readOnly) (void)platform::ClearReadOnly(path);
        }
}

library::WriteOptions WriteOptionsWaiting(library::WriteOptions options, const library::LockWait& wait)
{
    options.lockWait = wait;
    return options;
}

}  // namespace

Result<QString> SharedEntriesNotice(const config::PathSet& paths, LibrarySet set, int cg,
                                    const std::array<bool, kSlotCount>& sizes, const library::LockWait& wait)
{
    const library::SetPaths files = config::LibrarySetPaths(paths, set);
    library::AccessOptions options = config::ProgramAccessOptions();
    options.lockWait = wait;
    auto access = library::LockForReading({files.begin(), files.end()}, options);
    if (!access) return access.error();
    library::PortraitWrite write{cg, {}, {}};
    // Each asked size gets a zero-filled picture of that size's width and height at four bytes per
    // pixel, so the write names just those sizes for SharedEntries.
    for (int s = 0; s < kSlotCount; ++s) {
        if (!sizes[s]) continue;
        const library::PortraitDims& d = library::kPortraitDims[s];
        write.pictures[s] = library::Picture{d.width, d.height, std::vector<uint8_t>(std::size_t(d.width) * d.height * 4)};
    }
    auto shared = library::SharedEntries(files, {write});
    if (shared.empty()) return QString();
    // A message box lists a few; the count says how many there are.
    constexpr std::size_t kListed = 8;
    // Only the first shared group is described; with 12 others, 8 are listed and the text adds the
    // count 12.
    const std::size_t count = shared.front().others.size();
    if (count > kListed) shared.front().others.resize(kListed);
    return u"这个头像与 "_s + QString::fromStdString(library::DescribeShared(shared.front())) +
           (count > kListed ? u" 等 "_s + QString::number(count) + u" 个头像"_s : QString()) +
           u" 共用同一图像数据，保存会同时改变它们。"_s;
}

RestoreJob PrepareRestore(const config::PathSet& paths, LibrarySet set, std::vector<int> cgs)
{
    // Read-only flags are cleared on both sets, not only the one restored.
    UnlockLibraries(paths);
    return {config::LibrarySetPaths(paths, set), std::move(cgs), config::ProgramWriteOptions()};
}

Result<library::RestoreReport> RunRestore(RestoreJob job, const library::LockWait& wait)
{
    return library::RestoreOriginals(job.files, job.cgs, WriteOptionsWaiting(std::move(job.options), wait));
}

void ForgetReadFiles() { portraits::OpenLibrary().forget(); }

Result<SaveJob> PrepareSave(const SaveRequest& r)
{
    // Slot files are written before any check, so a save refused below still leaves them written.
    if (auto s = WriteSlotFiles(*r.pictures); !s) return s.error();
    if (r.target == game::SaveTarget::None) return MakeError("no-target", "保存时选择数据库错误！");
    const LibrarySet targetSet = r.target == game::SaveTarget::Added ? LibrarySet::Added : LibrarySet::Main;
    // A portrait is saved only into the set it came from; a target naming the other set is refused
    // with the message for that case.
    if (targetSet != r.portraitSet)
        return MakeError("wrong-set",
                         r.portraitSet == LibrarySet::Main
                             ? "正在编辑的是主头像库的头像，而当前选择的是追加头像库。为免覆盖其他武将的头像，没有保存。请先选择主头像库的分类再保存。"
                             : "正在编辑的是追加头像库的头像，而当前选择的是主头像库。为免覆盖其他武将的头像，没有保存。请先选择追加头像库的分类再保存。");
    if (!r.cg) return MakeError("no-cg", "没有要保存的头像编号。");

    SaveJob job{config::LibrarySetPaths(*r.paths, r.portraitSet), library::PortraitWrite{*r.cg, {}, {}},
                config::ProgramWriteOptions()};
    // Only changed sizes enter the write, each read back from its slot file with the fingerprint
    // its entry had when filled.
    for (int i = 0; i < kSlotCount; ++i) {
        if (!r.changed[i]) continue;
        job.write.expected[i] = r.fingerprints[i];
        auto grid = ReadSlotFile(SlotFilePath(i));
        if (!grid) return grid.error();
        job.write.pictures[i] = PictureFromSlotGrid(*grid);
    }
    // Flags are cleared only after every slot file was read back, so a failed read leaves the
    // attributes as they were.
    UnlockLibraries(*r.paths);
    return job;
}

SaveResult RunSave(SaveJob job, const library::LockWait& wait)
{
    const auto& pictures = job.write.pictures;
    // No changed size means no write and no lock wait: Ok with nothing changed.
    if (std::none_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.has_value(); })) return {Ok(), {}};
    SaveResult result{Ok(), {}};
    // The writer fills result.changed, and its status replaces the Ok set just before.
    result.status = library::WritePortraits(job.files, job.write, WriteOptionsWaiting(std::move(job.options), wait), &result.changed);
    return result;
}

}  // namespace kao::editor
