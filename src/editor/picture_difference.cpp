/*
 * Compares pictures by summing squared red, green and blue differences after both are converted to
 * 32-bit RGB, so alpha is ignored.
 */
#include "editor/picture_difference.h"

#include <cmath>
#include <limits>

namespace kao::editor {

std::optional<double> Psnr(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size()) return std::nullopt;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[3] = {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]), qBlue(p[col]) - qBlue(q[col])};
            for (const int c : d) squares += c * c;
        }
    }
    // A zero error would make the logarithm undefined, so infinity comes back directly.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    // Mean over every channel sample: for 2x2 pictures with one red value off by 10, squares is
    // 100, mse is 100/12 ≈ 8.33, giving about 38.9 dB.
    const double mse = squares / (3.0 * x.width() * x.height());
    return 10 * std::log10(255.0 * 255.0 / mse);  // 10 log10(255^2 / MSE)
}

}  // namespace kao::editor
