/*
 * Writes the demo installation's settings file into its program folder, with manual mode on and
 * the game, added and edit-data paths taken as given; the status of that write is returned as it
 * is.
 */
#include "tool/demo_setup.h"

#include <QSaveFile>
#include <QStringEncoder>

#include "config/settings_file_name.h"
#include "config/settings_writer.h"

using namespace Qt::StringLiterals;

namespace kao::tool {

Status WriteDemoSettings(const QString& programFolder, const QString& gameFolder, const QString& addedFolder,
                         const QString& editDataPath)
{
    config::SettingsValues values;
    values.manual = true;
    values.editDataPath = editDataPath;
    values.gameFolder = gameFolder;
    values.addedFolder = addedFolder;
    return config::WriteSettingsFile(config::SettingsFilePath(programFolder), values);
}

}  // namespace kao::tool
