#pragma once
// Between Qt images and the engine's pictures (blue, green, red, x bytes, rows top first), and
// picture files: the one loader every way in uses (slot import, drop, cutting window, kaotool),
// and writing picture files whole.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/result.h"
#include "library/library_reader.h"
#include "library/portrait_grid.h"

namespace kao::picture {

// The largest picture we decode: 1024 MB of decoded pixels (a 12000 x 9000 photo takes 412).
inline constexpr int kMaxPictureMegabytes = 1024;
// The largest picture file we read.
inline constexpr qint64 kMaxPictureFileBytes = qint64{1} << 30;

library::Picture PictureFromImage(const QImage& image);
QImage ImageFromPixels(int width, int height, const std::vector<uint8_t>& bgrx);
// The visible part of a grid, upright, as an RGB32 image (the fourth byte is not shown).
QImage ImageFromGrid(const library::PixelGrid& grid);

// Reads a picture file whole. Only regular files: a pipe, a device or a folder is refused
// without waiting on it. Errors: "file-missing", "file-unreadable", "not-a-file", "file-too-large".
Result<QByteArray> ReadPictureFile(const QString& path);

// Decodes what ReadPictureFile read (format: empty to tell by content), in sRGB (ToSrgb).
// Refused, naming the file: a file that ends before its picture does ("picture-truncated": a BMP without all the
// rows its header promises, a JPEG without its end, a GIF without its trailer), a picture of
// more than kMaxPictureMegabytes of pixels ("picture-too-large", with its size and the limit),
// and anything the readers cannot decode ("invalid-picture").
Result<QImage> DecodePicture(const QByteArray& bytes, const QString& path, const QByteArray& format = {});

// The sides a PNG declares in its header chunk (IHDR), read before anything is decoded, so that a
// caller can refuse a picture of the wrong size without decoding it; nothing where the bytes do
// not begin with a PNG signature and its header chunk.
std::optional<QSize> PngDeclaredSize(const QByteArray& bytes);

// Both: the one way a picture file becomes an image.
Result<QImage> LoadPicture(const QString& path);

// A picture decoded at most maxSide pixels on its longer side, for looking at it rather than
// cutting it (a JPEG decodes scaled, at a fraction of the cost), with the size of the picture
// itself. The same checks and the same colours as DecodePicture.
struct ScaledPicture {
    QImage image;
    QSize fullSize;
};
Result<ScaledPicture> DecodePictureScaled(const QByteArray& bytes, const QString& path, int maxSide);
Result<ScaledPicture> LoadPictureScaled(const QString& path, int maxSide);

// The picture in sRGB, the game's colours: one that says its colours in another space (an
// embedded colour profile such as Display P3 or Adobe RGB, a PNG gamma without an sRGB chunk) is
// converted; one that says nothing, or sRGB, is taken as sRGB and left exactly as it is.
QImage ToSrgb(QImage image);

// The file name suffixes of every format the installed readers decode, lower case ("bmp", "jpg",
// "png", "tif", ...), for the filters of open-file dialogs.
QStringList ReadablePictureSuffixes();

// Writes bytes to a file whole: under a temporary name, flushed, then renamed over the target;
// a failure leaves no file under the final name (an earlier one stays as it was).
Status WriteWholeFile(const QString& path, const QByteArray& bytes);

// How hard a PNG is compressed. Fast is the compressor's fastest level (png_writer.h): on
// portraits some 15 % less encoding time for files about 5 % larger.
enum class PngCompression { Standard, Fast };

// Who writes PNG files: our writer (png_writer.h), or Qt's (libpng and zlib), kept to compare
// against. Pictures our writer does not take go to Qt's either way.
enum class PngWriter { Ours, Qt };

// The bytes of a picture file in the format of path's suffix (.png, .bmp as 24-bit, ...); the
// error names path.
Result<QByteArray> EncodePicture(const QImage& image, const QString& path, PngCompression compression = PngCompression::Standard,
                                 PngWriter writer = PngWriter::Ours);

// Saves in the format of the file's suffix, written whole. Without overwrite, an existing file
// is refused.
Status SavePicture(const QImage& image, const QString& path, bool overwrite);

}  // namespace kao::picture
