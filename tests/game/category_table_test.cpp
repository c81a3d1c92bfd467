/*
 * Checks the portrait category tables of the base and expansion editions: each row's label, first
 * and last CG number, page count and library set, then which CG fills each cell of a page, how
 * partial pages round up, and which shared row SerDisCG gives for a CG number. The page counts and
 * cell lists together show forty cells to a page, so page p of a row starts at first + 40p. Rows
 * of the added set number their CGs from 0 again. Outside either table CategoryAt gives no row,
 * while LibrarySetOfRow falls back to Main.
 */
#include "game/category_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kao::game {
namespace {

struct ExpectedRow {
    std::string label;
    int first;
    int last;
    int pages;
    LibrarySet set;
};

constexpr LibrarySet M = LibrarySet::Main;
constexpr LibrarySet A = LibrarySet::Added;

// The size is asserted first so the loop never indexes past a table of the wrong length;
// SCOPED_TRACE tags each failure with the row's index and label.
void ExpectTable(Edition edition, const std::vector<ExpectedRow>& expected)
{
    const auto table = CategoryTable(edition);
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedRow& e = expected[i];
        SCOPED_TRACE("row " + std::to_string(i) + " " + e.label);
        EXPECT_EQ(std::string(table[i].label), e.label);
        EXPECT_EQ(table[i].first, e.first);
        EXPECT_EQ(table[i].last, e.last);
        EXPECT_EQ(PageCount(table[i]), e.pages);
        EXPECT_EQ(LibrarySetOfRow(edition, static_cast<int>(i)), e.set);
    }
}

TEST(CategoryTable, ExpansionRowsPagesAndSets)
{
    // The two PK rows come last among the main rows although their CG ranges lie between earlier
    // rows: 1192 to 1316 follows historical five, and 1391 to 1401 sits just before minor forces.
    ExpectTable(Edition::Expansion, {
        {"史实武将①", 0, 239, 6, M},     {"史实武将②", 240, 479, 6, M},
        {"史实武将③", 480, 719, 6, M},   {"史实武将④", 720, 959, 6, M},
        {"史实武将⑤", 960, 1191, 6, M},  {"姬", 1317, 1340, 1, M},
        {"文化人", 1341, 1352, 1, M},     {"ィべント", 1353, 1388, 1, M},
        {"诸势力", 1402, 1417, 1, M},     {"登录武将", 1418, 1597, 5, M},
        {"PK追加一", 1192, 1316, 4, M},   {"PK追加二", 1391, 1401, 1, M},
        {"追加①", 0, 239, 6, A},         {"追加②", 240, 479, 6, A},
        {"追加③", 480, 719, 6, A},       {"追加④", 720, 959, 6, A},
        {"追加⑤", 960, 1099, 4, A},
    });
}

TEST(CategoryTable, BaseRowsPagesAndSets)
{
    ExpectTable(Edition::Base, {
        {"史实武将①", 0, 239, 6, M},     {"史实武将②", 240, 479, 6, M},
        {"史实武将③", 480, 719, 6, M},   {"史实武将④", 720, 959, 6, M},
        {"史实武将⑤", 960, 1191, 6, M},  {"姬", 1192, 1214, 1, M},
        {"文化人", 1215, 1226, 1, M},     {"ィべント", 1227, 1253, 1, M},
        {"诸势力", 1261, 1276, 1, M},     {"登录武将", 1277, 1455, 5, M},
        {"追加①", 0, 239, 6, A},         {"追加②", 240, 479, 6, A},
        {"追加③", 480, 719, 6, A},       {"追加④", 720, 959, 6, A},
        {"追加⑤", 960, 1099, 4, A},
    });
}

TEST(CategoryTable, OutsideTheTableIsNoRow)
{
    // Base has rows 0 to 14 and the expansion 0 to 16, so 15 and 17 fall just past their ends.
    EXPECT_FALSE(CategoryAt(Edition::Base, -1));
    EXPECT_FALSE(CategoryAt(Edition::Base, 15));
    EXPECT_TRUE(CategoryAt(Edition::Expansion, 16));
    EXPECT_FALSE(CategoryAt(Edition::Expansion, 17));
    EXPECT_EQ(LibrarySetOfRow(Edition::Base, 15), LibrarySet::Main);
    EXPECT_EQ(LibrarySetOfRow(Edition::Base, -1), LibrarySet::Main);
}

