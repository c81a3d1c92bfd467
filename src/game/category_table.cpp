/*
 * Holds one constant category table per edition and the lookups over it. The table is picked by
 * edition, a row index outside it gives nothing, and the last kAddedRowCount rows read from the
 * added set. A row's CG range is split into pages of kCellCount cells, of which only
 * kPageButtonCount pages are reachable.
 */
#include "game/category_table.h"

#include <array>
#include <cmath>

namespace kao::game {
namespace {

// Rows 10 and 11 of the expansion come after the shared rows although their CG numbers lie
// between those of other main-set rows; CG 1389 and 1390 belong to no category.
constexpr std::array<CategoryRow, 17> kExpansionTable{{
    {"史实武将①", 0, 239},
    {"史实武将②", 240, 479},
    {"史实武将③", 480, 719},
    {"史实武将④", 720, 959},
    {"史实武将⑤", 960, 1191},
    {"姬", 1317, 1340},
    {"文化人", 1341, 1352},
    {"ィべント", 1353, 1388},
    {"诸势力", 1402, 1417},
    {"登录武将", 1418, 1597},
    {"PK追加一", 1192, 1316},
    {"PK追加二", 1391, 1401},
    {"追加①", 0, 239},
    {"追加②", 240, 479},
    {"追加③", 480, 719},
    {"追加④", 720, 959},
    {"追加⑤", 960, 1099},
}};

// CG 1254 to 1260 belong to no category.
constexpr std::array<CategoryRow, 15> kBaseTable{{
    {"史实武将①", 0, 239},
    {"史实武将②", 240, 479},
    {"史实武将③", 480, 719},
    {"史实武将④", 720, 959},
    {"史实武将⑤", 960, 1191},
    {"姬", 1192, 1214},
    {"文化人", 1215, 1226},
    {"ィべント", 1227, 1253},
    {"诸势力", 1261, 1276},
    {"登录武将", 1277, 1455},
    {"追加①", 0, 239},
    {"追加②", 240, 479},
    {"追加③", 480, 719},
    {"追加④", 720, 959},
    {"追加⑤", 960, 1099},
}};

}  // namespace

std::span<const CategoryRow> CategoryTable(Edition edition)
{
    // Any edition other than Expansion gets the base table.
    if (edition == Edition::Expansion) return kExpansionTable;
    return kBaseTable;
}

std::optional<CategoryRow> CategoryAt(Edition edition, int row)
{
    const auto table = CategoryTable(edition);
    if (row < 0 || static_cast<std::size_t>(row) >= table.size()) return std::nullopt;
    return table[static_cast<std::size_t>(row)];
}

LibrarySet LibrarySetOfRow(Edition edition, int row)
{
    const int rows = static_cast<int>(CategoryTable(edition).size());
    // The expansion's 17 rows make rows 12 to 16 added; the base's 15 make rows 10 to 14 added.
    return row >= rows - kAddedRowCount && row < rows ? LibrarySet::Added : LibrarySet::Main;
}

int PortraitCount(const CategoryRow& row)
{
    return row.last - row.first + 1;
}

int PageCount(const CategoryRow& row)
{
    // For 232 portraits (960 to 1191) q is 5.8, giving 6 pages. For 140 it is 3.5, giving 4, and
    // 240 gives exactly 6.
    const float q = static_cast<float>(PortraitCount(row)) / 40.0f;
    const float whole = std::floor(q);
    return q == whole ? static_cast<int>(whole) : static_cast<int>(whole) + 1;
}

std::optional<int> CellCg(const CategoryRow& row, int page, int cell)
{
    // A page past the last button gives nothing even where the row has more CGs. For row 0 to 239,
    // page 5 cell 39 is CG 239.
    if (page < 0 || page >= kPageButtonCount || cell < 0 || cell >= kCellCount) return std::nullopt;
    const int cg = row.first + kCellCount * page + cell;
    if (cg > row.last) return std::nullopt;
    return cg;
}

std::optional<int> SerDisCG(Edition edition, int cg)
{
    const auto table = CategoryTable(edition);
    std::optional<int> found;
    for (int i = 0; i < kSharedRowCount && static_cast<std::size_t>(i) < table.size(); ++i) {
        const CategoryRow& row = table[static_cast<std::size_t>(i)];
        // The loop does not stop at a match; the shared rows' ranges do not overlap in either
        // table, so at most one holds cg. In the expansion, CG 1200 lies only in a later row and
        // gives nothing.
        if (row.first <= cg && cg <= row.last) found = i;
    }
    return found;
}

}  // namespace kao::game
