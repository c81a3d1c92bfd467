// Pictures that say their colours (an embedded profile, a PNG gamma) reach the program in sRGB,
// as a colour-managed viewer shows them; the reference conversion is lcms2's. Pictures that say
// nothing are taken as sRGB, byte for byte.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <lcms2.h>

#include <cmath>

#include "picture/picture_io.h"

namespace kao::picture {
namespace {

// Every value of each channel once, in a picture of 64 x 64.
QImage Ramp()
{
    // Pixel (1, 2), for example, gets red 6, green 11 and blue 17; the masks wrap the larger sums
    // back into 0 to 255.
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb((x * 4 + y) & 255, (y * 4 + x * 3) & 255, (x * 7 + y * 5) & 255));
    return image;
}

// Encodes into memory, so DecodePicture gets the same bytes a file would hold; a failed write is
// reported, but whatever bytes were written are still returned.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The reflected CRC-32 with polynomial 0xEDB88320 that PNG chunks carry; the well-known check
// value for "123456789" is 0xCBF43926.
uint32_t Crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// PNG stores lengths and values with the most significant byte first, so 4 becomes 00 00 00 04.
QByteArray BigEndian(uint32_t v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A PNG with a gAMA chunk (the file's gamma times 100000) right after its header, and no sRGB,
// iCCP or cHRM chunk.
QByteArray PngWithGamma(const QImage& image, uint32_t gamma)
{
    QByteArray png = Png(image);
    const QByteArray chunk = QByteArray("gAMA") + BigEndian(gamma);
    // IHDR is always the first chunk and has 13 data bytes, so offset 33 puts the new chunk before
    // any PLTE or IDAT, which is where gAMA must stand.
    constexpr int kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature, IHDR's length, type, data, CRC
    // The length counts only the 4 data bytes, and the CRC covers the type and data but not the
    // length.
    png.insert(kAfterHeader, BigEndian(4) + chunk + BigEndian(Crc32(chunk)));
    return png;
}

// The pixels converted by lcms2 from a profile to sRGB.
QImage LcmsToSrgb(const QImage& image, cmsHPROFILE from)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // TYPE_BGRA_8 matches Format_RGB32's byte order on a little-endian machine: blue, green, red,
    // then the unused byte.
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    // Reads the rows of image itself, so image must already be Format_RGB32, as Ramp gives it; out
    // only supplies rows of the right size to write into.
    for (int y = 0; y < out.height(); ++y) cmsDoTransform(t, image.constScanLine(y), out.scanLine(y), static_cast<cmsUInt32Number>(out.width()));
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    // Closes the profile passed in, so each call needs a fresh profile.
    cmsCloseProfile(from);
    return out;
}

// One curve serves all three channels and is freed here, so callers hand over a curve they no
// longer use.
cmsHPROFILE RgbProfile(cmsCIExyYTRIPLE primaries, cmsToneCurve* curve)
{
    cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

cmsToneCurve* SrgbCurve()
{
    // Type 4 is (aX+b)^2.4 from X = 0.04045 up and X/12.92 below it, which is sRGB's curve; X =
    // 0.5 gives about 0.214.
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

int LargestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// Mean squared error over the red, green and blue samples, in decibels; an MSE of 1 gives about
// 48.1 and the 45 threshold allows about 2.06.
double Psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += d * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    // Identical pictures would divide by zero, so they get 99.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(PictureColours, APngGammaWithoutSrgbIsConvertedAsAColourManagedViewerShowsIt)
{
    const QImage raw = Ramp();
    // 55000 is a file gamma of 0.55, so the reference decodes with a pure power of 1/0.55, about
    // 1.82, on the primaries and white point of sRGB.
    auto decoded = DecodePicture(PngWithGamma(raw, 55000), QStringLiteral("gamma.png"));
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QImage reference = LcmsToSrgb(raw, RgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 1 / 0.55)));
    EXPECT_LE(LargestDifference(*decoded, reference), 2);
    // The raw samples are far from it: the conversion is what brings them there.
    EXPECT_LT(Psnr(raw, reference), 30);
    EXPECT_GT(Psnr(*decoded, reference), 45);
}

struct ProfileCase {
    const char* name;
    QColorSpace::NamedColorSpace space;
    cmsCIExyYTRIPLE primaries;
    // When srgbCurve is set, gamma is not used.
    bool srgbCurve;
    double gamma;
};

class EmbeddedProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(EmbeddedProfile, IsConvertedToSrgbBeforeAnythingElse)
{
    const ProfileCase& c = GetParam();
    QImage tagged = Ramp();
    tagged.setColorSpace(QColorSpace(c.space));
    auto decoded = DecodePicture(Png(tagged), QStringLiteral("tagged.png"));
    ASSERT_TRUE(decoded) << decoded.error().message;
    // The reference starts from the untagged Ramp, because tagging only labels the pixels and does
    // not change them.
    const QImage reference = LcmsToSrgb(Ramp(), RgbProfile(c.primaries, c.srgbCurve ? SrgbCurve() : cmsBuildGamma(nullptr, c.gamma)));
    EXPECT_LE(LargestDifference(*decoded, reference), 2);
    EXPECT_GT(Psnr(*decoded, reference), 45);
}

// 2.19921875 is 563/256.
INSTANTIATE_TEST_SUITE_P(Profiles, EmbeddedProfile,
                         ::testing::Values(ProfileCase{"DisplayP3", QColorSpace::DisplayP3, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, true, 0},
                                           ProfileCase{"AdobeRgb", QColorSpace::AdobeRgb, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, false, 2.19921875}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureColours, PicturesThatSayNothingOrSrgbKeepEveryByte)
{
    const QImage raw = Ramp();
    QImage srgb = raw;
    srgb.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // No colour information, an sRGB tag, and a gAMA of 0.45455, close to 1/2.2: all three must
    // decode to the raw bytes unchanged.
    for (const QByteArray& png : {Png(raw), Png(srgb), PngWithGamma(raw, 45455)}) {
        auto decoded = DecodePicture(png, QStringLiteral("plain.png"));
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(LargestDifference(*decoded, raw), 0);
    }
}

}  // namespace
}  // namespace kao::picture