// The CG numbers of every cell of one page; -1 for an empty cell.
std::vector<int> PageCells(Edition edition, int row, int page)
{
    std::vector<int> cells;
    // Every case passes a row inside the table, so the row is always found.
    const auto category = CategoryAt(edition, row);
    for (int j = 0; j < kCellCount; ++j) cells.push_back(CellCg(*category, page, j).value_or(-1));
    return cells;
}

// `count` cells from CG `first` on, the rest empty.
std::vector<int> Cells(int first, int count)
{
    std::vector<int> cells;
    for (int i = 0; i < kCellCount; ++i) cells.push_back(i < count ? first + i : -1);
    return cells;
}

TEST(CategoryPages, CellsOfAPage)
{
    struct Case {
        const char* name;
        Edition edition;
        int row;
        int page;
        std::vector<int> cells;
    };
    // Historical five runs from 960 to 1191, 232 CGs, so six pages; page index 5 starts at 960 +
    // 200 = 1160 and holds 32 cells, the last in cell 31. Base registered runs from 1277 to 1455,
    // so page index 4 starts at 1437 and stops after 19 cells.
    const Case cases[] = {
        {"historical 5 page 6 stops at 1191 in cell 31", Edition::Expansion, 4, 5, Cells(1160, 32)},
        {"historical 1 page 1 is full", Edition::Expansion, 0, 0, Cells(0, 40)},
        {"registered generals page 5 stops at 1455 in cell 18", Edition::Base, 9, 4, Cells(1437, 19)},
        {"princesses fill 24 cells", Edition::Expansion, 5, 0, Cells(1317, 24)},
        {"expansion extra one page 4", Edition::Expansion, 10, 3, Cells(1312, 5)},
        {"page past the last is empty", Edition::Expansion, 5, 1, Cells(0, 0)},
        {"added 5 page 4", Edition::Base, 14, 3, Cells(1080, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageCells(c.edition, c.row, c.page), c.cells);
    }
}

TEST(CategoryPages, PageAndCellOutsideTheGridShowNothing)
{
    const CategoryRow row = *CategoryAt(Edition::Base, 0);
    EXPECT_FALSE(CellCg(row, 6, 0));
    EXPECT_FALSE(CellCg(row, -1, 0));
    EXPECT_FALSE(CellCg(row, 0, 40));
    EXPECT_FALSE(CellCg(row, 0, -1));
}

TEST(CategoryPages, PageCountRoundsUpPartialPages)
{
    struct Case {
        int portraits;
        int pages;
    };
    for (const Case c : {Case{1, 1}, Case{39, 1}, Case{40, 1}, Case{41, 2}, Case{200, 5}, Case{201, 6},
                         Case{240, 6}}) {
        // A row of `portraits` CGs from 100 on; 41 portraits end at 140 and need two pages.
        const CategoryRow row{"x", 100, static_cast<int16_t>(100 + c.portraits - 1)};
        EXPECT_EQ(PageCount(row), c.pages) << c.portraits << " portraits";
    }
}

TEST(SerDisCG, FindsTheSharedRowOfACgNumber)
{
    struct Case {
        const char* name;
        Edition edition;
        int cg;
        std::optional<int> row;
    };
    // CG 1200 lies in expansion row 10 and 1395 in row 11, yet the result is empty because those
    // rows are not among the shared ones. Base 0 gives row 0 even though added row 0 also starts
    // at 0.
    const Case cases[] = {
        {"base 0 is historical 1", Edition::Base, 0, 0},
        {"base 1191 is historical 5", Edition::Base, 1191, 4},
        {"base 1200 is princesses", Edition::Base, 1200, 5},
        {"base 1256 lies between categories", Edition::Base, 1256, std::nullopt},
        {"base 1276 is minor forces", Edition::Base, 1276, 8},
        {"base 1455 is registered", Edition::Base, 1455, 9},
        {"base 1456 is past every row", Edition::Base, 1456, std::nullopt},
        {"pk 1200 is only in expansion row 10", Edition::Expansion, 1200, std::nullopt},
        {"pk 1389 lies between categories", Edition::Expansion, 1389, std::nullopt},
        {"pk 1395 is only in expansion row 11", Edition::Expansion, 1395, std::nullopt},
        {"pk 1320 is princesses", Edition::Expansion, 1320, 5},
        {"pk 1597 is registered", Edition::Expansion, 1597, 9},
        {"negative cg", Edition::Expansion, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SerDisCG(c.edition, c.cg), c.row);
    }
}

}  // namespace
}  // namespace kao::game
