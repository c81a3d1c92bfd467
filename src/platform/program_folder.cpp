#include "platform/program_folder.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KAO_SOURCE_DATA_DIR
#define KAO_SOURCE_DATA_DIR ""
#endif
#ifndef KAO_INSTALLED_DATA_REL
#define KAO_INSTALLED_DATA_REL "../share/kaoedit"
#endif

namespace kao::platform {
namespace {

QString g_programFolder;

QString ExecutableFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

}  // namespace

QString ResolveProgramFolder(const QString& home, const QString& executableFolder)
{
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    const QFileInfo exe(executableFolder);
    if (!executableFolder.isEmpty() && exe.isDir() && exe.isWritable())
        return QDir::cleanPath(exe.absoluteFilePath());
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kaoedit");
    QDir().mkpath(folder);
    return folder;
}

void InitProgramFolder(const CommonOptions& options)
{
    SetProgramFolder(ResolveProgramFolder(options.home, ExecutableFolder()));
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = folder;
}

QString ProgramFolder()
{
    if (g_programFolder.isEmpty()) g_programFolder = ResolveProgramFolder({}, ExecutableFolder());
    return g_programFolder;
}

QString ProgramFile(const QString& name)
{
    return ProgramFolder() + u'/' + name;
}

QStringList DataFolders()
{
    QStringList folders{ProgramFolder()};
    const QString exe = ExecutableFolder();
    if (!exe.isEmpty())
        folders << QDir::cleanPath(exe + u'/' + QStringLiteral(KAO_INSTALLED_DATA_REL));
    const QString fromEnvironment = qEnvironmentVariable("KAO_DATA_DIR");
    const QString buildData = fromEnvironment.isEmpty() ? QStringLiteral(KAO_SOURCE_DATA_DIR) : fromEnvironment;
    if (!buildData.isEmpty()) folders << buildData;
    return folders;
}

QString FindDataFile(const QString& name)
{
    for (const QString& folder : DataFolders()) {
        const QString path = ResolveCaseInsensitive(folder + u'/' + name);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace kao::platform
