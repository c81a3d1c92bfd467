#include "cutter/imaging.h"

#include <QPainter>

#include <set>

#include "picture/picture_io.h"
#include "platform/dialogs.h"

using namespace Qt::StringLiterals;

namespace kao::cutter {
namespace {

struct Service {
    std::set<ImagingToken> outstanding;
    ImagingToken next = 1;
    bool failStarts = false;
};

Service& TheService()
{
    static Service service;
    return service;
}

void Smooth(QPainter& painter)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

}  // namespace

Result<ImagingToken> StartImaging()
{
    Service& s = TheService();
    if (s.failStarts)
        return MakeError("imaging-start", QString::fromUtf16(kImagingStartFailureText).toStdString());
    const ImagingToken token = s.next++;
    s.outstanding.insert(token);
    return token;
}

void StopImaging(ImagingToken token)
{
    TheService().outstanding.erase(token);
}

bool ImagingStarted()
{
    return !TheService().outstanding.empty();
}

Result<ImagingToken> StartImagingOrReport(QWidget* asking)
{
    Result<ImagingToken> token = StartImaging();
    if (!token)
        platform::Dialogs().ShowMessage(asking, {platform::MessageIcon::Error,
                                                 QString::fromUtf16(kImagingStartFailureTitle),
                                                 QString::fromUtf16(kImagingStartFailureText)});
    return token;
}

void FailImagingStartsForTesting(bool fail)
{
    TheService().failStarts = fail;
}

// Only spaces: tabs and other blanks may be part of a file name.
QString TrimmedFileName(const QString& fileName)
{
    qsizetype first = 0, last = fileName.size();
    while (first < last && fileName[first] == u' ') ++first;
    while (last > first && fileName[last - 1] == u' ') --last;
    return fileName.mid(first, last - first);
}

ImagingPicture::ImagingPicture(QImage image)
{
    // Drawing is fastest from these two formats, and a picture is drawn many times.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    image_ = image.format() == format ? std::move(image) : image.convertToFormat(format);
}

Result<ImagingPicture> LoadImagingPicture(const QString& fileName)
{
    if (!ImagingStarted())
        return MakeError("imaging-stopped", "图像服务未启动。");
    auto image = picture::LoadPicture(TrimmedFileName(fileName));
    // Too large a picture says so with its size and the limit; anything else the service could
    // not take is an invalid picture, as the windows expect, with the loader's reason.
    if (!image && image.error().tag != "picture-too-large") return MakeError("invalid-picture", image.error().message);
    if (!image) return image.error();
    return ImagingPicture(std::move(*image));
}

template <typename Draw>
void DrawingSurface::Paint(Draw draw)
{
    if (painter_) {
        painter_->save();
        Smooth(*painter_);
        draw(*painter_);
        painter_->restore();
        return;
    }
    if (kept_->isNull()) return;
    QPainter painter(kept_);
    Smooth(painter);
    draw(painter);
}

void DrawingSurface::DrawWhole(const ImagingPicture& picture, float x, float y, float width, float height)
{
    if (picture.isNull()) return;
    Paint([&](QPainter& p) { p.drawImage(QRectF(x, y, width, height), picture.image()); });
}

void DrawingSurface::DrawPart(const ImagingPicture& picture, const QRect& destination, const QRect& source)
{
    if (picture.isNull() || source.width() <= 0 || source.height() <= 0) return;
    const QRect inside = source & picture.image().rect();
    if (inside.isEmpty()) return;
    // The part of the source that exists lands where the whole source would have put it.
    const double sx = double(destination.width()) / source.width();
    const double sy = double(destination.height()) / source.height();
    const QRectF target(destination.x() + (inside.x() - source.x()) * sx, destination.y() + (inside.y() - source.y()) * sy,
                        inside.width() * sx, inside.height() * sy);
    Paint([&](QPainter& p) { p.drawImage(target, picture.image(), QRectF(inside)); });
}

}  // namespace kao::cutter
