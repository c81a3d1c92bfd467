#pragma once
// The one open library of the program: the browser, the preview and the editor read portraits
// through it. Reading never disturbs itself: work is synchronous, so a read always finishes
// before the next event is handled.

#include <QImage>
#include <QString>

#include <initializer_list>

#include "common/result.h"
#include "library/library_reader.h"
#include "library/set_access.h"

namespace kao::browser {

class PortraitReader {
public:
    // OpenLibrary: closes the open file and opens path. False when it cannot be read.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return library_.isOpen(); }

    // Whether the open file's tables have an entry for the CG at all.
    bool has(int cg) const;
    // The entries of the open file's offset table; 0 when none is open.
    int entryCount() const;
    // The visible picture of a CG of the open file, upright; a null image when it cannot be read.
    // kind, when given, receives how the entry holds its pixels (where it could be found).
    QImage read(int cg, library::PayloadKind* kind = nullptr);

private:
    library::Library library_;
    library::PixelGrid grid_;
};

// The shared lock on library files for one read (a page, a preview): a leftover journal of their
// set is rolled back first, and no writer changes them while it is held. Fails when another
// program keeps writing them, or when a half-written set cannot be repaired.
Result<library::SetAccess> LockForReading(std::initializer_list<QString> paths);

// The program's one open library.
PortraitReader& OpenLibrary();

}  // namespace kao::browser
