#include "editor/slot_import.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include "editor/slot_files.h"
#include "editor/slot_pictures.h"
#include "library/le.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

QString SizeText(QSize size) { return QString::number(size.width()) + u"X"_s + QString::number(size.height()); }

QString WrongSizeText(int slot) { return u"图片像数不正确！规格："_s + SizeText(SlotSize(slot)); }

// The filter patterns of some suffixes, in both cases: the dialog matches names case-sensitively.
QString Patterns(const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes) patterns << u"*."_s + suffix.toUpper() << u"*."_s + suffix.toLower();
    patterns.removeDuplicates();
    return patterns.join(u' ');
}

// 32-bit BMPs, as picture tools write them, load as well as the 24-bit kind.
bool SlotBmpDepth(int bits) { return bits == 24 || bits == 32; }

bool TakenAsBmp(const QByteArray& bytes, const QString& path)
{
    // A file named .bmp that holds something else is refused as no BMP rather than decoded.
    return bytes.startsWith("BM") || QFileInfo(path).suffix().compare(u"bmp"_s, Qt::CaseInsensitive) == 0;
}

Result<QImage> LoadBmp(const QByteArray& bytes, const QString& path, int slot)
{
    if (auto problem = CheckBmpHeader(bytes, slot)) return MakeError("bmp-header", problem->toStdString());
    // Compressed, truncated or otherwise unloadable files get past the header checks.
    auto image = picture::DecodePicture(bytes, path, "bmp");
    if (!image && image.error().tag != "invalid-picture") return image.error();
    if (!image || image->size() != SlotSize(slot))
        return MakeError("bmp-unloadable", (u"图片文件无法载入（文件损坏或格式不受支持）："_s + path).toStdString());
    return image;
}

}  // namespace

QString PictureFileFilter()
{
    return u"BMP文件 ("_s + Patterns({u"bmp"_s}) + u");;JPG文件 ("_s + Patterns({u"jpg"_s, u"jpeg"_s}) + u");;PNG文件 ("_s +
           Patterns({u"png"_s}) + u");;TIF文件 ("_s + Patterns({u"tif"_s, u"tiff"_s}) + u");;所有图片文件 ("_s +
           Patterns(picture::ReadablePictureSuffixes()) + u");;所有文件 (*)"_s;
}

std::optional<QString> CheckBmpHeader(const QByteArray& bytes, int slot)
{
    QByteArray header = bytes.left(kBmpHeaderSize);
    header.resize(kBmpHeaderSize, '\0');
    const auto* h = reinterpret_cast<const uint8_t*>(header.constData());
    if (h[0] != 'B' || h[1] != 'M') return u"非BMP文件"_s;
    const QSize size = SlotSize(slot);
    if (library::ReadI32(h + 18) != size.width() || library::ReadI32(h + 22) != size.height()) return WrongSizeText(slot);
    if (!SlotBmpDepth(library::ReadU16(h + 28))) return u"BMP文件非24位位图文件"_s;
    return std::nullopt;
}

Result<QImage> LoadSlotPicture(const QString& path, int slot)
{
    auto bytes = picture::ReadPictureFile(path);
    if (!bytes) return bytes.error();
    if (TakenAsBmp(*bytes, path)) return LoadBmp(*bytes, path, slot);
    const auto wrongSize = [slot](QSize size) {
        return MakeError("picture-size", (WrongSizeText(slot) + u"（这张图片："_s + SizeText(size) + u"）"_s).toStdString());
    };
    // A photo chosen by mistake is refused from its header, before its pixels are decoded.
    QBuffer buffer(&*bytes);
    if (const QSize declared = QImageReader(&buffer).size(); declared.isValid() && declared != SlotSize(slot))
        return wrongSize(declared);
    auto image = picture::DecodePicture(*bytes, path);
    if (!image) return image.error();
    if (image->size() != SlotSize(slot)) return wrongSize(image->size());
    return image;
}

}  // namespace kao::editor
