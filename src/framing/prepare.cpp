/*
 * Joins face detection, the framing rule and cutting into prepared portraits. FrameBytes detects
 * on a copy decoded at kDetectionSide and maps the face back to full pixels. PreparePicture reads
 * the file once, frames from that copy, decodes the picture whole and cuts from it. PrepareImage
 * instead detects on the image in memory. Both end in PrepareFramed, which cuts the three
 * portraits and collects the notes.
 */
#include "framing/prepare.h"

#include "framing/face_detector.h"
#include "framing/frame_cut.h"
#include "picture/picture_io.h"

namespace kao::framing {

Frames FrameImage(const QImage& image)
{
    // DetectFaces shrinks large images itself and returns boxes in the image's pixels.
    return ComposeFrames(image.size(), MostProminentFace(DetectFaces(image), image.size()));
}

namespace {

// Every way in frames a file alike: from the same copy decoded at the detector's size.
Result<Framed> FrameBytes(const QByteArray& bytes, const QString& path)
{
    auto scaled = picture::DecodePictureScaled(bytes, path, kDetectionSide);
    if (!scaled) return scaled.error();
    const QImage& copy = scaled->image;
    const QSize full = scaled->fullSize;
    std::optional<QRect> face = MostProminentFace(DetectFaces(copy), copy.size());
    // Edges are mapped via right + 1 and bottom + 1 so widths scale whole. For 4000 x 3000 decoded
    // at 1600 x 1200, sx is 2.5, and a face spanning x 100 to 199 becomes 250 to 499. The result
    // is then clipped to the full picture.
    if (face && copy.size() != full) {
        // Back from the copy's pixels to the picture's.
        const double sx = double(full.width()) / copy.width(), sy = double(full.height()) / copy.height();
        face = QRect(QPoint(qRound(face->left() * sx), qRound(face->top() * sy)),
                     QPoint(qRound((face->right() + 1) * sx) - 1, qRound((face->bottom() + 1) * sy) - 1)) &
               QRect(QPoint(0, 0), full);
    }
    // Frames are composed in the full picture's size, so they match the whole decode.
    return Framed{full, ComposeFrames(full, face)};
}

}  // namespace

Result<Framed> FramePictureFile(const QString& path)
{
    auto bytes = picture::ReadPictureFile(path);
    if (!bytes) return bytes.error();
    return FrameBytes(*bytes, path);
}

Portraits CutPortraits(const QImage& picture, const Frames& frames)
{
    Portraits p;
    for (int k = 0; k < kFrameCount; ++k) {
        Cut cut = CutFrame(picture, frames.frames[k], PortraitPixels(k));
        p.images[k] = std::move(cut.portrait);
        // One frame reaching past the edge is enough to set outside.
        p.outside = p.outside || cut.outside;
    }
    return p;
}

QStringList FramingNotes(QSize picture, const Frames& frames, bool outside)
{
    QStringList notes;
    if (!frames.face) notes << QString::fromUtf16(kNoFaceText);
    if (outside) notes << QString::fromUtf16(kOutsideText);
    const QSize large = PortraitPixels(0);
    // The note appears when either side is under 240, even if the other is larger.
    if (picture.width() < large.width() || picture.height() < large.height())
        notes << QStringLiteral("图片只有 %1×%2 像素，比大头像（%3×%4）小：头像是放大得来的")
                     .arg(picture.width())
                     .arg(picture.height())
                     .arg(large.width())
                     .arg(large.height());
    return notes;
}

namespace {

Prepared PrepareFramed(QImage picture, Frames frames)
{
    Prepared p;
    p.picture = std::move(picture);
    p.frames = std::move(frames);
    Portraits cut = CutPortraits(p.picture, p.frames);
    p.portraits = std::move(cut.images);
    p.notes = FramingNotes(p.picture.size(), p.frames, cut.outside);
    return p;
}

}  // namespace

Prepared PrepareImage(QImage image)
{
    // Converted before framing so that detection and cutting see the same pixels.
    image = picture::ToSrgb(std::move(image));
    Frames frames = FrameImage(image);
    return PrepareFramed(std::move(image), std::move(frames));
}

Result<Prepared> PreparePicture(const QString& path)
{
    auto bytes = picture::ReadPictureFile(path);
    if (!bytes) return bytes.error();
    // Framed from the copy decoded at the detector's size, as kaotool frame and the cutting
    // window frame it, so that every way in proposes the same frames; then decoded whole.
    auto framed = FrameBytes(*bytes, path);
    if (!framed) return framed.error();
    auto image = picture::DecodePicture(*bytes, path);
    if (!image) return image.error();
    return PrepareFramed(std::move(*image), std::move(framed->frames));
}

}  // namespace kao::framing
