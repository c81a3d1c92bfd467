/*
 * Makes one batch row ready. PreparePictures loads and frames a picture, and RecutPictures loads
 * it again and cuts it at given frames. ReadRowNow reads the row's CG from the set's L, M and S
 * files under a read lock and predicts what a write would show. PrepareRow chains the loading and
 * the reading, and PrepareRows runs PrepareRow on worker threads. PortraitsView and
 * FramedSourceView compose the small previews a row displays.
 */
#include "batch/batch_rows.h"

#include <QPainter>

#include "common/parallel_for.h"
#include "framing/frame_cut.h"
#include "framing/prepare.h"
#include "library/portrait_grid.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::batch {
namespace {

QImage SourceViewOf(const QImage& picture)
{
    if (picture.isNull()) return {};
    // The picture is scaled to fit while keeping its aspect ratio: 1600x600 becomes 160x60.
    // expandedTo keeps a very thin picture from scaling to zero width or height.
    const QSize fitted = picture.size().scaled(kSourceViewSize, Qt::KeepAspectRatio).expandedTo({1, 1});
    return framing::ScaleHighQuality(picture, fitted);
}

// The loader's error tag is kept; when the loader gave no message, the file's name supplies one.
Error InRow(const Error& e, const QString& file) { return Retold(e, e.message.empty() ? (file + u" 无法读取"_s).toStdString() : e.message); }

}  // namespace

QColor FrameColour(int k)
{
    static const QColor kColours[3] = {QColor(230, 40, 40), QColor(40, 190, 40), QColor(40, 110, 255)};
    // k is a size index from 0 to 2 (L, M, S); the table has no other entries.
    return kColours[k];
}

Result<RowPictures> PreparePictures(const Source& source)
{
    auto prepared = framing::PreparePicture(source.path);
    if (!prepared) return InRow(prepared.error(), source.name);
    RowPictures p;
    p.sourceView = SourceViewOf(prepared->picture);
    p.pictureSize = prepared->picture.size();
    p.frames = prepared->frames;
    p.portraits = prepared->portraits;
    p.notes = prepared->notes;
    return p;
}

Result<RowPictures> RecutPictures(const Source& source, const framing::Frames& frames, const QImage& sourceView)
{
    auto picture = picture::LoadPicture(source.path);
    if (!picture) return InRow(picture.error(), source.name);
    const framing::Portraits cut = framing::CutPortraits(*picture, frames);
    RowPictures p;
    // A view the caller already has is reused, so a recut skips the rescale; only a null view
    // forces a new one.
    p.sourceView = sourceView.isNull() ? SourceViewOf(*picture) : sourceView;
    p.pictureSize = picture->size();
    p.frames = frames;
    p.portraits = cut.images;
    p.notes = framing::FramingNotes(picture->size(), frames, cut.outside);
    return p;
}

Result<RowNow> ReadRowNow(const library::SetPaths& set, const Source& source, const RowPictures& pictures,
                          const library::AccessOptions& access)
{
    auto reading = library::LockForReading({set.begin(), set.end()}, access);
    if (!reading) return reading.error();
    std::array<library::Library, 3> files;
    for (int k = 0; k < 3; ++k)
        if (auto opened = files[k].open(set[k]); !opened) return opened.error();
    for (int k = 0; k < 3; ++k) {
        const library::LibraryHeader& h = files[k].tables().header;
        // The CG must fit both the entry table and the size table of every file. The message
        // reports the smaller of the two counts for the first file that falls short.
        if (source.cg < 0 || source.cg >= h.entryCount || source.cg >= h.sizeCount)
            return MakeError("cg-out-of-range", "CG " + std::to_string(source.cg) + " 不在这个头像库里（" +
                                                    SizeLetter(static_cast<PortraitSize>(k)) + " 文件只有 " +
                                                    std::to_string(std::min(h.entryCount, h.sizeCount)) + " 个头像）");
    }
    RowNow now;
    std::array<QImage, 3> shown, after;
    library::PixelGrid grid;
    for (int k = 0; k < 3; ++k) {
        const auto size = static_cast<PortraitSize>(k);
        library::EntryInfo info;
        std::optional<std::vector<uint8_t>> visible;
        // A failed read leaves shown null and the kind unset, so the entry counts as missing
        // rather than as an error.
        if (files[k].read(source.cg, grid, &info)) {
            shown[k] = picture::ImageFromGrid(grid);
            visible = library::VisiblePixels(grid);
            now.kinds[k] = info.payload;
        }
        if (auto fingerprint = files[k].fingerprint(source.cg, size)) now.fingerprints[k] = *fingerprint;
        // Sizes the source does not give, or sizes with no cut portrait, look the same after the
        // write, so after copies shown.
        if (!source.gives(k) || pictures.portraits[k].isNull()) {
            after[k] = shown[k];
            continue;
        }
        // A missing entry is predicted as Raw. The prediction passes through the writer's own
        // encoding, so a compressed entry shows what will really be stored.
        const library::Picture written = library::ShownAfterWrite(size, picture::PictureFromImage(pictures.portraits[k]),
                                                                   now.kinds[k].value_or(library::PayloadKind::Raw));
        after[k] = picture::ImageFromPixels(written.width, written.height, written.pixels);
        // same is true only when the entry was readable and its visible pixels exactly equal the
        // written ones; BatchRow::writes then leaves this size out.
        now.same[k] = visible && *visible == written.pixels;
    }
    now.view = PortraitsView(shown);
    now.afterView = PortraitsView(after);
    return now;
}

