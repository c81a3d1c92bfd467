#pragma once
// The editor without its window: the portrait being edited (its CG number, library set, name and
// the category it was opened from), the three slots, which of them the user changed since they
// were filled from the library, and what the buttons do with them (import, save, restore,
// export). Like a document, the model knows when it is modified; the window shows it, asks
// before leaving it, and shows each result's message itself, as the window that asked.
//
// A save and a restore come in steps, so that their library write can run off the window's
// thread: prepare (here, now), run the job (anywhere; it touches only the library), finish
// (here, with the job's result). save() and restore() take the three steps at once.

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "portraits/portrait_editor.h"
#include "portraits/portrait_reader.h"
#include "common/result.h"
#include "config/path_set.h"
#include "editor/backup_export.h"
#include "editor/edit_history.h"
#include "editor/library_presence.h"
#include "editor/portrait_save.h"
#include "editor/slot_pictures.h"
#include "editor/unsaved_work.h"
#include "game/category_table.h"
#include "text/script.h"

namespace kao::editor {

enum class RestoreOutcome { NothingToRestore, Restored };

// "主头像库" or "追加头像库", the set's name in the editor's texts (simplified script).
QString LibrarySetName(LibrarySet set);

// Work for a LockedTask: it holds copies of what it needs.
template <typename T>
using LockedWork = std::function<T(const library::LockWait&)>;

class EditorModel {
public:
    // Reads through the program's one open library, as the browser does.
    EditorModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader);

    Edition edition() const { return edition_; }

    // OpenPortrait: the three slots, the identity and the category index at opening. The portrait
    // held already, with unsaved changes, keeps its slots: opening it again loses nothing. Another
    // portrait starts a new history.
    void open(const portraits::OpenedPortrait& portrait);
    // The edit button hands the browser's current category over as the category index.
    void setCategory(int category) { category_ = category; }
    void setScript(text::Script script) { script_ = script; }

    std::optional<int> cg() const { return cg_; }
    LibrarySet set() const { return set_; }
    bool holds(LibrarySet set, int cg) const { return cg_ == cg && set_ == set; }
    const QString& name() const { return name_; }
    int category() const { return category_; }
    text::Script script() const { return script_; }
    // tx_Cg(0): the name followed by its library, in the script shown.
    QString nameText() const;
    // tx_Cg(1): the CG number in decimal, empty before the first portrait.
    QString cgText() const;

    const SlotPictures& slotPictures() const { return slots_; }
    // A slot differs from what it was filled with from the library.
    bool slotChanged(int slot) const { return changed_[slot]; }
    // Some slot does: the portrait has unsaved work.
    bool modified() const;
    void SetSlotPicture(int slot, const QImage& picture);
    // Pictures into the slots that have one, as one change the user can undo. A slot whose new
    // picture shows what the library holds is unchanged again.
    void change(const SlotChange& change, const std::array<std::optional<QImage>, kSlotCount>& pictures);
    // A picture file into a slot (double click or drop): a BMP's header checks in their order,
    // any other format at the slot's size. On an error (its message is the user's) the slot stays
    // as it was.
    Status importPicture(int slot, const QString& path, ChangeKind kind = ChangeKind::Import);

    // The changes since the portrait was opened or saved; undo and redo show all three slots
    // (and so the unsaved state) as they were after a change.
    const EditHistory& history() const { return history_; }
    void undo();
    void redo();
    // The state after the first `done` changes of the history.
    void goTo(std::size_t done);

    // The unsaved work as a recovery file keeps it; nothing when there is none.
    std::optional<UnsavedWork> unsavedWork() const;
    // Told after every change of the unsaved work (the pictures, the portrait, what its entries
    // held), with the work or with nothing once there is none: the recovery file follows it.
    void setUnsavedListener(std::function<void(const UnsavedWork*)> listener);
    // Pictures an earlier run left unsaved, put back into the portrait open now (the same set and
    // CG number) as one change: unsaved again, and a save still sees what another program wrote
    // since they were read.
    void recover(const UnsavedWork& work);
    // The slot as the game will show it after a save: through the save's own encoder where the
    // entry is block-compressed, the S corners white. Nothing is written. The display picture
    // for a slot the save leaves alone (unchanged) and where the entry could not be read.
    QImage shownAfterSave(int slot) const;

