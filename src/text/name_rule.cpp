/*
 * Picks the text a grid cell shows: CellName returns the list entry only when the row is one of
 * the shared rows and the CG index lies inside the list, and CellLabel passes a non-empty name
 * through GbToBig5 only in the traditional script.
 */
#include "text/name_rule.h"

#include "game/category_table.h"

namespace kao::text {

std::string_view CellName(const NameList& names, int row, int cg)
{
    if (row < 0 || row >= game::kSharedRowCount) return {};
    if (cg < 0 || static_cast<std::size_t>(cg) >= names.size()) return {};
    return names[static_cast<std::size_t>(cg)];
}

std::string CellLabel(const NameList& names, int row, int cg, Script script, CodeTables& tables)
{
    const std::string_view name = CellName(names, row, cg);
    if (name.empty() || script == Script::Simplified) return std::string(name);
    return tables.GbToBig5(name);
}

}  // namespace kao::text
