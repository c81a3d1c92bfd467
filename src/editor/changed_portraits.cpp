#include "editor/changed_portraits.h"

#include <algorithm>

#include "config/save_journal.h"
#include "editor/portrait_save.h"
#include "game/category_table.h"
#include "library/kept_originals.h"
#include "text/code_tables.h"
#include "text/name_rule.h"

namespace kao::editor {

ChangedPortraits::ChangedPortraits(Edition edition, const config::PathSet& paths, const text::NameList& names)
    : edition_(edition), paths_(paths), names_(names)
{
}

QString ChangedPortraits::name(int cg) const
{
    // Only the main set's named rows carry names; the row that holds the CG decides, as in the grid.
    if (set_ != LibrarySet::Main) return {};
    const auto row = game::SerDisCG(edition_, cg);
    if (!row) return {};
    return QString::fromStdString(text::CellLabel(names_, *row, cg, script_, text::ProgramCodeTables()));
}

Status ChangedPortraits::show(LibrarySet set, text::Script script)
{
    set_ = set;
    script_ = script;
    rows_.clear();
    auto kept = library::ListKeptOriginals(config::LibrarySetPaths(paths_, set), config::ProgramAccessOptions());
    if (!kept) return kept.error();
    rows_.reserve(kept->size());
    for (const library::KeptOriginal& k : *kept) rows_.push_back({k.cg, name(k.cg), k.inPlace});
    return Ok();
}

int ChangedPortraits::changedCount() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ChangedRow& r) { return !r.restored; }));
}

std::vector<int> ChangedPortraits::changedCgs() const
{
    std::vector<int> cgs;
    for (const ChangedRow& r : rows_)
        if (!r.restored) cgs.push_back(r.cg);
    return cgs;
}

RestoreJob ChangedPortraits::prepareRestore(std::vector<int> cgs) const { return PrepareRestore(paths_, set_, std::move(cgs)); }

Result<int> ChangedPortraits::finishRestore(const Result<library::RestoreReport>& report)
{
    ForgetReadFiles();
    // Read again either way: a refused restore wrote nothing, but the files may have changed since.
    const Status read = reread();
    if (!report) return report.error();
    if (!read) return read.error();
    return static_cast<int>(report->restored.size());
}

Status ChangedPortraits::restoreThenReread(const std::vector<int>& cgs)
{
    const Result<int> restored = finishRestore(RunRestore(prepareRestore(cgs), {}));
    if (!restored) return restored.error();
    return Ok();
}

Status ChangedPortraits::restore(int cg) { return restoreThenReread({cg}); }

Status ChangedPortraits::restoreAll()
{
    const std::vector<int> cgs = changedCgs();
    // An empty list would mean every kept original to the library: only what the list shows goes back.
    if (cgs.empty()) return Ok();
    return restoreThenReread(cgs);
}

}  // namespace kao::editor
