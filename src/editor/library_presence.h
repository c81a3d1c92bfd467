#pragma once
// Are all three files of each set there? The status strip asks once a second, the start-up before
// the browser loads, and the added-library choice before it switches.

#include "config/path_set.h"

#include <QStringList>

namespace kao::editor {

struct LibraryPresence {
    bool main = false;
    bool added = false;
    QStringList missing;  // the paths of the files not there: main M, L, S, then added M, L, S

    bool complete() const { return main && added; }
};

// Each file is asked, M, L, S, before its set is judged.
LibraryPresence CheckLibraryPresence(const config::PathSet& paths);

}  // namespace kao::editor
