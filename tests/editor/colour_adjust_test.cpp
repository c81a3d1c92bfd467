// The colour window's maths: factor texts, factor reading, channel tint and grey, adjustments that
// always start from the source, and the sources read back through the slot files.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "editor/colour_adjust.h"
#include "editor/slot_files.h"
#include "library/corner_mask.h"
#include "platform/program_folder.h"
#include "slot_pattern.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using testing::SlotPattern;

// Tests the colour window's arithmetic from the bottom up. FactorText turns a scroll value into a
// factor's text, and ReadFactor reads a factor back as the leading number in single precision.
// ScaleChannel and GreyLevel give one channel or a grey level with ties rounded to even, and
// AdjustColours applies them to a whole picture. ColourAdjuster keeps the sources, so each
// adjustment starts from them. The ColourSources fixture points the program folder at a temporary
// one, and LoadColourSources reads the slot pictures back through slot files, whiting out masked
// corners and leaving no slot file behind.
TEST(FactorText, ScrollValueOverTenAsShortestDecimal)
{
    const struct {
        int value;
        const char16_t* text;
    } cases[] = {
        {10, u"1"}, {15, u"1.5"}, {3, u"0.3"}, {0, u"0"}, {100, u"10"}, {1, u"0.1"}, {99, u"9.9"}, {70, u"7"},
    };
    // The scroll value divided by ten is written with no trailing zeros or point, so 15 gives
    // "1.5" and 70 gives "7".
    for (const auto& c : cases) EXPECT_EQ(FactorText(c.value), QString::fromUtf16(c.text)) << "value " << c.value;
}

TEST(ReadFactor, LeadingNumberInSinglePrecision)
{
    const struct {
        const char* name;
        QString text;
        float factor;
    } cases[] = {
        {"plain", u"2"_s, 2.0f},
        {"scroll text", u"1.5"_s, 1.5f},
        {"letters after the number", u"1.5abc"_s, 1.5f},
        {"starts with a letter", u"x2"_s, 0.0f},
        {"empty", u""_s, 0.0f},
        {"leading spaces", u"  0.5"_s, 0.5f},
        {"space inside ends the number", u"1 5"_s, 1.0f},
        {"sign", u"-1.5"_s, -1.5f},
        {"plus and no integer part", u"+.5"_s, 0.5f},
        {"point alone", u"."_s, 0.0f},
        {"sign alone", u"-"_s, 0.0f},
        {"second point ends the number", u"1.2.3"_s, 1.2f},
        {"trailing point", u"3."_s, 3.0f},
        {"exponent", u"2.5e1"_s, 25.0f},
        {"negative exponent", u"25E-1"_s, 2.5f},
        {"letter e without digits", u"1.5e"_s, 1.5f},
        {"letter e and sign without digits", u"1.5e+x"_s, 1.5f},
        {"comma is not a point", u"1,5"_s, 1.0f},
        {"rounded to single precision", u"0.3"_s, 0.3f},
        {"beyond single precision saturates", u"1e39"_s, FLT_MAX},
        {"beyond double precision saturates", u"1e400"_s, FLT_MAX},
        {"negative beyond saturates", u"-1e400"_s, -FLT_MAX},
        {"long digit run beyond double", u"1"_s + QString(400, u'0'), FLT_MAX},
        {"too small is zero", u"1e-400"_s, 0.0f},
        {"long zero run below double is zero", u"0."_s + QString(400, u'0') + u"1"_s, 0.0f},
        {"huge exponent of zero is zero", u"0e99999999999"_s, 0.0f},
    };
    // The comparison is exact, so "0.3" must give exactly 0.3f, and overflows must clamp to plus
    // or minus FLT_MAX rather than become infinity.
    for (const auto& c : cases) {
        const float f = ReadFactor(c.text);
        EXPECT_EQ(f, c.factor) << c.name;
    }
}

