#pragma once
// What the browser hands to the editor window, and the editor as the browser sees it.

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "common/portrait.h"
#include "library/entry_fingerprint.h"
#include "library/library_reader.h"

namespace kao::portraits {

struct OpenedPortrait {
    std::array<QImage, 3> pictures;  // L, M, S upright; null where the entry could not be read
    // What each entry held when its picture was read (under the same lock), for the save.
    std::array<std::optional<library::EntryFingerprint>, 3> fingerprints;
    // How each entry holds its pixels, where it could be read: what a save will encode.
    std::array<std::optional<library::PayloadKind>, 3> kinds;
    QString name;                    // simplified script; empty when the name rule gives none
    LibrarySet set = LibrarySet::Main;
    int cg = 0;
    int category = -1;               // the browser's current category at the time
};

// Which portrait: its set and CG number.
struct PortraitId {
    LibrarySet set = LibrarySet::Main;
    int cg = 0;
};

class PortraitEditor {
public:
    virtual ~PortraitEditor() = default;
    // Fills the three slots and the identity boxes; shows nothing.
    virtual void OpenPortrait(const OpenedPortrait& portrait) = 0;
    // The edit button: the category index the export will use, then show the window.
    virtual void SetCategoryIndex(int category) = 0;
    virtual void ShowEditor() = 0;
    // Before the editor's portrait is replaced by `next` (or left, without one): proceed runs once
    // no unsaved work is in the way, at once when there is none or when next is the portrait
    // held; otherwise after the user was asked and chose to save (once written) or to discard.
    // Never while the editor writes.
    virtual void SettleUnsavedWork(std::optional<PortraitId> next, std::function<void()> proceed) = 0;
};

}  // namespace kao::portraits
