/*
 * Holds the batch window's rows and takes in results that worker threads send back. start gathers
 * sources and raises generation_; setPrepared, setRecut and setNow drop any result whose
 * generation or row index no longer matches. A row moves from Waiting to Ready or Refused, and
 * beginRecut marks a ready row as updating until setRecut clears it. writes, writtenCgs and
 * packPictures read only included, ready rows that are not updating.
 */
#include "batch/batch_session.h"

#include <algorithm>
#include <map>

#include "config/save_journal.h"
#include "framing/frame_cut.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::batch {

bool BatchRow::writes(int k) const
{
    // A size is written only for an included, ready row that is not updating, gives that size and
    // does not already match the set. Refused rows never qualify.
    return included && state == RowState::Ready && !updating && now && source.gives(k) && !now->same[k];
}

BatchSession::BatchSession(Edition edition, const config::PathSet& paths) : edition_(edition), paths_(paths) {}

Status BatchSession::start(const QStringList& paths, LibrarySet set, int firstCg)
{
    auto sources = GatherSources(paths, firstCg);
    if (!sources) return sources.error();
    // The generation is raised before the rows change, so results still in flight for the old
    // batch fail the generation check. A refused start leaves it unchanged.
    ++generation_;
    set_ = set;
    firstCg_ = firstCg;
    rows_.clear();
    for (Source& s : *sources) {
        BatchRow row;
        // Sources refused while gathering, such as clashing CG names, start Refused and left out.
        // Preparation results that arrive for them later are ignored.
        if (!s.problem.isEmpty()) {
            row.state = RowState::Refused;
            row.problem = s.problem;
            row.included = false;
        }
        row.source = std::move(s);
        rows_.push_back(std::move(row));
    }
    return Ok();
}

library::SetPaths BatchSession::setPaths() const { return config::LibrarySetPaths(paths_, set_); }

std::vector<Source> BatchSession::sources() const
{
    std::vector<Source> out;
    out.reserve(rows_.size());
    for (const BatchRow& r : rows_) out.push_back(r.source);
    return out;
}

void BatchSession::setPrepared(int generation, int row, Result<PreparedRow> prepared)
{
    if (generation != generation_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    BatchRow& r = rows_[static_cast<std::size_t>(row)];
    // Only Waiting rows take a result, so a late duplicate or a result for a refused row changes
    // nothing.
    if (r.state != RowState::Waiting) return;
    if (!prepared) {
        r.state = RowState::Refused;
        // A stopped batch and a lock given up both show the same cancelled note instead of the raw
        // error message.
        const bool cancelled = prepared.error().tag == "cancelled" || prepared.error().tag == "lock-cancelled";
        r.problem = cancelled ? u"没有准备：已取消"_s : QString::fromStdString(prepared.error().message);
        r.included = false;
        return;
    }
    r.state = RowState::Ready;
    r.pictures = std::move(prepared->pictures);
    r.now = std::move(prepared->now);
}

bool BatchSession::preparing() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const BatchRow& r) { return r.state == RowState::Waiting || r.updating; });
}

void BatchSession::setIncluded(int row, bool included)
{
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    BatchRow& r = rows_[static_cast<std::size_t>(row)];
    // A refused row can never be included.
    r.included = included && r.state != RowState::Refused;
}

void BatchSession::beginRecut(int row)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(row)].state == RowState::Ready)
        rows_[static_cast<std::size_t>(row)].updating = true;
}

Status BatchSession::setRecut(int generation, int row, Result<PreparedRow> recut)
{
    if (generation != generation_ || row < 0 || row >= static_cast<int>(rows_.size())) return Ok();
    BatchRow& r = rows_[static_cast<std::size_t>(row)];
    // updating is cleared even on an error, so the row falls back to its earlier pictures instead
    // of staying stuck as preparing.
    r.updating = false;
    if (!recut) return recut.error();
    r.pictures = std::move(recut->pictures);
    r.now = std::move(recut->now);
    r.adjusted = true;
    return Ok();
}

