#pragma once
// The one open library of the program: the browser, the preview and the editor read portraits
// through it. Reading never disturbs itself: work is synchronous, so a read always finishes
// before the next event is handled.
//
// The files of the sets stay open with their tables between operations, so that a page or a
// preview does not read the tables again; each is opened afresh when its file has changed (see
// library::Library::reopen), and all of them after this program writes a set.

#include <QImage>
#include <QString>

#include <chrono>
#include <initializer_list>
#include <list>
#include <string>

#include "common/result.h"
#include "library/library_reader.h"
#include "library/set_access.h"

namespace kao::portraits {

class PortraitReader {
public:
    // settle: see library::Library::reopen.
    explicit PortraitReader(std::chrono::milliseconds settle = library::kTimestampSettle) : settle_(settle) {}

    // OpenLibrary: makes path the file that reads read from, kept open from an earlier open
    // while it is unchanged. False when it cannot be read.
    bool open(const QString& path);
    // Nothing to read from until the next open; the file read last is opened afresh then.
    void close();
    // Closes every kept file: after a save or a restore, and when the library folders change.
    void forget();
    bool isOpen() const { return current_ != nullptr; }

    // Whether the open file's tables have an entry for the CG at all.
    bool has(int cg) const;
    // The entries of the open file's offset table; 0 when none is open.
    int entryCount() const;
    // The visible picture of a CG of the open file, upright; a null image when it cannot be read.
    // kind, when given, receives how the entry holds its pixels (where it could be found).
    QImage read(int cg, library::PayloadKind* kind = nullptr);
    // What the open file's entry of a CG holds for a write of `size`: taken under the same lock
    // as the read, and handed to the writer with the save (library::PortraitWrite::expected).
    Result<library::EntryFingerprint> fingerprint(int cg, PortraitSize size) const;

private:
    struct Kept {
        std::string path;
        library::Library library;
    };
    // The six files of both sets, and one more while the library folders change.
    static constexpr std::size_t kMostKept = 7;

    std::chrono::milliseconds settle_;
    std::list<Kept> kept_;  // the one used last at the back
    library::Library* current_ = nullptr;
    library::PixelGrid grid_;
};

// The shared lock on library files for one read (a page, a preview): a leftover journal of their
// set is rolled back first, and no writer changes them while it is held. Fails when another
// program keeps writing them past the wait, or when a half-written set cannot be repaired.
Result<library::SetAccess> LockForReading(std::initializer_list<QString> paths,
                                          std::chrono::milliseconds wait = library::DefaultLockWait());

// The program's one open library.
PortraitReader& OpenLibrary();

}  // namespace kao::portraits
