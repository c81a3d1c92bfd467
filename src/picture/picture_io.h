#pragma once
// Between Qt images and the engine's pictures (blue, green, red, x bytes, rows top first), and
// writing picture files whole.

#include <QImage>
#include <QString>

#include "common/result.h"
#include "library/library_reader.h"
#include "library/portrait_grid.h"

namespace kao::picture {

library::Picture PictureFromImage(const QImage& image);
QImage ImageFromPixels(int width, int height, const std::vector<uint8_t>& bgrx);
// The visible part of a grid, upright, as an RGB32 image (the fourth byte is not shown).
QImage ImageFromGrid(const library::PixelGrid& grid);

// Reads any picture file Qt can read; the error names the file.
Result<QImage> LoadPicture(const QString& path);

// Saves in the format of the file's suffix (.png, .bmp as 24-bit, ...), written whole and renamed
// into place. Without overwrite, an existing file is refused.
Status SavePicture(const QImage& image, const QString& path, bool overwrite);

}  // namespace kao::picture
