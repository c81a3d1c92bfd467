/*
 * Starts programs detached and finds the settings tool, choosing between its installed name and
 * its build-tree name by which file exists beside the executable.
 */
#include "platform/process.h"

#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace kao::platform {

Status StartProgram(const QString& program, const QStringList& arguments)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return MakeError("program-missing", "找不到程序：" + program.toStdString());
    // The working folder is the program's own, taken from its absolute path.
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath()))
        return MakeError("program-start-failed", "无法启动程序：" + program.toStdString());
    return Ok();
}

QString SettingsToolPath(const QString& executableFolder)
{
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    const QString installed = executableFolder + QStringLiteral("/kaoedit-settings") + suffix;
    const QString beside = executableFolder + QStringLiteral("/Set") + suffix;
    if (QFileInfo(installed).isFile()) return installed;
    if (QFileInfo(beside).isFile()) return beside;
    // With neither file present, IsInstalledLayout picks which name to report, so a
    // missing-program error names the file the layout would hold.
    return IsInstalledLayout(executableFolder) ? installed : beside;
}

Status StartSettingsTool()
{
    return StartProgram(SettingsToolPath(QCoreApplication::applicationDirPath()), {QStringLiteral("--home"), ProgramFolder()});
}

}  // namespace kao::platform
