#pragma once
// The batch window without its widgets: the pictures of one batch as rows (one per picture, with
// the portrait it makes), what each row shows once it is prepared, which rows go in, and what
// the apply writes and a pack holds. The slow work (preparing, cutting again, writing) runs on
// other threads through the functions of batch_rows.h and batch_write.h; its results come back
// here, on the window's thread, tagged with the batch they were made for.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "batch/batch_rows.h"
#include "batch/batch_sources.h"
#include "common/result.h"
#include "config/path_set.h"
#include "library/library_writer.h"
#include "pack/pack_make.h"

namespace kao::batch {

enum class RowState {
    Waiting,  // being prepared
    Ready,
    Refused,  // cannot be written: see problem
};

struct BatchRow {
    Source source;
    RowState state = RowState::Waiting;
    QString problem;
    std::optional<RowPictures> pictures;
    std::optional<RowNow> now;
    bool included = true;   // the user did not leave it out
    bool adjusted = false;  // its frames were placed by hand
    bool updating = false;  // cut again after an adjustment, not back yet

    bool faceFound() const { return pictures && pictures->frames.face.has_value(); }
    // Whether the apply writes size k of the row's CG: a row that goes in, a size it gives that
    // the set does not show already.
    bool writes(int k) const;
    bool writesAny() const { return writes(0) || writes(1) || writes(2); }
};

// What the rows come to, for the window's summary.
struct BatchSummary {
    int rows = 0;
    int waiting = 0;
    int refused = 0;
    int noFace = 0;
    int portraits = 0;  // CGs the apply writes
};

class BatchSession {
public:
    // The path set is the program's and outlives the session.
    BatchSession(Edition edition, const config::PathSet& paths);

    Edition edition() const { return edition_; }
    // A new batch of the pictures of paths for the set, the unnumbered from firstCg on; the rows
    // before go. On an error (the batch as a whole refused) the rows before stay.
    Status start(const QStringList& paths, LibrarySet set, int firstCg);
    bool empty() const { return rows_.empty(); }
    LibrarySet set() const { return set_; }
    int firstCg() const { return firstCg_; }
    library::SetPaths setPaths() const;
    // Changes with every start: results made for an earlier batch are dropped.
    int generation() const { return generation_; }

    const std::vector<BatchRow>& rows() const { return rows_; }
    // The rows' sources, for the preparation on another thread.
    std::vector<Source> sources() const;
    // A row's preparation is back ("cancelled" and other errors refuse the row).
    void setPrepared(int generation, int row, Result<PreparedRow> prepared);
    bool preparing() const;

    void setIncluded(int row, bool included);
    // Frames adjusted by hand: the row waits until it is cut again.
    void beginRecut(int row);
    // The row cut again at its adjusted frames; on an error the row keeps what it showed.
    Status setRecut(int generation, int row, Result<PreparedRow> recut);
    // What the set shows now for a ready row, read again (after a write, or a refused one).
    void setNow(int generation, int row, Result<RowNow> now);
    // Whether any row holds the user's work: adjusted frames or a row left out.
    bool hasUserChanges() const;

    BatchSummary summary() const;
    // The apply's write: per CG, the sizes the rows write, each expecting what its row read.
    std::vector<library::PortraitWrite> writes() const;
    // The CGs those writes fill.
    std::vector<int> writtenCgs() const;
    // A pack's pictures: every size the rows that go in give, also those the set shows already.
    std::vector<pack::GivenPicture> packPictures() const;

private:
    Edition edition_;
    const config::PathSet& paths_;
    LibrarySet set_ = LibrarySet::Main;
    int firstCg_ = 0;
    int generation_ = 0;
    std::vector<BatchRow> rows_;
};

// "L M S", or the one size a picture gives.
QString SizesText(const Source& source);
// What a row says beside its pictures, one line each, marks first: why it is refused, no face
// found, a frame past the edge, a small picture; what the set shows already.
QStringList RowNotes(const BatchRow& row);

}  // namespace kao::batch
