#include "picture/picture_io.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <optional>

#include "library/file.h"
#include "library/le.h"
#include "os/files.h"
#include "picture/png_writer.h"
#include "platform/native_path.h"

using namespace Qt::StringLiterals;

namespace kao::picture {
namespace {

std::string S(const QString& s) { return s.toStdString(); }

Error Truncated(const QString& path)
{
    return MakeError("picture-truncated", S(u"图片文件不完整（文件在图片结束之前就断了），无法载入："_s + path));
}

const uint8_t* U(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// What a BMP's headers say, read once for every check. Sides come from where the header's size
// puts them (16-bit in the oldest header, 32-bit in all others, and in an unknown header too, so
// that no header escapes the size limit); every product of them is taken in 64 bits.
struct BmpHeader {
    uint32_t infoSize = 0;
    uint32_t dataOffset = 0;  // 0: directly after the header and its palette
    int64_t width = 0;        // as stored: negative heights mean top-down rows
    int64_t height = 0;
    int64_t bits = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
};

constexpr uint32_t kBmpCoreHeader = 12;      // the oldest info header: 16-bit sides, 3-byte colours
constexpr uint32_t kBmpInfoHeader = 40;
constexpr uint32_t kBmpRgb = 0, kBmpBitfields = 3, kBmpAlphaBitfields = 6;
constexpr int64_t kBmpFileHeader = 14;

// The info header sizes BMP writers have used (core, the two OS/2 forms, versions 1 to 5). A file
// with any other size is no BMP a reader takes, whatever its sides say.
bool KnownBmpInfoSize(uint32_t size)
{
    for (const uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (size == known) return true;
    return false;
}

// Nothing when the file is too short to say its sides.
std::optional<BmpHeader> ReadBmpHeader(const QByteArray& b)
{
    if (!b.startsWith("BM") || b.size() < 26) return std::nullopt;
    const uint8_t* h = U(b);
    BmpHeader bmp;
    bmp.dataOffset = library::ReadU32(h + 10);
    bmp.infoSize = library::ReadU32(h + 14);
    if (bmp.infoSize == kBmpCoreHeader) {
        bmp.width = library::ReadU16(h + 18);
        bmp.height = library::ReadU16(h + 20);
        bmp.bits = library::ReadU16(h + 24);
        return bmp;
    }
    bmp.width = library::ReadI32(h + 18);
    bmp.height = library::ReadI32(h + 22);
    if (b.size() >= 34) {
        bmp.bits = library::ReadU16(h + 28);
        bmp.compression = library::ReadU32(h + 30);
    }
    if (b.size() >= 50) bmp.coloursUsed = library::ReadU32(h + 46);
    return bmp;
}

// Counting in 64 bits: |side| < 2^31, so the product of two sides stays below 2^62.
int64_t BmpRows(const BmpHeader& bmp) { return bmp.height < 0 ? -bmp.height : bmp.height; }

bool Indexed(const BmpHeader& bmp) { return bmp.bits >= 1 && bmp.bits <= 8; }

// Where the colour table of an indexed BMP ends: after the headers, the colour masks, and as
// many colours as the header says (all 2^bits when it says none).
int64_t BmpPaletteEnd(const BmpHeader& bmp)
{
    const int64_t most = int64_t{1} << bmp.bits;
    const int64_t colours = bmp.coloursUsed > 0 && bmp.coloursUsed < most ? bmp.coloursUsed : most;
    const int64_t entry = bmp.infoSize == kBmpCoreHeader ? 3 : 4;
    const int64_t masks = bmp.infoSize == kBmpInfoHeader && bmp.compression == kBmpBitfields       ? 12
                          : bmp.infoSize == kBmpInfoHeader && bmp.compression == kBmpAlphaBitfields ? 16
                                                                                                    : 0;
    return kBmpFileHeader + int64_t{bmp.infoSize} + masks + colours * entry;
}

// An indexed BMP whose pixels start where its colour table should be has none: the reader would
// take pixels for colours and show garbage.
bool BmpLacksPalette(const BmpHeader& bmp)
{
    return Indexed(bmp) && bmp.dataOffset != 0 && bmp.dataOffset < BmpPaletteEnd(bmp);
}

// A BMP of uncompressed rows must hold every row its header promises; the readers would fill
// the missing ones with black. Called once the sides are within the size limit.
bool BmpComplete(const QByteArray& b, const BmpHeader& bmp)
{
    if (b.size() < 34 && bmp.infoSize != kBmpCoreHeader) return false;
    // Compressed rows have no length we could check: the reader's error is all we have.
    if (bmp.compression != kBmpRgb && bmp.compression != kBmpBitfields && bmp.compression != kBmpAlphaBitfields) return true;
    if (bmp.width <= 0 || bmp.bits <= 0 || bmp.bits > 64) return true;  // the reader refuses these itself
    // A row is below 2^35 bytes (width < 2^31, bits <= 64); the product is checked all the same.
    const int64_t rowBytes = (bmp.width * bmp.bits + 31) / 32 * 4;
    int64_t pixelBytes = 0;
    if (__builtin_mul_overflow(rowBytes, BmpRows(bmp), &pixelBytes)) return false;
    const int64_t start = bmp.dataOffset != 0 ? int64_t{bmp.dataOffset}
                          : Indexed(bmp)      ? BmpPaletteEnd(bmp)
                                              : kBmpFileHeader + int64_t{bmp.infoSize};
    return start <= b.size() && pixelBytes <= b.size() - start;
}

// A JPEG ends with its end-of-image marker (FF D9) after its first scan. Inside scan data a 0xFF
// byte is always followed by 0x00 or a restart marker, so FF D9 there is the real end.
bool JpegComplete(const QByteArray& b)
{
    const uint8_t* p = U(b);
    const qsizetype n = b.size();
    qsizetype pos = 2;
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF) return false;
        const uint8_t marker = p[pos + 1];
        if (marker == 0xFF) {
            ++pos;  // fill byte
            continue;
        }
        if (marker == 0xD9) return false;  // ends before any scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const qsizetype length = p[pos + 2] << 8 | p[pos + 3];
        if (marker == 0xDA) {
            for (qsizetype i = pos + 2 + length; i + 1 < n; ++i)
                if (p[i] == 0xFF && p[i + 1] == 0xD9) return true;
            return false;
        }
        pos += 2 + length;
    }
    return false;
}

// Tells by the first bytes whether the file ends where its picture does, for the formats whose
// readers show a cut-off file as a whole picture.
bool Complete(const QByteArray& b)
{
    if (b.startsWith("\xFF\xD8\xFF")) return JpegComplete(b);
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) return b.endsWith('\x3B');
    return true;
}

}  // namespace

