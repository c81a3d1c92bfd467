/*
 * Tests for files through LocalPath, and creates the CGBACK backup folder inside the program
 * folder, with any missing parent folders, when it is absent.
 */
#include "platform/file_system.h"

#include "platform/paths.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>

namespace kao::platform {

bool IsFilePresent(const QString& path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(LocalPath(path)).isFile();
}

QString BackupFolder()
{
    return ProgramFile(QStringLiteral("CGBACK/"));
}

void makeDir()
{
    const QString folder = BackupFolder();
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
}

}  // namespace kao::platform
