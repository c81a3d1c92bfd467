/*
 * Moves portraits between images and the three slot files as uncompressed 24-bit BMPs. BmpBytes
 * builds the header and rows, WriteBmpFile hands those bytes to the whole-file writer, and the two
 * slot writers do this for slots 0, 1 and 2 in order. They stop at the first failure, and files
 * already written stay written. ReadSlotFile goes the other way: it takes only the sizes from the
 * header and the pixels after it as a SlotGrid. PictureFromSlotGrid and ImageFromSlotGrid then
 * turn that grid into a picture or an image without flipping its rows.
 */
#include "editor/slot_files.h"

#include <QFile>

#include "library/le.h"
#include "picture/picture_io.h"
#include "platform/program_folder.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

// Slot files hold one portrait; nothing larger is read.
constexpr int kMaxSlotSide = 1024;

}  // namespace

QString SlotFilePath(int slot)
{
    // The slot must be 0 to kSlotCount - 1; the index is not checked.
    static const char16_t* const kNames[kSlotCount] = {u"TmpL.Tmp", u"TmpM.Tmp", u"TmpS.Tmp"};
    return platform::ProgramFile(QString::fromUtf16(kNames[slot]));
}

QByteArray BmpBytes(const QImage& source)
{
    // RGB32 makes every scan line an array of QRgb, whatever the source format, so the copy below
    // can read pixels directly.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int rowBytes = w * 3;
    // BMP rows are padded to a multiple of 4 bytes: a 60-pixel row is 180 bytes with pad 0, and a
    // 5-pixel row is 15 bytes with pad 1.
    const int pad = (4 - rowBytes % 4) % 4;
    const int imageBytes = (rowBytes + pad) * h;
    // The buffer is zero-filled, so the fields not written (compression at offset 30, resolution
    // and palette counts) and all padding bytes stay 0.
    QByteArray out(kBmpHeaderSize + imageBytes, '\0');
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    b[0] = 'B';
    b[1] = 'M';
    library::WriteU32(b + 2, static_cast<uint32_t>(kBmpHeaderSize + imageBytes));
    library::WriteU32(b + 10, kBmpHeaderSize);
    library::WriteU32(b + 14, 40);
    library::WriteU32(b + 18, static_cast<uint32_t>(w));
    library::WriteU32(b + 22, static_cast<uint32_t>(h));
    library::WriteU16(b + 26, 1);
    library::WriteU16(b + 28, 24);
    library::WriteU32(b + 34, static_cast<uint32_t>(imageBytes));
    uint8_t* dst = b + kBmpHeaderSize;
    for (int k = 0; k < h; ++k) {
        // Positive height: the first stored row is the image's bottom row.
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - k));
        for (int x = 0; x < w; ++x) {
            *dst++ = static_cast<uint8_t>(qBlue(src[x]));
            *dst++ = static_cast<uint8_t>(qGreen(src[x]));
            *dst++ = static_cast<uint8_t>(qRed(src[x]));
        }
        dst += pad;
    }
    return out;
}

Status WriteBmpFile(const QString& path, const QImage& image)
{
    return picture::WriteWholeFile(path, BmpBytes(image));
}

Status WriteSlotFiles(const SlotPictures& pictures)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (auto s = WriteBmpFile(SlotFilePath(i), pictures.saveBuffer(i)); !s) return s;
    return Ok();
}

Status WriteUprightSlotFiles(const std::array<QImage, kSlotCount>& pictures)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (auto s = WriteBmpFile(SlotFilePath(i), pictures[i]); !s) return s;
    return Ok();
}

Result<SlotGrid> ReadSlotFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MakeError("file-unreadable", (u"无法读取文件："_s + path).toStdString());
    const QByteArray header = file.read(kBmpHeaderSize);
    if (header.size() < kBmpHeaderSize) return MakeError("slot-file-short", (u"文件太短："_s + path).toStdString());
    const auto* h = reinterpret_cast<const uint8_t*>(header.constData());
    // Width at offset 18 and height at 22 are read as signed, so a negative (top-down) height
    // fails the check below. The pixels are then read right after the 54-byte header, whatever
    // pixel offset the header names.
    SlotGrid grid{library::ReadI32(h + 18), library::ReadI32(h + 22), {}};
    if (grid.width <= 0 || grid.height <= 0 || grid.width > kMaxSlotSide || grid.height > kMaxSlotSide)
        return MakeError("slot-file-size", (u"图片尺寸无效："_s + path).toStdString());
    // qint64 keeps the product exact; at the 1024 x 1024 limit it is 3,145,728 bytes.
    const qint64 bytes = qint64{grid.width} * grid.height * 3;
    const QByteArray pixels = file.read(bytes);
    if (pixels.size() != bytes) return MakeError("slot-file-short", (u"文件太短："_s + path).toStdString());
    grid.bgr.assign(pixels.begin(), pixels.end());
    return grid;
}

library::Picture PictureFromSlotGrid(const SlotGrid& grid)
{
    library::Picture p{grid.width, grid.height, std::vector<uint8_t>(static_cast<std::size_t>(grid.width) * grid.height * 4)};
    // Each 3-byte triple becomes 4 bytes with the last set to 255, so the byte order stays blue,
    // green, red.
    for (std::size_t i = 0, j = 0; i < grid.bgr.size(); i += 3, j += 4) {
        p.pixels[j] = grid.bgr[i];
        p.pixels[j + 1] = grid.bgr[i + 1];
        p.pixels[j + 2] = grid.bgr[i + 2];
        p.pixels[j + 3] = 255;
    }
    return p;
}

QImage ImageFromSlotGrid(const SlotGrid& grid)
{
    QImage image(grid.width, grid.height, QImage::Format_RGB32);
    const uint8_t* src = grid.bgr.data();
    for (int y = 0; y < grid.height; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The grid's bytes are blue, green, red, so src[2] is the red value.
        for (int x = 0; x < grid.width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

}  // namespace kao::editor