library::Picture PictureFromImage(const QImage& image)
{
    // RGB32 lies in memory as blue, green, red, 0xFF on this machine.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    library::Picture p{rgb.width(), rgb.height(), {}};
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.pixels.data() + static_cast<std::size_t>(y) * p.width * 4, rgb.constScanLine(y),
                    static_cast<std::size_t>(p.width) * 4);
    return p;
}

QImage ImageFromPixels(int width, int height, const std::vector<uint8_t>& bgrx)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* src = bgrx.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, src += 4) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

QImage ImageFromGrid(const library::PixelGrid& grid)
{
    if constexpr (std::endian::native != std::endian::little)
        return ImageFromPixels(grid.width, grid.height, library::VisiblePixels(grid));
    QImage image(grid.width, grid.height, QImage::Format_RGB32);
    for (int y = 0; y < grid.height; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::memcpy(dst, grid.row(y), static_cast<std::size_t>(grid.width) * 4);
        // Grids lie in memory as blue, green, red, x: RGB32 needs x = 0xFF.
        for (int x = 0; x < grid.width; ++x) dst[x] |= 0xFF000000u;
    }
    return image;
}

Result<QByteArray> ReadPictureFile(const QString& path)
{
    // Opened so that a pipe never blocks: it would otherwise wait for a writer that never comes.
    os::FileHandle file = os::kNoFile;
    if (const int err = os::OpenFile(platform::NativePath(path), os::Access::Read, file); err != 0) {
        if (err == ENOENT) return MakeError("file-missing", S(u"图片文件不存在："_s + path));
        return MakeError("file-unreadable", S(u"无法打开图片文件："_s + path + u"（"_s + QString::fromLocal8Bit(os::ErrorText(err)) + u"）"_s));
    }
    os::FileFacts facts;
    if (os::FactsOf(file, facts) != 0 || !facts.regular) {
        os::Close(file);
        return MakeError("not-a-file", S(u"不是普通的图片文件（文件夹、管道或设备）："_s + path));
    }
    if (facts.size > kMaxPictureFileBytes) {
        os::Close(file);
        return MakeError("file-too-large", S(u"图片文件太大（超过 1 GB）："_s + path));
    }
    QByteArray bytes(static_cast<qsizetype>(facts.size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        std::size_t n = 0;
        const int err = os::ReadAt(file, got, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got), n);
        if (err == EINTR) continue;
        if (err != 0) {
            os::Close(file);
            return MakeError("file-unreadable", S(u"读取图片文件失败："_s + path + u"（"_s + QString::fromLocal8Bit(os::ErrorText(err)) + u"）"_s));
        }
        if (n == 0) break;  // shrank meanwhile: what is there is checked below
        got += static_cast<qsizetype>(n);
    }
    os::Close(file);
    bytes.truncate(got);
    return bytes;
}

