#include "editor/editor_model.h"

#include <algorithm>
#include <utility>

#include "editor/slot_import.h"
#include "editor/portrait_save.h"
#include "library/portrait_grid.h"
#include "picture/picture_io.h"
#include "platform/file_system.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {

EditorModel::EditorModel(Edition edition, const config::PathSet& paths, portraits::PortraitReader& reader)
    : edition_(edition), paths_(paths), reader_(reader)
{
    for (int i = 0; i < kSlotCount; ++i) read_[i] = slots_.display(i);
}

void EditorModel::open(const portraits::OpenedPortrait& portrait)
{
    const bool same = holds(portrait.set, portrait.cg);
    kept_.reset();
    if (!(modified() && same))
        for (int i = 0; i < kSlotCount; ++i) fillSlot(i, portrait.pictures[i], portrait.fingerprints[i], portrait.kinds[i]);
    name_ = portrait.name;
    set_ = portrait.set;
    cg_ = portrait.cg;
    category_ = portrait.category;
    if (!same) history_.restart(state());
    workChanged();
}

void EditorModel::fillSlot(int slot, const QImage& picture, const std::optional<library::EntryFingerprint>& fingerprint,
                           std::optional<library::PayloadKind> kind)
{
    slots_.SetSlotPicture(slot, picture);
    read_[slot] = slots_.display(slot);
    changed_[slot] = false;
    fingerprints_[slot] = fingerprint;
    kinds_[slot] = kind;
}

QImage EditorModel::shownAfterSave(int slot) const
{
    const QImage& display = slots_.display(slot);
    // A save leaves a size the user did not change byte for byte as it is.
    if (!changed_[slot] || !kinds_[slot] || display.isNull()) return display;
    const auto size = static_cast<PortraitSize>(slot);
    const library::Picture shown = library::ShownAfterWrite(size, picture::PictureFromImage(display), *kinds_[slot]);
    return picture::ImageFromPixels(shown.width, shown.height, shown.pixels);
}

QString LibrarySetName(LibrarySet set) { return set == LibrarySet::Main ? u"主头像库"_s : u"追加头像库"_s; }

QString EditorModel::nameText() const
{
    return text::InScript(name_ + LibrarySetName(set_), script_);
}

QString EditorModel::cgText() const { return cg_ ? QString::number(*cg_) : QString(); }

bool EditorModel::modified() const { return std::find(changed_.begin(), changed_.end(), true) != changed_.end(); }

void EditorModel::SetSlotPicture(int slot, const QImage& picture)
{
    std::array<std::optional<QImage>, kSlotCount> pictures;
    pictures[slot] = picture;
    change({ChangeKind::Replace, {slot}}, pictures);
}

void EditorModel::change(const SlotChange& change, const std::array<std::optional<QImage>, kSlotCount>& pictures)
{
    kept_.reset();
    for (int i = 0; i < kSlotCount; ++i) {
        if (!pictures[i]) continue;
        slots_.SetSlotPicture(i, *pictures[i]);
        // A picture that shows what the library holds changes nothing.
        changed_[i] = slots_.display(i) != read_[i];
    }
    history_.record(change, state());
    workChanged();
}

Status EditorModel::importPicture(int slot, const QString& path, ChangeKind kind)
{
    auto picture = LoadSlotPicture(path, slot);
    if (!picture) return picture.error();
    std::array<std::optional<QImage>, kSlotCount> pictures;
    pictures[slot] = *picture;
    change({kind, {slot}}, pictures);
    return Ok();
}

SlotsState EditorModel::state() const
{
    SlotsState state;
    for (int i = 0; i < kSlotCount; ++i)
        if (changed_[i]) state.pictures[i] = slots_.display(i);
    return state;
}

void EditorModel::show(const SlotsState& state)
{
    kept_.reset();
    for (int i = 0; i < kSlotCount; ++i) {
        // A slot the user had not changed then shows what the library holds now.
        slots_.SetSlotPicture(i, state.pictures[i] ? *state.pictures[i] : read_[i]);
        changed_[i] = slots_.display(i) != read_[i];
    }
    workChanged();
}

void EditorModel::undo() { show(history_.undo()); }

