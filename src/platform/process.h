#pragma once
// Starting another program without waiting for it.

#include "common/result.h"

#include <QString>
#include <QStringList>

namespace kao::platform {

// Starts the program detached, in its own folder. A missing program or a failed start is an
// error (tags "program-missing", "program-start-failed"), never a crash.
Status StartProgram(const QString& program, const QStringList& arguments = {});

// The settings tool beside an executable: "kaoedit-settings" as the package installs it, else
// "Set" as the build tree and a portable folder hold it. When neither is there, the name the
// layout would hold, for the message.
QString SettingsToolPath(const QString& executableFolder);
// Starts the settings tool beside the running executable with this program's --home, so that both work on one Set.ini.
Status StartSettingsTool();

}  // namespace kao::platform
