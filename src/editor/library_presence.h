#pragma once
// The status strip's question: are all three files of each set there?

#include "config/path_set.h"

namespace kao::editor {

struct LibraryPresence {
    bool main = false;
    bool added = false;
};

// Each file is asked, M, L, S, before its set is judged.
LibraryPresence CheckLibraryPresence(const config::PathSet& paths);

}  // namespace kao::editor
