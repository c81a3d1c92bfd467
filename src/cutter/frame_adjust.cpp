#include "cutter/frame_adjust.h"

#include <QObject>
#include <QPointer>

#include "cutter/cutting_window.h"
#include "editor/slot_target.h"

namespace kao::cutter {
namespace {

// Stands in for the editor's slots: what the window confirms is taken as frames. Owned by the
// window that asked, so that the cutting window closes should that window go first.
class FramesTarget : public QObject, public editor::SlotTarget {
public:
    FramesTarget(QObject* owner, framing::Frames frames, std::function<void(const framing::Frames&)> done)
        : QObject(owner), frames_(std::move(frames)), done_(std::move(done))
    {
    }

    const editor::SlotPictures& slotPictures() const override { return slots_; }
    void SetSlotPicture(int, const QImage&) override { Deliver(); }
    void SetSlotPictures(const std::array<std::optional<QImage>, editor::kSlotCount>&, editor::ChangeKind) override
    {
        Deliver();
    }

private:
    void Deliver()
    {
        CuttingWindow* window = OpenedCuttingWindow();
        if (!window || !window->model().framesProposed() || delivered_) return;
        delivered_ = true;
        framing::Frames frames = frames_;
        for (int k = 0; k < framing::kFrameCount; ++k) frames.frames[k] = window->model().pictureFrame(k);
        if (done_) done_(frames);
        deleteLater();
    }

    editor::SlotPictures slots_;
    framing::Frames frames_;
    std::function<void(const framing::Frames&)> done_;
    bool delivered_ = false;
};

}  // namespace

Status AdjustFrames(QWidget* asking, const QString& path, const framing::Frames& frames,
                    std::function<void(const framing::Frames&)> done)
{
    auto* target = new FramesTarget(asking, frames, std::move(done));
    Status s = OpenCuttingWindow(path, frames, *target);
    if (CuttingWindow* window = OpenedCuttingWindow()) {
        // One target per opening: it goes with the window, confirmed or not.
        QPointer<FramesTarget> kept(target);
        QObject::connect(window, &QObject::destroyed, target, [kept] {
            if (kept) kept->deleteLater();
        });
    } else {
        target->deleteLater();
    }
    return s;
}

}  // namespace kao::cutter
