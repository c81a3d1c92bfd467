#pragma once
// PNG files of 8-bit pictures written by a small writer of our own around libdeflate, which
// compresses the filtered rows in a fraction of zlib's time. Each row takes the filter whose
// bytes sum smallest as signed values, as libpng chooses.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kao::picture {

// libdeflate's levels run from 1 to 12 (the smallest files). Measured on portraits against
// zlib's default level (Qt's writer): 2 is the fastest (faster than 1), about 5 % larger; 6 is
// smaller in sum (3.6 % on the demo set, 0.4 % on the photos of the benchmarks), though a photo
// here and there comes out a few per cent larger, at any level up to 9: zlib's strategy for
// filtered rows, which libdeflate lacks, suits some photos better.
inline constexpr int kPngLevelFast = 2;
inline constexpr int kPngLevelStandard = 6;

// Whether the writer takes the image: 8 bits per channel (opaque or with alpha). Others (16-bit
// or floating-point channels) are left to Qt's writer.
bool PngWriterTakes(const QImage& image);

// The bytes of a PNG file: 8-bit RGB for an opaque image, RGBA for one with an alpha channel.
// Nothing when the image is not taken or memory runs out.
std::optional<QByteArray> WritePng(const QImage& image, int level);

}  // namespace kao::picture
