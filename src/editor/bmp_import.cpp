/*
 * Checks and loads a BMP for one slot. CheckBmpHeader tests the header prefix against the file's
 * signature, the slot's size and the bit depth. LoadSlotBmp reads the file, runs those checks,
 * then decodes the whole file and refuses it unless the decoded size equals the slot's.
 */
#include "editor/bmp_import.h"

#include "editor/slot_files.h"
#include "editor/slot_pictures.h"
#include "library/le.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::editor {

QString PictureFileFilter()
{
    return u"BMP文件 (*.BMP *.bmp);;JPG文件 (*.JPG *.jpg);;PNG文件 (*.png *.PNG);;TIF文件 (*.tif *.TIF);;所有文件 (*)"_s;
}

std::optional<QString> CheckBmpHeader(const QByteArray& bytes, int slot)
{
    QByteArray header = bytes.left(kBmpHeaderSize);
    // Padding a short file with zeros keeps every header read inside the buffer, so a truncated
    // file fails a check instead of overrunning.
    header.resize(kBmpHeaderSize, '\0');
    const auto* h = reinterpret_cast<const uint8_t*>(header.constData());
    if (h[0] != 'B' || h[1] != 'M') return u"非BMP文件"_s;
    const QSize size = SlotSize(slot);
    // The fields at offsets 18 and 22 are compared with the slot's width and height; a height
    // stored with the opposite sign fails this check as well.
    if (library::ReadI32(h + 18) != size.width() || library::ReadI32(h + 22) != size.height())
        return u"图片像数不正确！规格："_s + QString::number(size.width()) + u"X"_s + QString::number(size.height());
    if (library::ReadU16(h + 28) != 24) return u"BMP文件非24位位图文件"_s;
    return std::nullopt;
}

Result<QImage> LoadSlotBmp(const QString& path, int slot)
{
    auto bytes = picture::ReadPictureFile(path);
    if (!bytes) return bytes.error();
    if (auto problem = CheckBmpHeader(*bytes, slot)) return MakeError("bmp-header", problem->toStdString());
    // Compressed, truncated or otherwise unloadable files get past the header checks.
    auto image = picture::DecodePicture(*bytes, path, "bmp");
    // Only a decoder refusal is turned into the unloadable message; an error with any other tag is
    // passed on as it is.
    if (!image && image.error().tag != "invalid-picture") return image.error();
    // A decode that succeeds at a size other than the slot's is refused too, so the header fields
    // alone do not decide the result.
    if (!image || image->size() != SlotSize(slot))
        return MakeError("bmp-unloadable", (u"图片文件无法载入（文件损坏或格式不受支持）："_s + path).toStdString());
    return image;
}

}  // namespace kao::editor
