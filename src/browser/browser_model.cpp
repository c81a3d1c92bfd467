/*
 * Keeps the browser's category, page and grid cells apart from any window, and reads portraits
 * through the shared reader under locks on the set's files. showCategory and showPage go through
 * fill, which resolves the marked files, takes a read lock and hands over to fillLocked; that
 * reopens the M file and rebuilds every cell, and readCell sets each cell's marks against the CGs
 * that differ from their kept originals. press reads all three sizes under its own lock and
 * records the selection that selectedCell, batchFirstCg and cellFrom start from. search walks the
 * name list from a remembered position, and placeOf and findCg turn a CG number into a page and
 * cell by its offset from a row's first CG.
 */
#include "browser/browser_model.h"

#include <algorithm>

#include "config/save_journal.h"
#include "library/set_access.h"
#include "text/code_tables.h"
#include "text/name_rule.h"

namespace kao::browser {

BrowserModel::BrowserModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader)
    : edition_(edition), paths_(paths), reader_(reader), names_(text::BuiltinNames())
{
}

void BrowserModel::resetForLoad()
{
    // The search, the selection and the save target also start over, so nothing points at a page
    // of the previous load.
    reader_.forget();  // the library folders may have changed
    saveTarget_ = game::SaveTarget::None;
    selectedPortrait_ = -1;
    lastMatch_ = -1;
    searchPosition_ = 0;
}

bool BrowserModel::showCategory(int index)
{
    // A rejected index leaves the category, the page and the cells as they were.
    if (index < 0 || !game::CategoryAt(edition_, index)) return false;
    // During a reload the remembered category keeps the user's earlier choice.
    if (!reloading_) rememberedCategory_ = index;
    currentCategory_ = index;
    saveTarget_ = currentSet() == LibrarySet::Added ? game::SaveTarget::Added : game::SaveTarget::Main;
    fill(0);
    return true;
}

void BrowserModel::showPage(int page)
{
    if (page < 0 || page >= pageCount()) return;
    fill(page);
}

QString BrowserModel::label(int cg) const
{
    return QString::fromStdString(text::CellLabel(names_, currentCategory_, cg, script_, text::ProgramCodeTables()));
}

void BrowserModel::setScript(text::Script script)
{
    script_ = script;
    // Cells without a CG have no label to rebuild; the labels come from the name list again, never
    // from the shown text.
    for (GridCell& cell : cells_)
        if (cell.cg) cell.label = label(*cell.cg);
}

std::optional<library::SetPaths> BrowserModel::markedFiles() const
{
    if (!marksShown_) return std::nullopt;
    return config::LibrarySetPaths(paths_, currentSet());
}

Result<library::SetAccess> BrowserModel::lockForFill(const std::optional<library::SetPaths>& files,
                                                     std::chrono::milliseconds wait) const
{
    // Without marks only the M file is locked; with them every file of the resolved set is locked,
    // with the same wait.
    if (!files) return portraits::LockForReading({path(PortraitSize::M)}, wait);
    library::AccessOptions options;
    options.wait = wait;
    return library::LockForReading({files->begin(), files->end()}, options);
}

void BrowserModel::fill(int page)
{
    const auto files = markedFiles();
    const auto lock = lockForFill(files);
    // A failed lock still fills the page, but with the reader closed, so every cell of the file
    // shows empty.
    fillLocked(page, lock.ok(), files);
}

bool BrowserModel::refreshPage()
{
    // No wait: the window tries again rather than stand still while another program writes.
    const auto files = markedFiles();
    // With a zero wait a held lock fails at once, and the cells are left untouched because
    // fillLocked is never reached.
    const auto lock = lockForFill(files, std::chrono::milliseconds(0));
    if (!lock) return false;
    fillLocked(currentPage_, true, files);
    return true;
}

