#pragma once
// Frames placed elsewhere (a batch row's) adjusted by hand in the cutting window: the window
// opens on the picture at those frames, and "确定" hands back the frames as they then stand
// instead of putting the previews into the editor's slots.

#include <QString>
#include <QWidget>

#include <functional>

#include "common/result.h"
#include "framing/frame_rule.h"

namespace kao::cutter {

// Opens the cutting window on the file at the frames; done receives the frames when the user
// confirms (never when the window is closed or cancelled, or asking goes away first). Fails as
// OpenCuttingWindow does.
Status AdjustFrames(QWidget* asking, const QString& path, const framing::Frames& frames,
                    std::function<void(const framing::Frames&)> done);

}  // namespace kao::cutter