    // Drops the unsaved work: every slot shows the portrait as the library holds it now.
    void discard();
    // Slots the user did not change show the portrait as the library holds it now.
    void reloadUntouched();

    // The question before a save; it names the other portraits that share the changed entries.
    // Reading them waits for the set's lock: the work's error means the wait was cancelled
    // ("lock-cancelled") or in vain ("library-busy").
    LockedWork<Result<QString>> saveQuestionWork() const;
    // WritePortraits of the changed sizes: the slot files first, then into the portrait's own
    // set, all or nothing, each size only where its entry still holds what the slot was filled
    // with. Refused without a target, and when the browser's target names the other set.
    Result<SaveJob> prepareSave(game::SaveTarget target) const;
    // After a save the slots show the portrait as the library now holds it. Refused because
    // another program changed written sizes since ("entry-changed"): the slots stay as they are.
    Status finishSave(const SaveResult& written);
    Status save(game::SaveTarget target);
    // The question after such a refusal, naming the sizes.
    static QString OverwriteQuestion(const SaveResult& refused);
    // The user wants the editor's pictures over the other program's: the next save expects what
    // those entries hold now, so that a third program's write in between is still caught.
    void overwriteChanged(const SaveResult& refused);
    // The user keeps the other program's pictures instead: the sizes it changed show the library
    // again, as a change that can be undone (also after the save of the rest that follows). The
    // sizes kept.
    std::vector<int> keepLibrary(const SaveResult& refused);
    // The sizes a save would write now.
    std::vector<int> changedSlots() const;

    // Puts the portrait of before its first save back. Nothing to restore before a portrait is
    // open; after the run, none when it was never changed.
    std::optional<RestoreJob> prepareRestore() const;
    // The slots then show the portrait as the library now holds it.
    Result<RestoreOutcome> finishRestore(const Result<library::RestoreReport>& restored);
    Result<RestoreOutcome> restore();

    // The backup export of the three display pictures into CGBACK/.
    Result<ExportOutcome> exportBackup() const;
    // Where the backup export writes.
    QString backupFolder() const;

    // Whether each set's three files are there, for the status strip.
    LibraryPresence libraryPresence() const { return CheckLibraryPresence(paths_); }

private:
    // Slots from the portrait's entries as its set's files hold them now: all, or the unchanged.
    void readSlotsFromLibrary(bool untouchedOnly);
    // What a slot was filled with from the library: the slot is unchanged from here on.
    void fillSlot(int slot, const QImage& picture, const std::optional<library::EntryFingerprint>& fingerprint,
                  std::optional<library::PayloadKind> kind);
    SlotsState state() const;
    void show(const SlotsState& state);
    // Tells the listener when the unsaved work is not what it was told last.
    void workChanged();

    Edition edition_;
    const config::PathSet& paths_;
    portraits::PortraitReader& reader_;
    SlotPictures slots_;
    std::array<QImage, kSlotCount> read_;  // each slot's display picture as filled from the library
    std::array<bool, kSlotCount> changed_{};
    std::array<std::optional<library::EntryFingerprint>, kSlotCount> fingerprints_;  // of each entry read
    std::array<std::optional<library::PayloadKind>, kSlotCount> kinds_;  // of each entry read
    EditHistory history_;
    // A "否" to overwriting, until the save of the rest ends: its change goes into the history
    // that save starts, from the state before it.
    struct Kept {
        SlotChange change;
        SlotsState before;
    };
    std::optional<Kept> kept_;
    std::function<void(const UnsavedWork*)> unsavedListener_;
    std::optional<UnsavedWork> told_;  // what the listener was told last
    std::optional<int> cg_;
    LibrarySet set_ = LibrarySet::Main;
    QString name_;
    int category_ = -1;
    text::Script script_ = text::Script::Simplified;
};

}  // namespace kao::editor