void BrowserModel::fillLocked(int page, bool locked, const std::optional<library::SetPaths>& files)
{
    if (locked) reader_.open(path(PortraitSize::M));
    else reader_.close();  // a set that is being written or half-written shows empty cells
    currentPage_ = page;
    fileEntries_ = reader_.entryCount();
    const game::CategoryRow row = *game::CategoryAt(edition_, currentCategory_);
    std::vector<int> pageCgs;
    for (int j = 0; j < game::kCellCount; ++j)
        if (const auto cg = game::CellCg(row, page, j); cg && reader_.has(*cg)) pageCgs.push_back(*cg);
    const std::vector<int> changed = changedCgs(files, pageCgs);
    for (int j = 0; j < game::kCellCount; ++j) {
        GridCell& cell = cells_[j];
        // Each cell starts from defaults, so no picture or marks of the previous page remain.
        cell = GridCell{};
        cell.cg = game::CellCg(row, page, j);
        if (!cell.cg) continue;
        cell.label = label(*cell.cg);
        cell.inFile = reader_.has(*cell.cg);
        if (cell.inFile) readCell(cell, changed);
    }
}

void BrowserModel::readCell(GridCell& cell, const std::vector<int>& changed)
{
    library::PayloadKind kind = library::PayloadKind::Raw;
    cell.picture = reader_.read(*cell.cg, &kind);
    // With marks off they stay all false, as the cell was reset before.
    if (!marksShown_) return;
    cell.marks.unreadable = cell.picture.isNull();
    // A null picture counts as unreadable rather than compressed, whatever kind the reader
    // reported.
    cell.marks.compressed = !cell.marks.unreadable && kind == library::PayloadKind::Block;
    // The binary search relies on the changed list being ascending.
    cell.marks.changed = std::binary_search(changed.begin(), changed.end(), *cell.cg);
}

std::vector<int> BrowserModel::changedCgs(const std::optional<library::SetPaths>& files, const std::vector<int>& cgs)
{
    if (!files) return {};
    // The store's listing is kept while its folders are unchanged; only kept ones are compared.
    const std::vector<int>& kept = keptOriginals_.kept(*files);
    std::vector<int> candidates;
    for (int cg : cgs)
        if (std::binary_search(kept.begin(), kept.end(), cg)) candidates.push_back(cg);
    return keptStates_.changed(*files, std::move(candidates));
}

void BrowserModel::redrawCell(int cell)
{
    const auto files = markedFiles();
    const auto lock = lockForFill(files);
    // The reader is reopened or closed before the cell is checked, so even an invalid cell leaves
    // it matching the lock just taken.
    if (lock) reader_.open(path(PortraitSize::M));
    else reader_.close();
    if (cell < 0 || cell >= game::kCellCount || !cells_[cell].cg) return;
    // The marks are cleared first because readCell returns before setting them while marks are
    // off.
    cells_[cell].marks = {};
    readCell(cells_[cell], changedCgs(files, {*cells_[cell].cg}));
}

int BrowserModel::pageCount() const { return game::PageCount(*game::CategoryAt(edition_, currentCategory_)); }

std::optional<int> BrowserModel::cellCg(int cell) const
{
    if (cell < 0 || cell >= game::kCellCount || !cells_[cell].inFile) return std::nullopt;
    return cells_[cell].cg;
}

std::array<QImage, 3> BrowserModel::readPortrait(int cg, portraits::OpenedPortrait* opened)
{
    std::array<QImage, 3> pictures;
    // All three files are locked together; if that fails, all three pictures stay null.
    const auto lock = portraits::LockForReading({path(PortraitSize::L), path(PortraitSize::M), path(PortraitSize::S)});
    if (!lock) return pictures;
    for (int s = 0; s < 3; ++s) {
        const auto size = static_cast<PortraitSize>(s);
        // A size whose file cannot be opened keeps a null picture and leaves that size's entries
        // in opened unset.
        if (!reader_.open(path(size))) continue;
        library::PayloadKind kind = library::PayloadKind::Raw;
        pictures[s] = reader_.read(cg, &kind);
        if (!opened) continue;
        // A kind is recorded only for an entry that could be read.
        if (!pictures[s].isNull()) opened->kinds[s] = kind;
        auto fingerprint = reader_.fingerprint(cg, size);
        opened->fingerprints[s] = fingerprint ? std::optional(*fingerprint) : std::nullopt;
    }
    return pictures;
}

std::optional<int> BrowserModel::selectedCell() const
{
    // A selection made in another set does not match here, even with the same CG number.
    if (selectedPortrait_ < 0 || selectedSet_ != currentSet()) return std::nullopt;
    for (int j = 0; j < game::kCellCount; ++j)
        if (cellCg(j) == selectedPortrait_) return j;
    return std::nullopt;
}

