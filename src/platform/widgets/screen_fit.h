#pragma once
// Windows that fit the screen they open on: the described size where there is room, else the
// room there is; a window placed beside another kept inside the screen.

#include <QRect>
#include <QSize>

class QWidget;

namespace kao::platform {

// The room a window's client area has on the screen it is on (or the primary screen): the
// screen's available area less an allowance for the window's frame, which is not known before
// the window is first shown.
QSize ClientRoom(const QWidget& window);

// `wanted` shrunk to the room, never below the window's minimum size.
QSize FittedSize(const QWidget& window, QSize wanted);

// Where a window of size `frame` goes beside `anchor` (both in frame coordinates): left of it,
// tops level; right of it where the left side has no room; inside the screen where neither has.
QPoint PlaceBeside(const QRect& anchor, QSize frame, const QRect& screen);

// Where a window of size `frame` that follows the pointer goes: just below and right of it
// (`offset`) where the screen has room, else on the other side of the pointer, and inside the
// screen where neither side has room.
QPoint PlaceAtPointer(QPoint pointer, QSize frame, const QRect& screen, QPoint offset = {2, 2});

// A page of the described size inside a resizable window, which holds the window's controls at
// their described places: the window opens at that size (or fitted to the screen), cannot be
// made smaller, and keeps the page centred when it is made larger.
QWidget* MakeDescribedPage(QWidget* window, QSize described);

}  // namespace kao::platform
