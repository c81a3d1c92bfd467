#pragma once
// The options every program accepts: --home DIR (the program folder) and --screenshot FILE
// (render the main window once, save it, exit). Anything else is left for the program.

#include "common/result.h"

#include <QString>
#include <QStringList>

namespace kao::platform {

struct CommonOptions {
    QString home;        // empty: not given
    QString screenshot;  // empty: not given
    QStringList rest;    // the other arguments, in their order
};

// args without the program name. "--home DIR" and "--home=DIR" are both taken; an option
// without its value is a usage error (tag "option-without-value").
Result<CommonOptions> ParseCommonOptions(const QStringList& args);

}  // namespace kao::platform

namespace kao::platform {

// Before the application object exists: with --screenshot, draw offscreen unless a platform was
// chosen, so that the window can be rendered on a machine without a display.
void PrepareScreenshotPlatform(int argc, char** argv);

}  // namespace kao::platform
