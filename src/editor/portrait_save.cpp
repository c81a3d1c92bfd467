#include "editor/portrait_save.h"

#include <QFile>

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

}  // namespace

QString SharedEntriesNotice(const config::PathSet& paths, LibrarySet set, int cg)
{
    const library::SetPaths files = config::LibrarySetPaths(paths, set);
    auto access = library::LockForReading({files.begin(), files.end()}, config::ProgramAccessOptions());
    if (!access) return {};
    library::PortraitWrite write{cg, {}, {}};
    for (int s = 0; s < 3; ++s) {
        const library::PortraitDims& d = library::kPortraitDims[s];
        write.pictures[s] = library::Picture{d.width, d.height, std::vector<uint8_t>(std::size_t(d.width) * d.height * 4)};
    }
    auto shared = library::SharedEntries(files, {write});
    if (shared.empty()) return {};
    // A message box lists a few; the count says how many there are.
    constexpr std::size_t kListed = 8;
    const std::size_t count = shared.front().others.size();
    if (count > kListed) shared.front().others.resize(kListed);
    return u"这个头像与 "_s + QString::fromStdString(library::DescribeShared(shared.front())) +
           (count > kListed ? u" 等 "_s + QString::number(count) + u" 个头像"_s : QString()) +
           u" 共用同一图像数据，保存会同时改变它们。"_s;
}

Result<library::RestoreReport> RestorePortraits(const config::PathSet& paths, LibrarySet set, const std::vector<int>& cgs)
{
    UnlockLibraries(paths);
    auto report = library::RestoreOriginals(config::LibrarySetPaths(paths, set), cgs, config::ProgramWriteOptions());
    portraits::OpenLibrary().forget();  // read what was written, tables included
    return report;
}

Result<bool> RestorePortrait(const config::PathSet& paths, LibrarySet set, int cg)
{
    auto report = RestorePortraits(paths, set, {cg});
    if (!report) return report.error();
    return !report->restored.empty();
}

Status SavePortrait(const SaveRequest& r)
{
    if (auto s = WriteSlotFiles(*r.pictures); !s) return s;
    std::array<library::Picture, 3> grids;
    for (int i = 0; i < kSlotCount; ++i) {
        auto grid = ReadSlotFile(SlotFilePath(i));
        if (!grid) return grid.error();
        grids[i] = PictureFromSlotGrid(*grid);
    }
    if (r.target == game::SaveTarget::None) return MakeError("no-target", "保存时选择数据库错误！");
    const LibrarySet targetSet = r.target == game::SaveTarget::Added ? LibrarySet::Added : LibrarySet::Main;
    if (targetSet != r.portraitSet)
        return MakeError("wrong-set",
                         r.portraitSet == LibrarySet::Main
                             ? "正在编辑的是主头像库的头像，而当前选择的是追加头像库。为免覆盖其他武将的头像，没有保存。请先选择主头像库的分类再保存。"
                             : "正在编辑的是追加头像库的头像，而当前选择的是主头像库。为免覆盖其他武将的头像，没有保存。请先选择追加头像库的分类再保存。");

    if (!r.cg) return MakeError("no-cg", "没有要保存的头像编号。");

    UnlockLibraries(*r.paths);
    auto written = library::WritePortraits(config::LibrarySetPaths(*r.paths, r.portraitSet), *r.cg, grids, config::ProgramWriteOptions());
    portraits::OpenLibrary().forget();  // read what was written, tables included
    return written;
}

}  // namespace kao::editor
