#pragma once
// The portrait sizes and library sets every room speaks of.

namespace kao {

enum class LibrarySet { Main, Added };

// Portrait sizes, in slot order everywhere.
enum class PortraitSize { L = 0, M = 1, S = 2 };

// "L", "M" or "S", for messages and file names.
inline const char* SizeLetter(PortraitSize size)
{
    static const char* const kLetters[3] = {"L", "M", "S"};
    return kLetters[static_cast<int>(size)];
}

}  // namespace kao
