/*
 * Keeps the editor page centred in its window and grows the slots and following controls as the
 * window grows. The constructor fixes the described size and watches the window. setSlots and
 * follow take each control's current place as its described one, so controls must be placed before
 * they are handed over. Each layOut derives one growth from the window's spare room and applies it
 * to the slots, the followers and the page itself.
 */
#include "editor/editor_page.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

#include "editor/slot_view.h"
#include "platform/widgets/screen_fit.h"

namespace kao::editor {
namespace {

// The page's growth for a growth g of the slots: as wide as the slots' row grew, as high as L.
constexpr int kWidthPerGrowth = 428;
constexpr int kHeightPerGrowth = 240;

// Adds per·g, rounded: a described width of 631 with per 428 and g 0.5 gives 631 + 214 = 845.
int Grown(int described, int per, qreal g) { return described + static_cast<int>(std::lround(per * g)); }

}  // namespace

EditorPage::EditorPage(QWidget* window, QSize described) : QWidget(window), described_(described)
{
    setFixedSize(described);
    window->setMinimumSize(described);
    window->resize(platform::FittedSize(*window, described));
    window->installEventFilter(this);
}

void EditorPage::setSlots(const std::array<SlotView*, kSlotCount>& views)
{
    slots_ = views;
    for (int i = 0; i < kSlotCount; ++i) slotPlaces_[i] = views[i]->pos();
    layOut();
}

void EditorPage::follow(QWidget* control, Growth growth)
{
    followers_.push_back({control, control->geometry(), growth});
    layOut();
}

bool EditorPage::eventFilter(QObject* watched, QEvent* event)
{
    // A screen change can bring another device pixel ratio, which the scale depends on, so it lays
    // out again as a resize does.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
        layOut();
    // Returning false lets the window handle its own resize as usual.
    return false;
}

void EditorPage::layOut()
{
    const QWidget* window = parentWidget();
    // The growth is the smaller of the two spare fractions and never below 0. A 845 x 400 window
    // over 631 x 340 gives min(214/428, 60/240) = 0.25, so fit is 1.25.
    const qreal fit = 1 + std::max(qreal(0), std::min(qreal(window->width() - described_.width()) / kWidthPerGrowth,
                                                       qreal(window->height() - described_.height()) / kHeightPerGrowth));
    scale_ = picture::ChooseDisplayScale(fit, window->devicePixelRatioF());
    // g follows the scale ChooseDisplayScale picked, not fit itself, so every control moves with
    // the slots as they are drawn.
    const qreal g = scale_.scale - 1;
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots_[i]) continue;
        slots_[i]->setDisplayScale(scale_);
        // Each slot's left edge keeps its described distance from L's, grown with the slots.
        const QPoint at = slotPlaces_[i];
        // With L at x 8, M at 264 and scale 1.25, M goes to 8 + 256·1.25 = 328; y stays.
        slots_[i]->move(slotPlaces_[0].x() + static_cast<int>(std::lround((at.x() - slotPlaces_[0].x()) * scale_.scale)), at.y());
    }
    for (const Follower& f : followers_)
        f.control->setGeometry(Grown(f.described.x(), f.growth.dx, g), Grown(f.described.y(), f.growth.dy, g),
                               Grown(f.described.width(), f.growth.dw, g), f.described.height());
    setFixedSize(Grown(described_.width(), kWidthPerGrowth, g), Grown(described_.height(), kHeightPerGrowth, g));
    // Integer halves centre the page; a page larger than the window gets negative offsets.
    move((window->width() - width()) / 2, (window->height() - height()) / 2);
}

}  // namespace kao::editor
