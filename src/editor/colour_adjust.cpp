#include "editor/colour_adjust.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "editor/slot_files.h"
#include "library/corner_mask.h"

namespace kao::editor {
namespace {

constexpr float kLargestFactor = std::numeric_limits<float>::max();
// Exponents beyond this are out of any floating range anyway; the cap keeps the sum from overflowing.
constexpr int kExponentCap = 100000;

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The leading number of a factor text, scanned by hand so that neither the locale nor a later
// letter can change it.
struct LeadingNumber {
    std::string text;         // sign, digits and point as scanned, without the exponent
    int exponent = 0;         // value of the exponent part, capped
    int leadingMagnitude = 0;  // decimal exponent of the first nonzero digit, exponent included
    bool nonzero = false;
};

bool ScanLeadingNumber(const QString& s, LeadingNumber& n)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-') n.text += '-';
        ++i;
    }
    int digits = 0, integerDigits = 0, zerosAfterPoint = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsDigit(c)) {
            ++digits;
            if (!n.nonzero && c != u'0') n.nonzero = true;
            if (!point && n.nonzero) ++integerDigits;
            if (point && !n.nonzero) ++zerosAfterPoint;
            n.text += static_cast<char>(c.unicode());
        } else if (c == u'.' && !point) {
            point = true;
            n.text += '.';
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    // An exponent counts only with at least one digit after the letter and its sign.
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) negative = s[j++] == u'-';
        if (j < s.size() && IsDigit(s[j])) {
            int e = 0;
            for (; j < s.size() && IsDigit(s[j]); ++j) e = std::min(kExponentCap, e * 10 + (s[j].unicode() - u'0'));
            n.exponent = negative ? -e : e;
        }
    }
    n.leadingMagnitude = (integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1)) + n.exponent;
    return true;
}

uint8_t RoundToByte(double v)
{
    // Default rounding mode: to nearest, halves to the even neighbour.
    return static_cast<uint8_t>(std::nearbyint(v));
}

}  // namespace

QString FactorText(int scrollValue)
{
    const double factor = static_cast<double>(scrollValue) / kFactorScrollDivisor;
    return QLocale::c().toString(factor, 'g', QLocale::FloatingPointShortest);
}

float ReadFactor(const QString& text)
{
    LeadingNumber n;
    if (!ScanLeadingNumber(text, n)) return 0.0f;
    const bool negative = !n.text.empty() && n.text.front() == '-';
    if (!n.nonzero) return 0.0f;
    const std::string number = n.text + 'e' + std::to_string(n.exponent);
    double value = 0.0;
    const std::errc ec = std::from_chars(number.data(), number.data() + number.size(), value).ec;
    if (ec == std::errc::result_out_of_range) {
        if (n.leadingMagnitude < 0) return 0.0f;
        return negative ? -kLargestFactor : kLargestFactor;
    }
    if (ec != std::errc()) return 0.0f;
    if (value > kLargestFactor) return kLargestFactor;
    if (value < -kLargestFactor) return -kLargestFactor;
    return static_cast<float>(value);
}

uint8_t ScaleChannel(uint8_t channel, float factor)
{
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
    const QImage in = source.convertToFormat(QImage::Format_RGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    for (int y = 0; y < in.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const auto r = static_cast<uint8_t>(qRed(src[x]));
            const auto g = static_cast<uint8_t>(qGreen(src[x]));
            const auto b = static_cast<uint8_t>(qBlue(src[x]));
            if (grey) {
                const uint8_t level = GreyLevel(r, g, b);
                dst[x] = qRgb(level, level, level);
            } else {
                dst[x] = qRgb(ScaleChannel(r, factors.red), ScaleChannel(g, factors.green), ScaleChannel(b, factors.blue));
            }
        }
    }
    return out;
}

ColourAdjuster::ColourAdjuster(std::array<QImage, kSlotCount> sources) : sources_(std::move(sources)), displays_(sources_) {}

void ColourAdjuster::RGBChange(int size, ChannelFactors factors, bool grey)
{
    displays_[size] = AdjustColours(sources_[size], factors, grey);
}

Result<std::array<QImage, kSlotCount>> LoadColourSources(const SlotPictures& pictures)
{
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
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (library::IsTotalZero(x, y) == 0) s.setPixel(x, y, qRgb(255, 255, 255));
    return sources;
}

}  // namespace kao::editor
