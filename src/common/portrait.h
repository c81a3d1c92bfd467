#pragma once
// The portrait sizes and library sets every room speaks of.

namespace kao {

enum class LibrarySet { Main, Added };

// Portrait sizes, in slot order everywhere.
enum class PortraitSize { L = 0, M = 1, S = 2 };

}  // namespace kao
