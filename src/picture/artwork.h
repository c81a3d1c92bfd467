#pragma once
// The fixed pictures of the windows, drawn by the program itself: the splash of each edition,
// the backgrounds of the browser and of the preview, and the status lamps.

#include <QFont>
#include <QImage>
#include <QString>

#include "game/edition.h"

namespace kao::picture {

// A font of the family the layout names, falling back on the installed CJK font.
QFont ChineseFont(const QString& family, qreal pointSize, bool bold);

QImage SplashPicture(Edition edition);      // 542 x 234
QImage BrowserBackground();                 // 1000 x 760
QImage PreviewBackground();                 // 422 x 254
QImage LampPicture(bool green);             // 94 x 94, a filled circle

}  // namespace kao::picture