TEST(ScaleChannel, ProductClampedAndRoundedHalfToEven)
{
    const struct {
        const char* name;
        int channel;
        float factor;
        int result;
    } cases[] = {
        {"200 x 1.5 is over 255", 200, 1.5f, 255},
        {"100 x 0.5", 100, 0.5f, 50},
        {"5 x 0.5: 2.5 goes to 2", 5, 0.5f, 2},
        {"7 x 0.5: 3.5 goes to 4", 7, 0.5f, 4},
        {"factor 0", 180, 0.0f, 0},
        {"factor 1 keeps 255", 255, 1.0f, 255},
        {"factor 10 from the scroll bar", 20, 10.0f, 200},
        // The product is taken in single precision: 0.05f x 50 is 2.5 exactly there, 2.50000004 in double.
        {"single-precision product 50 x 0.05", 50, 0.05f, 2},
        {"single-precision product 150 x 0.01", 150, 0.01f, 2},
        {"negative factor gives 0", 100, -1.5f, 0},
        {"largest factor on 0 stays 0", 0, FLT_MAX, 0},
        {"largest factor clamps", 1, FLT_MAX, 255},
        {"most negative factor", 1, -FLT_MAX, 0},
    };
    // The product 5 x 0.5 = 2.5 rounds to 2 and 3.5 rounds to 4, ties going to even; 0 times
    // FLT_MAX stays 0, while 1 times FLT_MAX clamps to 255.
    for (const auto& c : cases)
        EXPECT_EQ(ScaleChannel(static_cast<uint8_t>(c.channel), c.factor), c.result) << c.name;
}

TEST(GreyLevel, WeightedSumRoundedHalfToEven)
{
    const struct {
        const char* name;
        int r, g, b;
        int grey;
    } cases[] = {
        {"white", 255, 255, 255, 255},
        {"red: 76.245", 255, 0, 0, 76},
        {"blue: 29.07", 0, 0, 255, 29},
        {"green: 149.685", 0, 255, 0, 150},
        {"black", 0, 0, 0, 0},
        {"mixed: 140.75", 100, 150, 200, 141},
    };
    // The expected values fit weights of 0.299, 0.587 and 0.114. Pure red gives 76.245, so 76;
    // pure green gives 149.685, so 150; (100, 150, 200) gives 29.9 + 88.05 + 22.8 = 140.75, so
    // 141.
    for (const auto& c : cases)
        EXPECT_EQ(GreyLevel(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)), c.grey)
            << c.name;
}

TEST(AdjustColours, EachChannelItsOwnFactorOrGreyWithoutFactors)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(200, 100, 7));
    source.setPixel(1, 0, qRgb(255, 0, 0));

    // The pixel (200, 100, 7) with factors 1.5, 0.5 and 0.5 gives 300 clamped to 255, then 50,
    // then 3.5 rounded to even, 4.
    const QImage tinted = AdjustColours(source, {1.5f, 0.5f, 0.5f}, false);
    EXPECT_EQ(tinted.size(), source.size());
    EXPECT_EQ(tinted.pixel(0, 0), qRgb(255, 50, 4));
    EXPECT_EQ(tinted.pixel(1, 0), qRgb(255, 0, 0));

    // The factors here are all zero, yet pure red becomes grey 76 rather than black, so grey takes
    // the place of the tint.
    const QImage grey = AdjustColours(source, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(grey.pixel(1, 0), qRgb(76, 76, 76));
    const int g = GreyLevel(200, 100, 7);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(g, g, g));
}

// Every channel value under every factor the scroll bars give (as the window reads them back from
// the boxes) and a few typed ones, each channel with a factor of its own: the picture tinted
// whole equals each channel scaled alone.
TEST(AdjustColours, TintEqualsEachChannelScaledOnEveryValue)
{
    QImage source(256, 1, QImage::Format_RGB32);
    // Red runs through 0 to 255 and green is 255 minus red; since 7 is odd, (v * 7) & 255 also
    // hits every value once, so each channel sees every value.
    for (int v = 0; v < 256; ++v) source.setPixel(v, 0, qRgb(v, 255 - v, (v * 7) & 255));
    std::vector<float> factors;
    // Every scroll value from minimum to maximum is passed through FactorText and then ReadFactor,
    // the same way the window reads it back.
    for (int value = kFactorScrollMinimum; value <= kFactorScrollMaximum; ++value) factors.push_back(ReadFactor(FactorText(value)));
    for (float typed : {0.05f, 0.333f, 2.55f, 12.75f, -1.5f, FLT_MAX, -FLT_MAX}) factors.push_back(typed);
    const std::size_t n = factors.size();
    for (std::size_t f = 0; f < n; ++f) {
        // Red takes the f-th factor, green the one 37 places further round the list, and blue one
        // from the other end, so a mix-up between channels would show.
        const ChannelFactors c{factors[f], factors[(f + 37) % n], factors[n - 1 - f]};
        const QImage tinted = AdjustColours(source, c, false);
        for (int x = 0; x < 256; ++x) {
            const QRgb in = source.pixel(x, 0), out = tinted.pixel(x, 0);
            // ASSERT stops at the first mismatch, so one wrong factor does not bring hundreds of
            // failures.
            ASSERT_EQ(qRed(out), ScaleChannel(static_cast<uint8_t>(qRed(in)), c.red)) << "red " << qRed(in) << " x " << c.red;
            ASSERT_EQ(qGreen(out), ScaleChannel(static_cast<uint8_t>(qGreen(in)), c.green)) << "green " << qGreen(in) << " x " << c.green;
            ASSERT_EQ(qBlue(out), ScaleChannel(static_cast<uint8_t>(qBlue(in)), c.blue)) << "blue " << qBlue(in) << " x " << c.blue;
        }
    }
}

