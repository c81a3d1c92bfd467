#pragma once
// Pictures the user has not saved yet, kept in a file beside the program's other files so that a
// crash, a logout or a kill loses nothing: the file is written whole at each change of the
// editor's slots and removed once nothing is unsaved (a save, "放弃"); the next start offers it
// back. Like a swap file, it belongs to one running program at a time: each program takes a
// lock on one of a few such files and keeps it while it runs, so two editors of one edition
// never write into each other's file, and a file whose program is gone is free again.
//
// File: a checksummed record (library/record_file.h), magic "KAOUNSV1", then: edition, set, CG
// number, category (u32 each), the name and the set's three library paths (UTF-8 texts), per slot
// the fingerprint of the entry as it was read (u32 flag, then position, length, digest as u64),
// then per slot a u32 flag and, where set, width and height (u32) and the picture's pixels
// (blue, green, red, x; rows top first). Later versions read this one under its magic.

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "common/portrait.h"
#include "common/result.h"
#include "editor/slot_pictures.h"
#include "game/edition.h"
#include "library/entry_fingerprint.h"

class QLockFile;

namespace kao::editor {

struct UnsavedWork {
    Edition edition = Edition::Expansion;
    LibrarySet set = LibrarySet::Main;
    int cg = 0;
    int category = -1;
    QString name;
    std::array<QString, kSlotCount> libraryPaths;  // the set's L, M and S files when the work was done
    // What each entry held when its slot was filled from the library: a save of the pictures
    // put back still sees what another program wrote since.
    std::array<std::optional<library::EntryFingerprint>, kSlotCount> fingerprints;
    // The pictures not saved (upright, the slot's size); nothing where the slot shows the library.
    std::array<std::optional<QImage>, kSlotCount> pictures;

    bool operator==(const UnsavedWork&) const = default;
};

QByteArray UnsavedWorkBytes(const UnsavedWork& work);
// Refused as damaged ("unsaved-damaged") for anything but a whole record of a known version.
Result<UnsavedWork> ParseUnsavedWork(const QByteArray& bytes, const QString& path);

// The file of unsaved work this running program writes: one of a few per edition in the
// program folder, each with its lock.
class UnsavedKeeper {
public:
    // How many programs of one edition can each keep their own file at once.
    static constexpr int kFiles = 8;

    UnsavedKeeper(Edition edition, const QString& folder);
    // Lets go of the lock; the file stays.
    ~UnsavedKeeper();
    UnsavedKeeper(const UnsavedKeeper&) = delete;
    UnsavedKeeper& operator=(const UnsavedKeeper&) = delete;

    // Takes a file whose program is gone, preferring one that holds unsaved work. False when
    // every file is held by a running program (the work is then kept nowhere).
    bool claim();
    bool claimed() const { return lock_ != nullptr; }
    // Leaves the work in the file claimed for a later run and takes a free file without work
    // instead. False when there is none (the work of this run is then kept nowhere).
    bool passOver();
    QString path() const { return path_; }

    // Whether the file holds work left by an earlier run.
    bool holdsWork() const;
    // The work left there; "unsaved-damaged" for a file that is not a whole record.
    Result<UnsavedWork> read() const;
    // Writes the work whole, or removes the file when there is none.
    Status keep(const UnsavedWork* work);
    // A damaged file is set aside under "<name>.damaged" (replacing an earlier one), so that it
    // is neither offered again nor lost before someone looks at it.
    void setAside();

private:
    // The lock of file n, taken; nothing when a running program holds it.
    std::unique_ptr<QLockFile> tryLock(int n) const;
    QString fileName(int n) const;

    Edition edition_;
    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace kao::editor
