#pragma once
// Faces in a picture: dlib's frontal face detector run on a grey copy no larger than
// kDetectionSide, so that its cost does not grow with the picture.

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace kao::framing {

// The longer side of the copy the detector looks at. The detector finds faces from some 80
// pixels up, so faces down to 5 % of a picture's longer side are found; a 1600 x 1067 copy costs
// a fraction of a second.
inline constexpr int kDetectionSide = 1600;

// Every face the detector finds in the image, in the image's own pixels. Any format; a picture
// larger than kDetectionSide is looked at scaled down. Safe to call from several threads at once.
std::vector<QRect> DetectFaces(const QImage& image);

// The most prominent face: the largest, and of two alike the one nearer the picture's centre.
std::optional<QRect> MostProminentFace(const std::vector<QRect>& faces, QSize picture);

// The grey copy the detector looks at, at most kDetectionSide on its longer side, and the factor
// from its pixels to the image's.
struct DetectionCopy {
    QImage grey;
    double scale = 1.0;
};
DetectionCopy MakeDetectionCopy(const QImage& image);

}  // namespace kao::framing
