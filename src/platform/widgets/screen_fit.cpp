/*
 * Fits windows to the screen and places small frames beside an anchor or at the pointer.
 * ClientRoom estimates the client area the screen leaves. FittedSize clamps a wanted size to that
 * area without going below the window's minimum. MakeDescribedPage puts a fixed-size page into a
 * window that keeps it centred on every resize.
 */
#include "platform/widgets/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace kao::platform {

QSize ClientRoom(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QSize available = screen->availableGeometry().size();
    // A shown window knows its frame; before that, a title bar and two borders are a fair guess.
    const QSize frame = window.isVisible() ? window.frameGeometry().size() - window.size() : QSize(0, 0);
    // A null frame, from a hidden window or one shown without decorations, falls through to the
    // style's guess.
    if (!frame.isNull()) return available - frame;
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    return available - QSize(2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 2 * border);
}

QSize FittedSize(const QWidget& window, QSize wanted)
{
    // The minimum wins over screen room: a wanted 1024x768 in 800x600 room becomes 800x600, then
    // grows back to 1024x768 when that is the minimum.
    return wanted.boundedTo(ClientRoom(window)).expandedTo(window.minimumSize());
}

namespace {

class DescribedPage : public QWidget {
public:
    DescribedPage(QWidget* window, QSize described) : QWidget(window)
    {
        setFixedSize(described);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
        // Returning false lets the resize reach the window as well.
        return false;
    }
};

}  // namespace

QWidget* MakeDescribedPage(QWidget* window, QSize described)
{
    auto* page = new DescribedPage(window, described);
    window->setMinimumSize(described);
    window->resize(FittedSize(*window, described));
    return page;
}

QPoint PlaceBeside(const QRect& anchor, QSize frame, const QRect& screen)
{
    int left = anchor.left() - frame.width();
    // Left of the anchor first, else just right of it, else at the screen's left edge. Example:
    // anchor left 100, frame width 300, screen from 0 gives -200, so the frame goes to
    // anchor.right()+1.
    if (left < screen.left()) left = anchor.right() + 1;
    if (left + frame.width() - 1 > screen.right()) left = screen.left();
    const int top = std::clamp(anchor.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1));
    return {left, top};
}

QPoint PlaceAtPointer(QPoint pointer, QSize frame, const QRect& screen, QPoint offset)
{
    const auto along = [](int at, int step, int length, int first, int last) {
        int start = at + step;
        if (start + length - 1 > last) start = at - step - length + 1;
        return std::clamp(start, first, std::max(first, last - length + 1));
    };
    return {along(pointer.x(), offset.x(), frame.width(), screen.left(), screen.right()),
            along(pointer.y(), offset.y(), frame.height(), screen.top(), screen.bottom())};
}

}  // namespace kao::platform
