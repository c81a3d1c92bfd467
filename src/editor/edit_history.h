#pragma once
// The undo history of the portrait open in the editor: every change of its slots, each with its
// name ("导入 L", "颜色调试"), and the state of the three slots after it. A slot the user did not
// change is held as "as the library holds it", not as a picture: stepping back to it shows what
// the library holds then, also after another program wrote the portrait.

#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "editor/slot_pictures.h"

namespace kao::editor {

// What put the pictures into the slots.
enum class ChangeKind {
    Import,       // a picture file chosen for a slot
    Drop,         // a picture file dropped on a slot
    Cut,          // the cutting window's "确定"
    Colour,       // the colour window's "确定"
    Paste,        // a picture from the clipboard
    KeepLibrary,  // "否" to overwriting another program's picture: its picture is taken instead
    Recover,      // pictures left unsaved by an earlier run, put back
    Replace,      // any other way a caller put a picture in
};

struct SlotChange {
    ChangeKind kind = ChangeKind::Replace;
    std::vector<int> sizes;  // the slots it names, in slot order; none for a change of the whole portrait
};

// The name the user sees, in simplified script: "导入 L", "保留另一个程序的 L、M", "颜色调试".
QString ChangeName(const SlotChange& change);

// The three slots as one state: a picture where the user changed the slot, nothing where the
// slot shows what the library holds.
struct SlotsState {
    std::array<std::optional<QImage>, kSlotCount> pictures;
    bool operator==(const SlotsState&) const = default;
};

class EditHistory {
public:
    // The oldest steps go once a history holds this many (a step keeps up to three pictures).
    static constexpr int kMaxSteps = 100;

    // A new history that starts from the state.
    void restart(const SlotsState& current);
    // A change that led to the state `after`: the steps undone before it are gone. A change that
    // leaves the state as it was is no step.
    void record(const SlotChange& change, const SlotsState& after);

    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ < changes_.size(); }
    // One step back or on; the state to show. Nothing to undo or redo gives the current state.
    const SlotsState& undo();
    const SlotsState& redo();
    // Goes to the state after the first `done` changes (0: the start).
    const SlotsState& goTo(std::size_t done);

    const SlotsState& current() const { return states_[at_]; }
    // Every change in order, and how many of them are done (the rest can be redone).
    const std::vector<SlotChange>& changes() const { return changes_; }
    std::size_t done() const { return at_; }

private:
    std::vector<SlotsState> states_{SlotsState{}};  // states_[i + 1] is the state after changes_[i]
    std::vector<SlotChange> changes_;
    std::size_t at_ = 0;
};

}  // namespace kao::editor
