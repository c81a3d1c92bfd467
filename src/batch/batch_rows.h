#pragma once
// One row of a batch made ready: its picture read through the picture loader, framed by the one
// framing rule and cut into its portraits, and what the set shows for its CG now and will show
// after the write (encoded by the writer's own encoder where the entry is compressed, the S
// corners white: the path the editor's preview and the pack window take). A row keeps only what
// it shows and writes; the picture itself is read again where it is needed (an adjustment).
// Every function here is safe on any thread.

#include <QImage>
#include <QSize>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "batch/batch_sources.h"
#include "common/result.h"
#include "framing/frame_rule.h"
#include "library/entry_fingerprint.h"
#include "library/library_reader.h"
#include "library/set_access.h"

namespace kao::batch {

// The picture as a row shows it: at most this large.
inline constexpr QSize kSourceViewSize{160, 120};
// The three portraits side by side as a row shows them: L at half its size, M and S as they are.
inline constexpr QSize kPortraitsViewSize{284, 120};

struct RowPictures {
    QImage sourceView;   // the picture shrunk to fit kSourceViewSize, without its frames
    QSize pictureSize;
    framing::Frames frames;
    std::array<QImage, 3> portraits;  // L, M, S as the row writes them
    QStringList notes;                // no face, a frame past the edge, a small picture
};

// What the set holds for the row's CG, read under one shared lock, and what the row's pictures
// make of it.
struct RowNow {
    QImage view;       // the portraits the set shows now (PortraitsView)
    QImage afterView;  // the portraits it will show after the write
    std::array<std::optional<library::PayloadKind>, 3> kinds;                // where the entry was found
    std::array<std::optional<library::EntryFingerprint>, 3> fingerprints;  // for the writer to compare
    std::array<bool, 3> same{};  // the size shows the row's picture already: nothing to write there
};

struct PreparedRow {
    RowPictures pictures;
    RowNow now;
};

// The row's picture read, framed and cut. Refused with the loader's error (unreadable, too large
// or a picture bomb, undecodable).
Result<RowPictures> PreparePictures(const Source& source);
// The same picture read again and cut at frames the user adjusted; the source view stays.
Result<RowPictures> RecutPictures(const Source& source, const framing::Frames& frames, const QImage& sourceView);

// The set's entries of the source's CG against the pictures. Refused: a CG outside the tables of
// the set's files ("cg-out-of-range"), a lock not had in time or given up ("library-busy",
// "lock-cancelled").
Result<RowNow> ReadRowNow(const library::SetPaths& set, const Source& source, const RowPictures& pictures,
                          const library::AccessOptions& access);

// Both, as a batch's preparation runs them.
Result<PreparedRow> PrepareRow(const Source& source, const library::SetPaths& set, const library::AccessOptions& access);

// Every source prepared on `workers` threads: done(i, row) from the thread that prepared it, as
// each is ready; progress after each. A stop, when set, leaves the rows not begun with
// "cancelled".
void PrepareRows(const std::vector<Source>& sources, const library::SetPaths& set, const library::AccessOptions& access,
                 int workers, const std::function<void(int, Result<PreparedRow>)>& done,
                 const std::function<void(int, int)>& progress = {}, const std::atomic<bool>* stop = nullptr);

// L at half its size, M and S as they are, side by side on white; null pictures leave their
// place empty.
QImage PortraitsView(const std::array<QImage, 3>& portraits);
// The source view with the three frames drawn on it (L red, M green, S blue).
QImage FramedSourceView(const RowPictures& pictures);
// The colour each frame is drawn in.
QColor FrameColour(int k);

}  // namespace kao::batch
