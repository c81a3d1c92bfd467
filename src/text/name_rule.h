#pragma once
// Which grid cells get a name, and in which script.

#include <string>
#include <string_view>

#include "text/code_tables.h"
#include "text/names.h"
#include "text/script.h"

namespace kao::text {

// The name of CG `cg` shown in a cell of category row `row`, in simplified script: entry `cg` of
// the list when the row is one of the shared rows 0-9 and `cg` is inside the list; else empty.
// This is also the name handed to the editor.
std::string_view CellName(const NameList& names, int row, int cg);

// The label text of that cell: CellName, converted with GbToBig5 in the traditional script.
std::string CellLabel(const NameList& names, int row, int cg, Script script, CodeTables& tables);

}  // namespace kao::text
