#pragma once
// The script switch on a window: every text of the caption table that belongs to the window is
// put on the control of that described name.

#include <QStringList>
#include <QWidget>

#include "game/edition.h"
#include "text/caption_table.h"
#include "text/script.h"

namespace kao::platform {

// Returns the controls of the table that the window lacks: none in a window built by the table's
// names.
QStringList ApplyCaptions(QWidget& window, text::CaptionWindow which, Edition edition, text::Script script);

}  // namespace kao::platform
