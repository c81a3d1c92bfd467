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
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath()))
        return MakeError("program-start-failed", "无法启动程序：" + program.toStdString());
    return Ok();
}

QString SettingsToolPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Set.exe");
#else
    const QString name = QStringLiteral("Set");
#endif
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

Status StartSettingsTool()
{
    return StartProgram(SettingsToolPath(), {QStringLiteral("--home"), ProgramFolder()});
}

}  // namespace kao::platform
