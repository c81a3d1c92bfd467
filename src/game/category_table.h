#pragma once
// The category table of each edition and the page model over it: a category is a named,
// contiguous range of CG numbers in one library set; a page is 40 of them shown in the grid.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/edition.h"

namespace kao::game {

inline constexpr int kCellCount = 40;        // grid cells per page, 8 columns x 5 rows
inline constexpr int kGridColumns = 8;
inline constexpr int kPageButtonCount = 6;   // Cmd_CGPG(0) to Cmd_CGPG(5)
inline constexpr int kAddedRowCount = 5;     // the last rows of every table are the added set
inline constexpr int kSharedRowCount = 10;   // rows 0-9, alike in both editions: searched, named

struct CategoryRow {
    std::string_view label;   // simplified text of the Com_CG entry, UTF-8
    int16_t first = 0;        // first CG number, inclusive
    int16_t last = 0;         // last CG number, inclusive
};

// The rows of an edition's table, in Com_CG list order.
std::span<const CategoryRow> CategoryTable(Edition edition);

// Row `row` of the edition's table, or nothing outside it.
std::optional<CategoryRow> CategoryAt(Edition edition, int row);

// The library set a row reads from and saves to: the last kAddedRowCount rows are the added set.
// Rows outside the table read as the main set.
LibrarySet LibrarySetOfRow(Edition edition, int row);

int PortraitCount(const CategoryRow& row);

// Portraits / 40 rounded up, computed in single precision.
int PageCount(const CategoryRow& row);

// Where the save goes: the set of the category shown last, none before the first.
enum class SaveTarget { None = -1, Main = 1, Added = 2 };

// The CG number cell `cell` shows on page `page`, or nothing when the cell stays empty.
std::optional<int> CellCg(const CategoryRow& row, int page, int cell);

// The row among the shared rows 0-9 whose range holds `cg`; nothing when none does (the search
// then shows row 0).
std::optional<int> SerDisCG(Edition edition, int cg);

}  // namespace kao::game