namespace {

// Every check that runs before a pixel is decoded, on a reader already set on the bytes; gives
// the picture's own size.
Result<QSize> CheckBeforeDecoding(const QByteArray& bytes, const QString& path, QImageReader& reader)
{
    const std::optional<BmpHeader> bmp = ReadBmpHeader(bytes);
    if (bmp && !KnownBmpInfoSize(bmp->infoSize))
        return MakeError("invalid-picture", S(u"无效图片："_s + path + u"（BMP 信息头的长度 "_s + QString::number(bmp->infoSize) +
                                              u" 字节不是任何 BMP 格式的长度）"_s));
    // The limit first, before anything else of the file is trusted: a BMP's header says its
    // sides whether or not a reader takes the header.
    qint64 width = 0, height = 0;
    if (bmp) {
        width = bmp->width < 0 ? -bmp->width : bmp->width;
        height = BmpRows(*bmp);
    } else if (const QSize size = reader.size(); size.isValid()) {
        width = size.width();
        height = size.height();
    }
    constexpr qint64 kLimitBytes = qint64{kMaxPictureMegabytes} << 20;
    // Pixels compared with the limit's pixels: sides below 2^31 multiply to below 2^62.
    if (width * height > kLimitBytes / 4)
        return MakeError("picture-too-large",
                         S(u"图片太大，无法处理："_s + path + u"（"_s + QString::number(width) + u"×"_s + QString::number(height) +
                           u" 像素；上限为 "_s + QString::number(kMaxPictureMegabytes) + u" MB 像素数据，即约 "_s +
                           QString::number(kLimitBytes / 4 / 1000000) + u" 百万像素）"_s));
    if (bmp && BmpLacksPalette(*bmp))
        return MakeError("invalid-picture", S(u"无效图片："_s + path + u"（"_s + QString::number(bmp->bits) +
                                              u" 位索引色 BMP，却没有调色板：像素数据从第 "_s + QString::number(bmp->dataOffset) +
                                              u" 字节开始，调色板要到第 "_s + QString::number(BmpPaletteEnd(*bmp)) + u" 字节）"_s));
    if (bmp ? !BmpComplete(bytes, *bmp) : !Complete(bytes)) return Truncated(path);
    return QSize(static_cast<int>(std::min<qint64>(width, INT_MAX)), static_cast<int>(std::min<qint64>(height, INT_MAX)));
}

void SetUpReader(QImageReader& reader, const QByteArray& format)
{
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kMaxPictureMegabytes);
}

Error Undecodable(const QString& path, const QImageReader& reader)
{
    return MakeError("invalid-picture", S(u"无效图片："_s + path + u"（"_s + reader.errorString() + u"）"_s));
}

}  // namespace

// The gamma that labels a picture as sRGB without saying so, and how near counts.
constexpr float kConventionalGamma = 2.2f;
constexpr float kConventionalGammaSlack = 0.02f;

