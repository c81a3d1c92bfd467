#pragma once
// The editor without its window: the portrait being edited (its CG number, library set, name and
// the category it was opened from), the three slots, and what the buttons do with them (import,
// save, restore, export). The window shows what this holds, and shows each result's message
// itself, as the window that asked.

#include <QImage>
#include <QString>

#include <optional>

#include "portraits/portrait_editor.h"
#include "portraits/portrait_reader.h"
#include "common/result.h"
#include "config/path_set.h"
#include "editor/backup_export.h"
#include "editor/library_presence.h"
#include "editor/slot_pictures.h"
#include "game/category_table.h"
#include "text/script.h"

namespace kao::editor {

enum class RestoreOutcome { NothingToRestore, Restored };

// "主头像库" or "追加头像库", the set's name in the editor's texts (simplified script).
QString LibrarySetName(LibrarySet set);

class EditorModel {
public:
    // Reads through the program's one open library, as the browser does.
    EditorModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader);

    Edition edition() const { return edition_; }

    // OpenPortrait: the three slots, the identity and the category index at opening.
    void open(const portraits::OpenedPortrait& portrait);
    // The edit button hands the browser's current category over as the category index.
    void setCategory(int category) { category_ = category; }
    void setScript(text::Script script) { script_ = script; }

    std::optional<int> cg() const { return cg_; }
    LibrarySet set() const { return set_; }
    const QString& name() const { return name_; }
    int category() const { return category_; }
    text::Script script() const { return script_; }
    // tx_Cg(0): the name followed by its library, in the script shown.
    QString nameText() const;
    // tx_Cg(1): the CG number in decimal, empty before the first portrait.
    QString cgText() const;

    const SlotPictures& slotPictures() const { return slots_; }
    void SetSlotPicture(int slot, const QImage& picture) { slots_.SetSlotPicture(slot, picture); }
    // A picture file into a slot (double click or drop): a BMP's header checks in their order,
    // any other format at the slot's size. On an error (its message is the user's) the slot stays
    // as it was.
    Status importPicture(int slot, const QString& path);

    // The question before a save; it names the other portraits that share the entries.
    QString saveQuestion() const;
    // WritePortraits: the slot files first, then into the portrait's own set, all or nothing.
    // Refused without a target, and when the browser's target names the other set. After a save
    // the slots show the portrait as the library now holds it.
    Status save(game::SaveTarget target);
    // Puts the portrait of before its first save back; the slots then show it as the library now
    // holds it. Nothing to restore before a portrait is open or when it was never changed.
    Result<RestoreOutcome> restore();
    // The backup export of the three display pictures into CGBACK/.
    Result<ExportOutcome> exportBackup() const;
    // Where the backup export writes.
    QString backupFolder() const;

    // Whether each set's three files are there, for the status strip.
    LibraryPresence libraryPresence() const { return CheckLibraryPresence(paths_); }

private:
    // The slots from the portrait's three entries as its set's files hold them now.
    void readSlotsFromLibrary();

    Edition edition_;
    const config::PathSet& paths_;
    portraits::PortraitReader& reader_;
    SlotPictures slots_;
    std::optional<int> cg_;
    LibrarySet set_ = LibrarySet::Main;
    QString name_;
    int category_ = -1;
    text::Script script_ = text::Script::Simplified;
};

}  // namespace kao::editor