TEST(ColourAdjuster, EveryAdjustmentStartsFromTheSource)
{
    // One pattern per slot; the display of each slot must equal its source until that slot is
    // adjusted.
    ColourAdjuster adjuster({SlotPattern(0), SlotPattern(1), SlotPattern(2)});
    for (int s = 0; s < kSlotCount; ++s) EXPECT_EQ(adjuster.display(s), SlotPattern(s)) << "before any adjustment, size " << s;

    // Halving and then doubling would lose the low bit of odd values if the second step worked on
    // the first's result; the check below expects the source tinted once.
    adjuster.RGBChange(1, {0.5f, 0.5f, 0.5f}, false);
    adjuster.RGBChange(1, {2.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(adjuster.display(1), AdjustColours(SlotPattern(1), {2.0f, 1.0f, 1.0f}, false)) << "not halved first";
    // Grey replaces the last tint and is again taken from the source.
    adjuster.RGBChange(1, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(adjuster.display(1), AdjustColours(SlotPattern(1), {}, true));

    // No adjustment overwrites the kept source.
    EXPECT_EQ(adjuster.source(1), SlotPattern(1));
    EXPECT_EQ(adjuster.display(0), SlotPattern(0)) << "other sizes untouched";
    EXPECT_EQ(adjuster.display(2), SlotPattern(2));
}

class ColourSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder must exist before it becomes the program folder where the slot
        // files are written.
        ASSERT_TRUE(folder_.isValid());
        platform::SetProgramFolder(folder_.path());
        // Each slot gets its own pattern, which LoadColourSources must read back.
        for (int s = 0; s < kSlotCount; ++s) slots_.SetSlotPicture(s, SlotPattern(s));
    }
    QTemporaryDir folder_;
    SlotPictures slots_;
};

TEST_F(ColourSources, UprightWithWhiteSCornersAndNoSlotFilesLeft)
{
    // A slot file left from an earlier save is replaced and then removed.
    QFile old(SlotFilePath(2));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The bytes are text, not a picture, so a load that read this file instead of writing its own
    // would not match the pattern.
    old.write("old");
    old.close();

    auto sources = LoadColourSources(slots_);
    ASSERT_TRUE(sources) << sources.error().tag;
    EXPECT_EQ((*sources)[0], SlotPattern(0));
    EXPECT_EQ((*sources)[1], SlotPattern(1));

    const QImage& s = (*sources)[2];
    const QImage expected = SlotPattern(2);
    ASSERT_EQ(s.size(), expected.size());
    int white = 0;
    // Only the top-left 60 by 60 pixels of slot 2 are checked: where IsTotalZero gives 0 the pixel
    // must be white, and everywhere else it keeps the pattern.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool masked = library::IsTotalZero(x, y) == 0;
            white += masked;
            EXPECT_EQ(s.pixel(x, y), masked ? qRgb(255, 255, 255) : expected.pixel(x, y)) << x << ", " << y;
        }
    // The mask covers exactly 40 pixels in that square.
    EXPECT_EQ(white, 40);

    // Every slot file, including the old one for slot 2, must be gone after the load.
    for (int i = 0; i < kSlotCount; ++i) EXPECT_FALSE(QFile::exists(SlotFilePath(i))) << i;
}

TEST_F(ColourSources, UnwritableFolderIsReportedAndLeavesNoFiles)
{
    // The program folder is pointed at a folder that does not exist, so writing the first slot
    // file fails.
    platform::SetProgramFolder(folder_.path() + u"/missing"_s);
    auto sources = LoadColourSources(slots_);
    ASSERT_FALSE(sources);
    EXPECT_EQ(sources.error().tag, "file-unwritable");
    // No file is left in the real temporary folder either.
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace kao::editor
