#pragma once
// Starting another program without waiting for it.

#include "common/result.h"

#include <QString>
#include <QStringList>

namespace kao::platform {

// Starts the program detached, in its own folder. A missing program or a failed start is an
// error (tags "program-missing", "program-start-failed"), never a crash.
Status StartProgram(const QString& program, const QStringList& arguments = {});

// The settings tool beside the running executable.
QString SettingsToolPath();
// Starts the settings tool with this program's --home, so that both work on one Set.ini.
Status StartSettingsTool();

}  // namespace kao::platform
