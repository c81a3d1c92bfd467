#pragma once
// The imaging service: decodes picture files (BMP, JPG, PNG, TIF and whatever else the installed
// image readers know) and draws them, scaled with bilinear smoothing, into the kept image of a
// window picture. Windows start it with a token of their own and stop it with that token; it
// stays usable while any start is outstanding.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>

#include "common/result.h"

class QWidget;

namespace kao::cutter {

// The message of a failed start, and its title; the program ends after it.
inline constexpr char16_t kImagingStartFailureText[] = u"GDI+ 初始化错误。程序即将关闭。";
inline constexpr char16_t kImagingStartFailureTitle[] = u"初始化错误";

using ImagingToken = std::uint32_t;

// Hands out a token of its own to each caller.
Result<ImagingToken> StartImaging();
// Gives a token back. A token that is not outstanding (never handed out, or given back already)
// changes nothing.
void StopImaging(ImagingToken token);
bool ImagingStarted();

// For the callers that cannot go on without the service: starts it, or shows the failure message
// once, owned by the asking widget's window, and gives the error; the caller then ends the program.
Result<ImagingToken> StartImagingOrReport(QWidget* asking);

// Lets tests take the path of a failed start; nothing else sets it.
void FailImagingStartsForTesting(bool fail);

// A decoded picture. Released when it goes out of scope.
class ImagingPicture {
public:
    ImagingPicture() = default;
    explicit ImagingPicture(QImage image);

    bool isNull() const { return image_.isNull(); }
    std::uint32_t width() const { return static_cast<std::uint32_t>(image_.width()); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(image_.height()); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

// The file name with leading and trailing spaces removed, as the loader takes it.
QString TrimmedFileName(const QString& fileName);

// Loads the file named with leading and trailing spaces removed, through the picture loader.
// Fails with "imaging-stopped" while no start is outstanding, "picture-too-large" (with its size
// and the limit) for a picture past the loader's limit, and "invalid-picture" for anything else
// the loader refuses (undecodable, cut off, missing, not a regular file), naming the file.
Result<ImagingPicture> LoadImagingPicture(const QString& fileName);

// A drawing surface on a window picture: on its kept image, where what is drawn stays, or on a
// painter already open on it (a window picture drawn where it shows, as it shows). Pictures with
// transparency are drawn over what the picture already holds; anything outside it, or outside
// the painter's clip, is clipped. The image or painter must outlive the surface.
class DrawingSurface {
public:
    explicit DrawingSurface(QImage& kept) : kept_(&kept) {}
    explicit DrawingSurface(QPainter& painter) : painter_(&painter) {}

    // The whole picture fills the rectangle.
    void DrawWhole(const ImagingPicture& picture, float x, float y, float width, float height);
    // The source rectangle, in picture pixels, fills the destination rectangle, in surface
    // pixels. The parts of the source outside the picture draw nothing, so the surface keeps
    // what it holds there; a source without area draws nothing.
    void DrawPart(const ImagingPicture& picture, const QRect& destination, const QRect& source);

private:
    template <typename Draw>
    void Paint(Draw draw);

    QImage* kept_ = nullptr;
    QPainter* painter_ = nullptr;
};

}  // namespace kao::cutter