QImage ToSrgb(QImage image)
{
    const QColorSpace space = image.colorSpace();
    // Nothing said, or sRGB said: the pixels are sRGB as they stand, byte for byte. A PNG gamma
    // of 1/2.2 on sRGB's primaries is how many programs label sRGB pictures, not another space.
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return image;
    if (space.primaries() == QColorSpace::Primaries::SRgb && space.transferFunction() == QColorSpace::TransferFunction::Gamma &&
        std::abs(space.gamma() - kConventionalGamma) < kConventionalGammaSlack)
        return image;
    // The conversion works on true-colour pixels; a palette or grey picture is widened first.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

Result<QImage> DecodePicture(const QByteArray& bytes, const QString& path, const QByteArray& format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    SetUpReader(reader, format);
    if (auto checked = CheckBeforeDecoding(bytes, path, reader); !checked) return checked.error();
    QImage image = reader.read();
    if (image.isNull()) return Undecodable(path, reader);
    return ToSrgb(std::move(image));
}

std::optional<QSize> PngDeclaredSize(const QByteArray& bytes)
{
    // The signature, then the first chunk: its length (13), "IHDR", width and height big-endian.
    constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype kHeaderEnd = 8 + 4 + 4 + 8;
    if (bytes.size() < kHeaderEnd || !bytes.startsWith(QByteArray(kSignature, 8)) || bytes.mid(12, 4) != "IHDR") return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto be32 = [p](qsizetype at) { return uint32_t{p[at]} << 24 | uint32_t{p[at + 1]} << 16 | uint32_t{p[at + 2]} << 8 | p[at + 3]; };
    const uint32_t width = be32(16), height = be32(20);
    // PNG's own limit on a side: 2^31 - 1.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

Result<QImage> LoadPicture(const QString& path)
{
    auto bytes = ReadPictureFile(path);
    if (!bytes) return bytes.error();
    return DecodePicture(*bytes, path);
}

Result<ScaledPicture> DecodePictureScaled(const QByteArray& bytes, const QString& path, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    SetUpReader(reader, {});
    auto size = CheckBeforeDecoding(bytes, path, reader);
    if (!size) return size.error();
    QImage image;
    // A reader that cannot say the size before decoding decodes whole and is scaled after.
    if (size->isValid() && !size->isEmpty() && std::max(size->width(), size->height()) > maxSide) {
        reader.setScaledSize(size->scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        image = reader.read();
    } else {
        image = reader.read();
        if (!image.isNull() && std::max(image.width(), image.height()) > maxSide)
            image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull()) return Undecodable(path, reader);
    const QSize full = size->isValid() && !size->isEmpty() ? *size : image.size();
    return ScaledPicture{ToSrgb(std::move(image)), full};
}

Result<ScaledPicture> LoadPictureScaled(const QString& path, int maxSide)
{
    auto bytes = ReadPictureFile(path);
    if (!bytes) return bytes.error();
    return DecodePictureScaled(*bytes, path, maxSide);
}

QStringList ReadablePictureSuffixes()
{
    QStringList suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) suffixes << QString::fromLatin1(format).toLower();
    suffixes.removeDuplicates();
    return suffixes;
}

Status WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return library::WriteFileAtomically(platform::NativePath(path), reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size()));
}

Result<QByteArray> EncodePicture(const QImage& image, const QString& path, PngCompression compression, PngWriter writer)
{
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "png" && writer == PngWriter::Ours && PngWriterTakes(image)) {
        if (auto png = WritePng(image, compression == PngCompression::Fast ? kPngLevelFast : kPngLevelStandard)) return *png;
        return MakeError("picture-unwritable", S(u"无法写入图片："_s + path + u"（内存不足）"_s));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter qtWriter(&buffer, format);
    // Qt's PNG writer takes zlib's level from the quality: (100 - quality) * 9 / 91.
    if (compression == PngCompression::Fast && format == "png") qtWriter.setQuality(85);
    if (!qtWriter.write(image))
        return MakeError("picture-unwritable", S(u"无法写入图片："_s + path + u"（"_s + qtWriter.errorString() + u"）"_s));
    return bytes;
}

Status SavePicture(const QImage& image, const QString& path, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(path))
        return MakeError("file-exists", S(u"文件已存在（要替换请加 --overwrite）："_s + path));
    auto bytes = EncodePicture(image, path);
    if (!bytes) return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace kao::picture
