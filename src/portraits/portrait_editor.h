#pragma once
// What the browser hands to the editor window, and the editor as the browser sees it.

#include <QImage>
#include <QString>

#include <array>

#include "common/portrait.h"

namespace kao::portraits {

struct OpenedPortrait {
    std::array<QImage, 3> pictures;  // L, M, S upright; null where the entry could not be read
    QString name;                    // simplified script; empty when the name rule gives none
    LibrarySet set = LibrarySet::Main;
    int cg = 0;
    int category = -1;               // the browser's current category at the time
};

class PortraitEditor {
public:
    virtual ~PortraitEditor() = default;
    // Fills the three slots and the identity boxes; shows nothing.
    virtual void OpenPortrait(const OpenedPortrait& portrait) = 0;
    // The edit button: the category index the export will use, then show the window.
    virtual void SetCategoryIndex(int category) = 0;
    virtual void ShowEditor() = 0;
};

}  // namespace kao::portraits
