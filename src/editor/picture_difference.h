#pragma once
// How far a picture is from another of the same size, as the peak signal-to-noise ratio over
// blue, green and red: 10 log10(255^2 / mean squared error), in dB.

#include <QImage>

#include <optional>

namespace kao::editor {

// Nothing where the sizes differ or either picture is null; infinity for equal pictures.
std::optional<double> Psnr(const QImage& a, const QImage& b);

}  // namespace kao::editor
