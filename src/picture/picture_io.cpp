#include "picture/picture_io.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <bit>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kao::picture {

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

Result<QImage> LoadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return MakeError("picture-unreadable",
                         (u"无法读取图片："_s + path + u"（"_s + reader.errorString() + u"）"_s).toStdString());
    return image;
}

Status SavePicture(const QImage& image, const QString& path, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(path))
        return MakeError("file-exists", (u"文件已存在（要替换请加 --overwrite）："_s + path).toStdString());
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return MakeError("file-unwritable", (u"无法创建文件："_s + path + u"（"_s + file.errorString() + u"）"_s).toStdString());
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return MakeError("picture-unwritable",
                         (u"无法写入图片："_s + path + u"（"_s + writer.errorString() + u"）"_s).toStdString());
    }
    if (!file.commit())
        return MakeError("file-unwritable", (u"无法写入文件："_s + path + u"（"_s + file.errorString() + u"）"_s).toStdString());
    return Ok();
}

}  // namespace kao::picture
