#pragma once
// The one framing rule: a face, or none, turned into the L, M and S frames of a picture, in the
// picture's pixels. L is head and shoulders, M the same person a little closer at 4:5, S the
// face; each frame lies inside the picture.

#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace kao::framing {

inline constexpr int kFrameCount = 3;  // L, M, S, in slot order

// The portrait each frame is cut to: 240 x 240, 96 x 120, 60 x 60.
QSize PortraitPixels(int frame);

// L's side is this many face heights (the rule keeps it between 2 and 5).
inline constexpr double kLSideInFaces = 3.0;
inline constexpr double kLMinSideInFaces = 2.0;
inline constexpr double kLMaxSideInFaces = 5.0;

// What the user reads where no face was found.
inline constexpr char16_t kNoFaceText[] = u"没有找到脸，请手动放置方框";

struct Frames {
    std::array<QRect, kFrameCount> frames;  // L, M, S
    std::optional<QRect> face;              // the face the frames were composed around
    bool operator==(const Frames&) const = default;
};

// The frames of a picture of this size around the face, or the rule frames where there is none
// (L centred in the upper part of the picture). An empty picture gives empty frames.
Frames ComposeFrames(QSize picture, const std::optional<QRect>& face);

// M and S as the rule composes them from an L frame (wherever the user put it), kept inside the
// picture.
QRect ProposeFromL(int frame, const QRect& l, QSize picture);

// The rectangle moved, and shrunk about its centre with its aspect where it is larger than the
// picture, so that it lies inside the picture.
QRect KeepInside(const QRect& frame, QSize picture);

// "X,Y,W,H", as kaotool prints a rectangle.
QString RectText(const QRect& r);

}  // namespace kao::framing
