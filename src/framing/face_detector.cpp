#include "framing/face_detector.h"

// Debian builds dlib with BLAS and LAPACK. The face detector needs neither (one small matrix
// decomposition when its filters load), so it is compiled with dlib's own matrix code: the
// program then needs no BLAS or LAPACK library at run time, here or on Windows. The switches
// are taken back after the two headers that read dlib's configuration.
#include <dlib/assert.h>
#include <dlib/test_for_odr_violations.h>
#undef DLIB_USE_BLAS
#undef DLIB_USE_LAPACK
#include <dlib/image_processing/frontal_face_detector.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/object_pool.h"

namespace kao::framing {
namespace {

// The detector keeps scratch state while it runs: one per thread at a time, kept for the next.
ObjectPool<dlib::frontal_face_detector>& Detectors()
{
    static ObjectPool<dlib::frontal_face_detector> pool(
        [] { return std::make_unique<dlib::frontal_face_detector>(dlib::get_frontal_face_detector()); });
    return pool;
}

}  // namespace

DetectionCopy MakeDetectionCopy(const QImage& image)
{
    DetectionCopy copy;
    const int longer = std::max(image.width(), image.height());
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (longer > kDetectionSide) {
        copy.scale = double(longer) / kDetectionSide;
        grey = grey.scaled(grey.size().scaled(kDetectionSide, kDetectionSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    copy.grey = std::move(grey);
    return copy;
}

std::vector<QRect> DetectFaces(const QImage& image)
{
    if (image.isNull()) return {};
    const DetectionCopy copy = MakeDetectionCopy(image);
    const QImage& grey = copy.grey;
    dlib::array2d<unsigned char> pixels(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) std::memcpy(&pixels[y][0], grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    std::vector<QRect> faces;
    const auto detector = Detectors().take();
    for (const dlib::rectangle& r : (*detector)(pixels)) {
        // Back to the image's pixels, kept inside it (the detector's boxes may stick out a little).
        const QRect box(static_cast<int>(std::lround(r.left() * copy.scale)), static_cast<int>(std::lround(r.top() * copy.scale)),
                        static_cast<int>(std::lround(r.width() * copy.scale)), static_cast<int>(std::lround(r.height() * copy.scale)));
        const QRect inside = box & image.rect();
        if (!inside.isEmpty()) faces.push_back(inside);
    }
    return faces;
}

std::optional<QRect> MostProminentFace(const std::vector<QRect>& faces, QSize picture)
{
    if (faces.empty()) return std::nullopt;
    const QPointF centre(picture.width() / 2.0, picture.height() / 2.0);
    const auto distance = [&](const QRect& r) { const QPointF d = QRectF(r).center() - centre; return d.x() * d.x() + d.y() * d.y(); };
    return *std::max_element(faces.begin(), faces.end(), [&](const QRect& a, const QRect& b) {
        const qint64 areaA = qint64{a.width()} * a.height(), areaB = qint64{b.width()} * b.height();
        // Sizes within a tenth of each other count as alike.
        if (std::abs(areaA - areaB) * 10 > std::max(areaA, areaB)) return areaA < areaB;
        return distance(a) > distance(b);
    });
}

}  // namespace kao::framing