void EditorModel::redo() { show(history_.redo()); }

void EditorModel::goTo(std::size_t done) { show(history_.goTo(done)); }

std::optional<UnsavedWork> EditorModel::unsavedWork() const
{
    if (!cg_ || !modified()) return std::nullopt;
    UnsavedWork work;
    work.edition = edition_;
    work.set = set_;
    work.cg = *cg_;
    work.category = category_;
    work.name = name_;
    for (int i = 0; i < kSlotCount; ++i) work.libraryPaths[i] = paths_.library(set_, static_cast<PortraitSize>(i));
    work.fingerprints = fingerprints_;
    work.pictures = state().pictures;
    return work;
}

void EditorModel::setUnsavedListener(std::function<void(const UnsavedWork*)> listener)
{
    unsavedListener_ = std::move(listener);
    told_.reset();
    // The listener starts from what there is now.
    const std::optional<UnsavedWork> work = unsavedWork();
    if (unsavedListener_) unsavedListener_(work ? &*work : nullptr);
    told_ = work;
}

void EditorModel::workChanged()
{
    if (!unsavedListener_) return;
    std::optional<UnsavedWork> work = unsavedWork();
    if (work == told_) return;
    told_ = work;
    unsavedListener_(work ? &*work : nullptr);
}

void EditorModel::recover(const UnsavedWork& work)
{
    if (!holds(work.set, work.cg)) return;
    kept_.reset();
    for (int i = 0; i < kSlotCount; ++i) {
        if (!work.pictures[i]) continue;
        slots_.SetSlotPicture(i, *work.pictures[i]);
        changed_[i] = slots_.display(i) != read_[i];
        // The entry as it was when the lost run read it: another program's write since is asked about.
        if (changed_[i]) fingerprints_[i] = work.fingerprints[i];
    }
    history_.record({ChangeKind::Recover, {}}, state());
    workChanged();
}

void EditorModel::discard()
{
    kept_.reset();
    if (cg_) readSlotsFromLibrary(false);
    // The work is dropped on purpose: nothing of it is kept to step back to.
    history_.restart(state());
    workChanged();
}

void EditorModel::reloadUntouched()
{
    if (cg_) readSlotsFromLibrary(true);
    workChanged();
}

LockedWork<Result<QString>> EditorModel::saveQuestionWork() const
{
    return [paths = paths_, set = set_, cg = cg_, sizes = changed_](const library::LockWait& wait) -> Result<QString> {
        QString question = u"确定要保存或更新有头像吗？"_s;
        if (!cg) return question;
        const Result<QString> shared = SharedEntriesNotice(paths, set, *cg, sizes, wait);
        // After waiting in vain, or told to stop waiting, the save ends here.
        if (!shared && (shared.error().tag == "lock-cancelled" || shared.error().tag == "library-busy")) return shared.error();
        // Any other reason why the set cannot be read now is the write's to report.
        if (shared && !shared->isEmpty()) question += u"\n\n"_s + *shared;
        return question;
    };
}

QString EditorModel::OverwriteQuestion(const SaveResult& refused)
{
    std::vector<PortraitSize> sizes;
    for (const library::ChangedEntry& e : refused.changed) sizes.insert(sizes.end(), e.sizes.begin(), e.sizes.end());
    return u"另一个程序在打开之后修改了这个头像（"_s + QString::fromStdString(library::DescribeSizes(sizes)) +
           u"）。仍然用编辑器中的图片覆盖吗？"_s;
}

void EditorModel::overwriteChanged(const SaveResult& refused)
{
    for (const library::ChangedEntry& e : refused.changed)
        for (PortraitSize size : e.sizes) fingerprints_[static_cast<int>(size)] = e.found[static_cast<int>(size)];
    workChanged();
}

