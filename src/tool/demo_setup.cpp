#include "tool/demo_setup.h"

#include <QSaveFile>
#include <QStringEncoder>

#include "app/settings_file_name.h"
#include "app/settings_writer.h"

using namespace Qt::StringLiterals;

namespace kao::tool {

Status WriteDemoSettings(const QString& programFolder, const QString& gameFolder, const QString& addedFolder,
                         const QString& editDataPath)
{
    app::SettingsValues values;
    values.manual = true;
    values.editDataPath = editDataPath;
    values.gameFolder = gameFolder;
    values.addedFolder = addedFolder;
    return app::WriteSettingsFile(app::SettingsFilePath(programFolder), values);
}

}  // namespace kao::tool