Result<PreparedRow> PrepareRow(const Source& source, const library::SetPaths& set, const library::AccessOptions& access)
{
    if (!source.problem.isEmpty()) return MakeError("batch-name", source.problem.toStdString());
    auto pictures = PreparePictures(source);
    if (!pictures) return pictures.error();
    auto now = ReadRowNow(set, source, *pictures, access);
    if (!now) return now.error();
    return PreparedRow{std::move(*pictures), std::move(*now)};
}

void PrepareRows(const std::vector<Source>& sources, const library::SetPaths& set, const library::AccessOptions& access,
                 int workers, const std::function<void(int, Result<PreparedRow>)>& done,
                 const std::function<void(int, int)>& progress, const std::atomic<bool>* stop)
{
    ParallelFor(static_cast<int>(sources.size()), workers, [&](int i, int) {
        // The stop is checked as each row starts, so rows already running still finish. Each
        // skipped row still reports through done with a "cancelled" error.
        if (stop && *stop) {
            done(i, MakeError("cancelled", "已取消"));
            return;
        }
        done(i, PrepareRow(sources[static_cast<std::size_t>(i)], set, access));
    }, progress);
}

QImage PortraitsView(const std::array<QImage, 3>& portraits)
{
    QImage view(kPortraitsViewSize, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter p(&view);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int h = kPortraitsViewSize.height();
    // L is a 120x120 square, M is 96x120 after a 4-pixel gap, and S is 60x60, bottom-aligned after
    // another gap: 124 + 96 + 4 + 60 = 284, the view's width.
    const QRect places[3] = {{0, 0, h, h}, {h + 4, 0, 96, 120}, {h + 4 + 96 + 4, h - 60, 60, 60}};
    for (int k = 0; k < 3; ++k)
        if (!portraits[k].isNull()) p.drawImage(places[k], portraits[k]);
    return view;
}

QImage FramedSourceView(const RowPictures& pictures)
{
    QImage view = pictures.sourceView.convertToFormat(QImage::Format_RGB32);
    if (view.isNull() || pictures.pictureSize.isEmpty()) return view;
    QPainter p(&view);
    // Frames are in full-picture pixels, and sx and sy map them onto the shrunken view; a
    // 1600-wide picture in a 160-wide view gives sx = 0.1.
    const double sx = double(view.width()) / pictures.pictureSize.width();
    const double sy = double(view.height()) / pictures.pictureSize.height();
    // Frames are drawn in the order S, M, L, so L's outline lies on top where frames overlap.
    for (int k = 2; k >= 0; --k) {
        const QRect& f = pictures.frames.frames[k];
        if (f.isEmpty()) continue;
        p.setPen(QPen(FrameColour(k), 1));
        // QPainter draws a rectangle's 1-pixel pen one pixel past its width and height, so
        // shrinking by one keeps the outline inside the frame.
        p.drawRect(QRectF(f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy).toAlignedRect().adjusted(0, 0, -1, -1));
    }
    return view;
}

}  // namespace kao::batch
