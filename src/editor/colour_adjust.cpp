/*
 * Holds the colour window's arithmetic and picture handling. FactorText and ReadFactor turn scroll
 * values and typed text into channel factors. ScaleChannel and GreyLevel define one output byte,
 * and AdjustColours applies them to a whole picture through per-channel lookup tables.
 * ColourAdjuster keeps each size's source unchanged and replaces only its display, so every
 * adjustment starts again from the source. LoadColourSources produces those sources by writing and
 * reading back the slot files.
 */
#include "editor/colour_adjust.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/number_reader.h"
#include "editor/slot_files.h"
#include "library/corner_mask.h"

namespace kao::editor {
namespace {

// Saturating typed factors at this value lets channel times factor stay finite; any channel of 1
// or more then clamps to 255.
constexpr float kLargestFactor = std::numeric_limits<float>::max();

uint8_t RoundToByte(double v) { return static_cast<uint8_t>(RoundHalfEven(v)); }

}  // namespace

QString FactorText(int scrollValue)
{
    // Scroll value 15 gives 1.5 and the text "1.5"; value 10 gives 1.0, which the shortest form
    // writes as "1".
    const double factor = static_cast<double>(scrollValue) / kFactorScrollDivisor;
    return QLocale::c().toString(factor, 'g', QLocale::FloatingPointShortest);
}

float ReadFactor(const QString& text)
{
    // The colour boxes stop at a blank inside the number and know no "d" exponent.
    const LeadingNumber n = ReadLeadingNumber({QStringView(text).utf16(), static_cast<std::size_t>(text.size())}, {InnerBlanks::EndTheNumber, false});
    // A number too small for the reader's range counts as a factor of 0.
    if (n.range == LeadingNumber::Range::TooSmall) return 0.0f;
    if (n.value > kLargestFactor) return kLargestFactor;
    if (n.value < -kLargestFactor) return -kLargestFactor;
    return static_cast<float>(n.value);
}

uint8_t ScaleChannel(uint8_t channel, float factor)
{
    // Channel 200 with factor 1.5 gives 300 and clamps to 255; channel 5 with factor 0.5 gives
    // 2.5, which rounds half to even to 2.
    const float p = static_cast<float>(channel) * factor;  // single-precision product
    if (p > 255.0f) return 255;
    if (!(p >= 0.0f)) return 0;  // a negative typed factor (or NaN from a caller) gives black
    return RoundToByte(p);
}

uint8_t GreyLevel(uint8_t red, uint8_t green, uint8_t blue)
{
    return RoundToByte(0.299 * red + 0.587 * green + 0.114 * blue);  // at most 255: the weights sum to 1
}

QImage AdjustColours(const QImage& source, ChannelFactors factors, bool grey)
{
    // Converting to RGB32 makes each scan line an array of QRgb, so the loops below can read
    // pixels directly.
    const QImage in = source.convertToFormat(QImage::Format_RGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    // A channel's result depends on its own value alone: 256 roundings per channel instead of
    // one per pixel.
    std::array<uint8_t, 256> red{}, green{}, blue{};
    // The tables are filled only for tinting; in grey mode every pixel's level depends on all
    // three channels, so it is computed per pixel.
    if (!grey)
        for (int v = 0; v < 256; ++v) {
            const auto c = static_cast<uint8_t>(v);
            red[v] = ScaleChannel(c, factors.red), green[v] = ScaleChannel(c, factors.green), blue[v] = ScaleChannel(c, factors.blue);
        }
    for (int y = 0; y < in.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const int r = qRed(src[x]), g = qGreen(src[x]), b = qBlue(src[x]);
            if (grey) {
                const uint8_t level = GreyLevel(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                dst[x] = qRgb(level, level, level);
            } else {
                dst[x] = qRgb(red[r], green[g], blue[b]);
            }
        }
    }
    return out;
}

// Each display starts as a copy of its source, so display equals source until RGBChange is first
// called for that size.
ColourAdjuster::ColourAdjuster(std::array<QImage, kSlotCount> sources) : sources_(std::move(sources)), displays_(sources_) {}

void ColourAdjuster::RGBChange(int size, ChannelFactors factors, bool grey)
{
    displays_[size] = AdjustColours(sources_[size], factors, grey);
}

Result<std::array<QImage, kSlotCount>> LoadColourSources(const SlotPictures& pictures)
{
    // The destructor removes the slot files on every return path, including a failed write or
    // read.
    struct RemoveSlotFiles {
        ~RemoveSlotFiles()
        {
            for (int i = 0; i < kSlotCount; ++i) QFile::remove(SlotFilePath(i));
        }
    } removeAfterwards;

    if (Status written = WriteSlotFiles(pictures); !written) return written.error();
    std::array<QImage, kSlotCount> sources;
    for (int i = 0; i < kSlotCount; ++i) {
        Result<SlotGrid> grid = ReadSlotFile(SlotFilePath(i));
        if (!grid) return grid.error();
        sources[i] = ImageFromSlotGrid(*grid);
    }
    // The S corners are white in the library; show them so from the start.
    QImage& s = sources[2];
    // Pixels of the S picture where library::IsTotalZero returns 0 are set to white.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (library::IsTotalZero(x, y) == 0) s.setPixel(x, y, qRgb(255, 255, 255));
    return sources;
}

}  // namespace kao::editor
