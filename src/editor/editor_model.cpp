#include "editor/editor_model.h"

#include "editor/slot_import.h"
#include "editor/portrait_save.h"
#include "platform/file_system.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {

EditorModel::EditorModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader)
    : edition_(edition), paths_(paths), reader_(reader)
{
}

void EditorModel::open(const portraits::OpenedPortrait& portrait)
{
    for (int i = 0; i < kSlotCount; ++i) slots_.SetSlotPicture(i, portrait.pictures[i]);
    name_ = portrait.name;
    set_ = portrait.set;
    cg_ = portrait.cg;
    category_ = portrait.category;
}

QString LibrarySetName(LibrarySet set) { return set == LibrarySet::Main ? u"主头像库"_s : u"追加头像库"_s; }

QString EditorModel::nameText() const
{
    const QString text = name_ + LibrarySetName(set_);
    return script_ == text::Script::Traditional ? text::GbToBig5(text) : text;
}

QString EditorModel::cgText() const { return cg_ ? QString::number(*cg_) : QString(); }

Status EditorModel::importPicture(int slot, const QString& path)
{
    auto picture = LoadSlotPicture(path, slot);
    if (!picture) return picture.error();
    slots_.SetSlotPicture(slot, *picture);
    return Ok();
}

QString EditorModel::saveQuestion() const
{
    QString question = u"确定要保存或更新有头像吗？"_s;
    if (cg_)
        if (const QString shared = SharedEntriesNotice(paths_, set_, *cg_); !shared.isEmpty())
            question += u"\n\n"_s + shared;
    return question;
}

Status EditorModel::save(game::SaveTarget target)
{
    if (Status saved = SavePortrait({&slots_, cg_, set_, target, &paths_}); !saved) return saved;
    // The slots show what the game will show: a compressed portrait as its re-encoded blocks give it back.
    readSlotsFromLibrary();
    return Ok();
}

Result<RestoreOutcome> EditorModel::restore()
{
    if (!cg_) return RestoreOutcome::NothingToRestore;
    auto restored = RestorePortrait(paths_, set_, *cg_);
    if (!restored) return restored.error();
    if (!*restored) return RestoreOutcome::NothingToRestore;
    readSlotsFromLibrary();
    return RestoreOutcome::Restored;
}

void EditorModel::readSlotsFromLibrary()
{
    const auto path = [this](int slot) { return paths_.library(set_, static_cast<PortraitSize>(slot)); };
    // Read under the set's shared lock, as every reader does; a set another program is writing
    // leaves the slots cleared, as an unreadable entry does.
    const auto lock = portraits::LockForReading({path(0), path(1), path(2)});
    for (int i = 0; i < kSlotCount; ++i)
        slots_.SetSlotPicture(i, lock && reader_.open(path(i)) ? reader_.read(*cg_) : QImage());
}

Result<ExportOutcome> EditorModel::exportBackup() const
{
    if (!cg_) return ExportOutcome::NothingToDo;
    return ExportBackup(slots_, *cg_, category_, edition_, backupFolder());
}

QString EditorModel::backupFolder() const { return platform::BackupFolder(); }

}  // namespace kao::editor
