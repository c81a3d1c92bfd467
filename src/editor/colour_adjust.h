#pragma once
// The colour window's maths: channel factors from scroll values or typed text, the per-channel
// tint and the grey conversion of a size's picture, and the three source pictures read back
// through the slot files. Every adjustment starts again from the source picture.

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

#include "common/result.h"
#include "editor/slot_pictures.h"

namespace kao::editor {

// The factor scroll bars: 0 .. 100, starting at 10, i.e. factors 0 .. 10 in steps of 0.1.
inline constexpr int kFactorScrollMinimum = 0;
inline constexpr int kFactorScrollMaximum = 100;
inline constexpr int kFactorScrollInitial = 10;
inline constexpr int kFactorScrollDivisor = kFactorScrollMaximum / 10;

enum Channel : int { kRed = 0, kGreen = 1, kBlue = 2 };
inline constexpr int kChannelCount = 3;

// The text a factor box shows for a scroll value: value / 10 as the shortest decimal with a point
// ("1", "1.5", "0.3", "0", "10").
QString FactorText(int scrollValue);

// The factor of a box's text: the longest decimal number at its start (leading spaces skipped,
// optional sign, digits, one point, optional exponent), 0 without one, in single precision.
// A number beyond single precision saturates at the largest finite float, so that a channel
// times it still clamps instead of giving infinity or NaN.
float ReadFactor(const QString& text);

struct ChannelFactors {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

// channel * factor as a single-precision product, clamped to 0 .. 255, rounded half to even.
uint8_t ScaleChannel(uint8_t channel, float factor);
// 0.299 R + 0.587 G + 0.114 B in double precision, rounded half to even.
uint8_t GreyLevel(uint8_t red, uint8_t green, uint8_t blue);

// The source picture tinted channel by channel, or grey (factors unused), as an RGB32 image of
// the same size.
QImage AdjustColours(const QImage& source, ChannelFactors factors, bool grey);

// One opening of the colour window: the three source pictures (upright) and what each size's
// display shows, which is the source until the size's first adjustment.
class ColourAdjuster {
public:
    explicit ColourAdjuster(std::array<QImage, kSlotCount> sources);

    // RGBChange_L, RGBChange_M, RGBChange_S: the display of that size becomes the adjusted source.
    void RGBChange(int size, ChannelFactors factors, bool grey);

    const QImage& source(int size) const { return sources_[size]; }
    const QImage& display(int size) const { return displays_[size]; }

private:
    std::array<QImage, kSlotCount> sources_;
    std::array<QImage, kSlotCount> displays_;
};

// The three source pictures of an opening: the save buffers written as slot files, read back
// (stored row k is the portrait's row k from the top, so the pictures come out upright), the S
// corner mask made white, and the slot files deleted again, also after a failure.
Result<std::array<QImage, kSlotCount>> LoadColourSources(const SlotPictures& pictures);

}  // namespace kao::editor
