#pragma once
// Generated portraits for the demo installation: each shows its CG number and its label, in a
// colour of its own, so that a page of them tells where every portrait came from.

#include <QImage>
#include <QString>

#include "common/portrait.h"

namespace kao::tool {

// The demo name of a CG (empty where the built-in list has no entry): "头像0042".
QString DemoLabel(int cg);

// The upright picture of one size (240 x 240, 96 x 120 or 60 x 60).
QImage DrawDemoPortrait(LibrarySet set, int cg, PortraitSize size);

}  // namespace kao::tool
