#pragma once
// The browser's state and operations without a window: the category and page shown with their
// 40 cells, the save target, the selected portrait, the name search, and the script of the
// name labels. The window draws what this holds.

#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "config/path_set.h"
#include "game/category_table.h"
#include "portraits/kept_states.h"
#include "portraits/portrait_editor.h"
#include "portraits/portrait_reader.h"
#include "library/set_access.h"
#include "text/names.h"
#include "text/script.h"

namespace kao::browser {

// What a cell's corner tells about its portrait, from what the page's fill reads anyway.
struct CellMarks {
    bool compressed = false;  // held in 4x4 blocks: a save encodes it again
    bool changed = false;     // the originals store beside the set keeps its original
    bool unreadable = false;  // the file has an entry for it that cannot be read

    bool any() const { return compressed || changed || unreadable; }
};

struct GridCell {
    std::optional<int> cg;  // nothing: the cell stays empty on this page
    bool inFile = false;    // the set's M file has an entry for the CG (a short file has none)
    QImage picture;         // null when the entry could not be read
    QString label;          // the name rule's text in the selected script
    CellMarks marks;        // none while marks are switched off
};

// Where a CG number of the current set is shown: its category row, page and cell.
struct CellPlace {
    int category;
    int page;
    int cell;
};

struct SearchHit {
    int index;  // index in the name list
    int row;    // category row that holds it (row 0 when none of rows 0-9 does)
};

class BrowserModel {
public:
    BrowserModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader);

    Edition edition() const { return edition_; }
    std::span<const game::CategoryRow> categories() const { return game::CategoryTable(edition_); }

    void setNames(text::NameList names) { names_ = std::move(names); }
    const text::NameList& names() const { return names_; }

    // The state that every load of the window starts from.
    void resetForLoad();

    // ShowCategory: an index of -1 changes nothing and gives false.
    bool showCategory(int index);
    // ShowPage: another page of the current category.
    void showPage(int page);
    // Reads one cell again from the M file of the current set, with its marks (after a save).
    void redrawCell(int cell);
    // Reads the page shown again as the files hold it now (another program wrote them). False,
    // with the cells as they were, while another program is writing the set: try again later.
    bool refreshPage();
    // The cell marks are on from the start; without them a page is filled as it was before
    // they existed (the benchmark's baseline).
    void setMarksShown(bool on) { marksShown_ = on; }

    int currentCategory() const { return currentCategory_; }
    int currentPage() const { return currentPage_; }
    int pageCount() const;
    const std::array<GridCell, game::kCellCount>& cells() const { return cells_; }
    // The CG of a cell that shows a portrait of the file: nothing for a cell past the category's
    // end or past the end of the file, which previews, selects and opens nothing.
    std::optional<int> cellCg(int cell) const;
    LibrarySet currentSet() const { return game::LibrarySetOfRow(edition_, currentCategory_); }
    game::SaveTarget saveTarget() const { return saveTarget_; }

    int rememberedCategory() const { return rememberedCategory_; }
    void setReloading(bool on) { reloading_ = on; }
    bool reloading() const { return reloading_; }

    // The three sizes of a CG of the current set: L, M, S read in that order; with what each entry
    // held then and how it holds its pixels, when asked.
    std::array<QImage, 3> readPortrait(int cg, portraits::OpenedPortrait* opened = nullptr);
    // Press on a cell: selects it and gives what the editor opens; nothing for an empty cell.
    std::optional<portraits::OpenedPortrait> press(int cell);
    int selectedPortrait() const { return selectedPortrait_; }
    // The cell of the page shown that holds the selected portrait, if this page shows it.
    std::optional<int> selectedCell() const;
    // The page and cell `step` cells on from a cell of the page shown, inside the current
    // category and on a portrait of the file: nothing past either end.
    std::optional<std::pair<int, int>> cellFrom(int cell, int step) const;
    int currentCg() const { return currentCg_; }
    int currentCell() const { return currentCell_; }
    // Where a batch's pictures without a number begin: the framed (selected) portrait where the
    // page shows it, else the page's first portrait.
    int batchFirstCg() const;

    // Search: the next name from the search position that contains text (blanks trimmed), in
    // simplified script. Nothing when none does up to the end; the next search starts again at 0.
    std::optional<SearchHit> search(const QString& text);
    int lastMatch() const { return lastMatch_; }
    // The page and cell of a CG number in the current category, when it lies inside it.
    std::optional<std::pair<int, int>> placeOf(int cg) const;
    // Where a CG number of the current set is shown: the category shown when it holds the CG,
    // else the first row of the set that does. Nothing when no category of the set holds it.
    std::optional<CellPlace> findCg(int cg) const;
    // The same in a set: the category shown when it holds the CG, else the set's first row that does.
    std::optional<CellPlace> findCg(int cg, LibrarySet set) const;

    text::Script script() const { return script_; }
    // The script switch: the labels shown and those filled from now on follow the script. Labels
    // are made from the name list again rather than converted back, so that the simplified script
    // shows the list's names exactly, also where several of them share one traditional form.
    void setScript(text::Script script);

private:
    void fill(int page);
    // The fill under a lock on the set's files (none: empty cells).
    void fillLocked(int page, bool locked, const std::optional<library::SetPaths>& files);
    // With the marks shown, the set's files as found on disk, resolved once for a fill's lock and
    // its marks; none without them.
    std::optional<library::SetPaths> markedFiles() const;
    // The lock a fill or a cell's redraw reads under: the M file, and with the marks the L and S
    // files that tell whether a portrait is changed.
    Result<library::SetAccess> lockForFill(const std::optional<library::SetPaths>& files,
                                           std::chrono::milliseconds wait = library::DefaultLockWait()) const;
    // Reads a cell's picture from the open M file, with its marks against the CGs that differ
    // from their kept originals (ascending).
    void readCell(GridCell& cell, const std::vector<int>& changed);
    // Of the given CGs of the current set, those that differ from their kept originals; none
    // while marks are off.
    std::vector<int> changedCgs(const std::optional<library::SetPaths>& files, const std::vector<int>& cgs);
    // The name rule's label of a CG of the current category, in the current script.
    QString label(int cg) const;
    QString path(PortraitSize size) const { return paths_.library(currentSet(), size); }

    Edition edition_;
    const config::PathSet& paths_;
    portraits::PortraitReader& reader_;
    text::NameList names_;
    std::array<GridCell, game::kCellCount> cells_{};
    int currentCategory_ = 0;
    int currentPage_ = 0;
    game::SaveTarget saveTarget_ = game::SaveTarget::None;
    int rememberedCategory_ = 0;
    bool reloading_ = false;
    int selectedPortrait_ = -1;
    LibrarySet selectedSet_ = LibrarySet::Main;
    int fileEntries_ = 0;  // entries of the M file at the last fill
    bool marksShown_ = true;
    library::KeptOriginalsCache keptOriginals_;
    portraits::KeptStates keptStates_;
    int currentCg_ = 0;
    int currentCell_ = 0;
    int lastMatch_ = -1;
    int searchPosition_ = 0;
    text::Script script_ = text::Script::Simplified;
};

}  // namespace kao::browser