int BrowserModel::batchFirstCg() const
{
    // The fallbacks run in order: the selected cell, then the first cell with a CG (even one past
    // the file's end), then the row's first CG, then 0 when there is no row.
    if (const auto cell = selectedCell())
        if (const auto cg = cellCg(*cell)) return *cg;
    for (const GridCell& c : cells_)
        if (c.cg) return *c.cg;
    const auto row = game::CategoryAt(edition_, currentCategory_);
    return row ? row->first : 0;
}

std::optional<std::pair<int, int>> BrowserModel::cellFrom(int cell, int step) const
{
    const game::CategoryRow row = *game::CategoryAt(edition_, currentCategory_);
    // Pages are whole rows of the grid, so a step of a row or a cell crosses page edges as it
    // crosses row edges.
    const int offset = currentPage_ * game::kCellCount + cell + step;
    const int cg = row.first + offset;
    // The entry count of the last fill also ends the step, so a short file stops it before the
    // category's end.
    if (offset < 0 || cg > row.last || cg >= fileEntries_) return std::nullopt;
    return std::pair{offset / game::kCellCount, offset % game::kCellCount};
}

std::optional<portraits::OpenedPortrait> BrowserModel::press(int cell)
{
    const auto cg = cellCg(cell);
    if (!cg) return std::nullopt;
    // The current and selected CG are set before the read, even if every size turns out
    // unreadable.
    currentCg_ = *cg;
    currentCell_ = cell;
    selectedPortrait_ = *cg;
    selectedSet_ = currentSet();
    portraits::OpenedPortrait p;
    p.pictures = readPortrait(*cg, &p);
    p.name = QString::fromStdString(std::string(text::CellName(names_, currentCategory_, *cg)));
    p.set = currentSet();
    p.cg = *cg;
    p.category = currentCategory_;
    return p;
}

std::optional<SearchHit> BrowserModel::search(const QString& text)
{
    lastMatch_ = -1;
    // Both the needle and the names are compared as std::string bytes from toStdString, by
    // substring.
    const std::string needle = text.trimmed().toStdString();
    const int count = static_cast<int>(names_.size());
    // The search goes on just after the last hit, so repeated calls step through every match in
    // turn.
    for (int i = searchPosition_; i < count; ++i) {
        const std::string& name = names_[static_cast<std::size_t>(i)];
        // An empty text matches every non-empty name in turn.
        if (name.empty() || name.find(needle) == std::string::npos) continue;
        lastMatch_ = i;
        searchPosition_ = i + 1;
        return SearchHit{i, game::SerDisCG(edition_, i).value_or(0)};
    }
    // Past the end it wraps: the next call starts from 0, and lastMatch stays -1.
    searchPosition_ = 0;
    return std::nullopt;
}

namespace {

// The page and cell of a CG number in a category row, when the row holds it.
std::optional<std::pair<int, int>> PlaceInRow(const game::CategoryRow& row, int cg)
{
    if (cg < row.first || cg > row.last) return std::nullopt;
    const int offset = cg - row.first;
    // For a row starting at 100, CG 145 gives offset 45, which is page 1, cell 5.
    return std::pair{offset / game::kCellCount, offset % game::kCellCount};
}

}  // namespace

std::optional<std::pair<int, int>> BrowserModel::placeOf(int cg) const
{
    return PlaceInRow(*game::CategoryAt(edition_, currentCategory_), cg);
}

std::optional<CellPlace> BrowserModel::findCg(int cg) const { return findCg(cg, currentSet()); }

std::optional<CellPlace> BrowserModel::findCg(int cg, LibrarySet set) const
{
    // The category shown is preferred, so a CG that several rows hold stays on the current row.
    if (set == currentSet())
        if (const auto place = placeOf(cg)) return CellPlace{currentCategory_, place->first, place->second};
    const auto rows = categories();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Only rows of the requested set are searched, in table order, and the first that holds
        // the CG wins.
        if (game::LibrarySetOfRow(edition_, i) != set) continue;
        if (const auto place = PlaceInRow(rows[static_cast<std::size_t>(i)], cg))
            return CellPlace{i, place->first, place->second};
    }
    return std::nullopt;
}

}  // namespace kao::browser
