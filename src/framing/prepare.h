#pragma once
// A picture made ready to become a portrait: read through the picture loader (its limits, sRGB),
// its most prominent face found, the three frames composed, the three portraits cut. What the
// batch window and kaotool share; safe to call from several threads at once.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

#include "common/result.h"
#include "framing/frame_rule.h"

namespace kao::framing {

struct Prepared {
    QImage picture;                         // the whole picture, in sRGB
    Frames frames;                          // in the picture's pixels
    std::array<QImage, kFrameCount> portraits;  // 240 x 240, 96 x 120, 60 x 60, RGB32
    QStringList notes;                      // what the user should know: no face, a frame past the edge, a small picture
    bool faceFound() const { return frames.face.has_value(); }
};

// The picture file prepared. Refused with the loader's error (an unreadable file, a picture too
// large or a picture bomb, before its pixels are decoded; an undecodable one).
Result<Prepared> PreparePicture(const QString& path);
// The same for a picture already in memory (from the clipboard, say); converted to sRGB.
Prepared PrepareImage(QImage image);

// The frames of a picture around its most prominent face, or the rule frames.
Frames FrameImage(const QImage& image);

// The frames of a picture file without decoding it whole: the detector looks at a copy decoded
// at its own size (a JPEG decodes scaled), the frames are in the picture's pixels.
struct Framed {
    QSize pictureSize;
    Frames frames;
};
Result<Framed> FramePictureFile(const QString& path);

// The portraits of a picture cut at its frames, and whether any frame reached past its edge.
struct Portraits {
    std::array<QImage, kFrameCount> images;
    bool outside = false;
};
Portraits CutPortraits(const QImage& picture, const Frames& frames);

// The notes a user reads for a picture framed so.
QStringList FramingNotes(QSize picture, const Frames& frames, bool outside);

}  // namespace kao::framing