void BatchSession::setNow(int generation, int row, Result<RowNow> now)
{
    if (generation != generation_ || row < 0 || row >= static_cast<int>(rows_.size()) || !now) return;
    BatchRow& r = rows_[static_cast<std::size_t>(row)];
    // Only ready rows take a fresh reading. Errors are dropped, and the old reading stays.
    if (r.state == RowState::Ready) r.now = std::move(*now);
}

bool BatchSession::hasUserChanges() const
{
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const BatchRow& r) { return r.adjusted || (!r.included && r.state != RowState::Refused); });
}

BatchSummary BatchSession::summary() const
{
    BatchSummary s;
    s.rows = static_cast<int>(rows_.size());
    for (const BatchRow& r : rows_) {
        s.waiting += r.state == RowState::Waiting;
        s.refused += r.state == RowState::Refused;
        // Rows with hand-placed frames are not reported as lacking a face.
        s.noFace += r.state == RowState::Ready && !r.faceFound() && !r.adjusted;
    }
    s.portraits = static_cast<int>(writtenCgs().size());
    return s;
}

std::vector<library::PortraitWrite> BatchSession::writes() const
{
    std::map<int, library::PortraitWrite> byCg;
    for (const BatchRow& r : rows_)
        for (int k = 0; k < 3; ++k) {
            if (!r.writes(k)) continue;
            // Rows naming the same CG with different sizes merge into one write. expected carries
            // the fingerprint each row read, for the writer to compare.
            library::PortraitWrite& w = byCg[r.source.cg];
            w.cg = r.source.cg;
            w.pictures[k] = picture::PictureFromImage(r.pictures->portraits[k]);
            w.expected[k] = r.now->fingerprints[k];
        }
    std::vector<library::PortraitWrite> out;
    for (auto& [cg, w] : byCg) out.push_back(std::move(w));
    return out;
}

std::vector<int> BatchSession::writtenCgs() const
{
    std::vector<int> cgs;
    for (const BatchRow& r : rows_)
        if (r.writesAny()) cgs.push_back(r.source.cg);
    std::sort(cgs.begin(), cgs.end());
    // The list is sorted and deduplicated, so a CG filled by several single-size rows counts once.
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    return cgs;
}

std::vector<pack::GivenPicture> BatchSession::packPictures() const
{
    std::vector<pack::GivenPicture> out;
    for (const BatchRow& r : rows_) {
        if (!r.included || r.state != RowState::Ready || r.updating) continue;
        for (int k = 0; k < 3; ++k)
            if (r.source.gives(k))
                out.push_back({r.source.cg, static_cast<PortraitSize>(k), picture::PictureFromImage(r.pictures->portraits[k])});
    }
    return out;
}

QString SizesText(const Source& source)
{
    return source.size ? QString::fromLatin1(SizeLetter(*source.size)) : u"L M S"_s;
}

QStringList RowNotes(const BatchRow& row)
{
    QStringList notes;
    if (row.state == RowState::Refused) {
        notes << u"※ "_s + row.problem;
        return notes;
    }
    if (row.state == RowState::Waiting) return {u"正在准备…"_s};
    if (row.updating) notes << u"正在按调整后的方框重新截取…"_s;
    for (const QString& n : row.pictures->notes)
        // Frames the user placed by hand no longer wait for a face.
        if (!row.adjusted || n != QString::fromUtf16(framing::kNoFaceText)) notes << u"※ "_s + n;
    if (row.adjusted) notes << u"方框已手动调整"_s;
    bool same = true;
    // same stays true only when every size the source gives already matches the set; sizes it does
    // not give are ignored.
    for (int k = 0; k < 3; ++k) same = same && (!row.source.gives(k) || row.now->same[k]);
    if (same) notes << u"头像库里已经是这张图片"_s;
    return notes;
}

}  // namespace kao::batch