std::vector<int> EditorModel::keepLibrary(const SaveResult& refused)
{
    const SlotsState before = state();
    std::array<bool, kSlotCount> kept{};
    for (const library::ChangedEntry& e : refused.changed)
        for (PortraitSize size : e.sizes) kept[static_cast<int>(size)] = true;
    std::vector<int> sizes;
    for (int i = 0; i < kSlotCount; ++i) {
        if (!kept[i]) continue;
        sizes.push_back(i);
        changed_[i] = false;
        slots_.SetSlotPicture(i, read_[i]);  // the library's picture, also should it not be read now
    }
    // These sizes and every other one the user did not change, as the library holds them now.
    if (cg_) readSlotsFromLibrary(true);
    const SlotChange change{ChangeKind::KeepLibrary, sizes};
    history_.record(change, state());
    kept_ = Kept{change, before};
    workChanged();
    return sizes;
}

std::vector<int> EditorModel::changedSlots() const
{
    std::vector<int> sizes;
    for (int i = 0; i < kSlotCount; ++i)
        if (changed_[i]) sizes.push_back(i);
    return sizes;
}

Result<SaveJob> EditorModel::prepareSave(game::SaveTarget target) const
{
    return PrepareSave({&slots_, changed_, fingerprints_, cg_, set_, target, &paths_});
}

Status EditorModel::finishSave(const SaveResult& written)
{
    ForgetReadFiles();
    const std::optional<Kept> kept = std::exchange(kept_, std::nullopt);
    if (!written.status) return written.status;
    // The slots show what the game will show: a compressed portrait as its re-encoded blocks give it back.
    readSlotsFromLibrary(false);
    history_.restart(state());
    if (kept) {
        // The pictures the user gave up for another program's stay one step back; what was
        // written is the library's now.
        SlotsState before;
        for (int slot : kept->change.sizes) before.pictures[slot] = kept->before.pictures[slot];
        history_.restart(before);
        history_.record(kept->change, state());
    }
    workChanged();
    return Ok();
}

Status EditorModel::save(game::SaveTarget target)
{
    auto job = prepareSave(target);
    if (!job) return job.error();
    return finishSave(RunSave(std::move(*job), {}));
}

std::optional<RestoreJob> EditorModel::prepareRestore() const
{
    if (!cg_) return std::nullopt;
    return PrepareRestore(paths_, set_, {*cg_});
}

Result<RestoreOutcome> EditorModel::finishRestore(const Result<library::RestoreReport>& restored)
{
    ForgetReadFiles();
    if (!restored) return restored.error();
    if (restored->restored.empty()) return RestoreOutcome::NothingToRestore;
    kept_.reset();
    readSlotsFromLibrary(false);
    history_.restart(state());
    workChanged();
    return RestoreOutcome::Restored;
}

Result<RestoreOutcome> EditorModel::restore()
{
    auto job = prepareRestore();
    if (!job) return RestoreOutcome::NothingToRestore;
    return finishRestore(RunRestore(std::move(*job), {}));
}

void EditorModel::readSlotsFromLibrary(bool untouchedOnly)
{
    const auto path = [this](int slot) { return paths_.library(set_, static_cast<PortraitSize>(slot)); };
    // Read under the set's shared lock, as every reader does; a set another program is writing
    // leaves the slots cleared, as an unreadable entry does. Following another program's change,
    // the untouched slots stay as they are until the set can be read.
    const auto lock = portraits::LockForReading({path(0), path(1), path(2)});
    if (!lock && untouchedOnly) return;
    for (int i = 0; i < kSlotCount; ++i) {
        if (untouchedOnly && changed_[i]) continue;
        if (!lock || !reader_.open(path(i))) {
            fillSlot(i, QImage(), std::nullopt, std::nullopt);
            continue;
        }
        library::PayloadKind kind = library::PayloadKind::Raw;
        const QImage picture = reader_.read(*cg_, &kind);
        const auto fingerprint = reader_.fingerprint(*cg_, static_cast<PortraitSize>(i));
        fillSlot(i, picture, fingerprint ? std::optional(*fingerprint) : std::nullopt,
                 picture.isNull() ? std::nullopt : std::optional(kind));
    }
}

Result<ExportOutcome> EditorModel::exportBackup() const
{
    if (!cg_) return ExportOutcome::NothingToDo;
    return ExportBackup(slots_, *cg_, category_, edition_, backupFolder());
}

QString EditorModel::backupFolder() const { return platform::BackupFolder(); }

}  // namespace kao::editor
