#include "platform/program_folder.h"

#include "platform/file_owner.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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

bool IsInstalledLayout(const QString& executableFolder)
{
    if (executableFolder.isEmpty()) return false;
    const QFileInfo info(executableFolder);
    const QString folder = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    if (QFileInfo(folder + u'/' + QStringLiteral(KAO_INSTALLED_DATA_REL) + QStringLiteral("/GB.DAT")).isFile())
        return true;
    // The system's program folders, which belong to its packages. A clone elsewhere under /usr
    // (/usr/src) builds a tree of its own.
    static const QRegularExpression systemFolder(
        QStringLiteral("^/(usr/(local/)?)?(bin|sbin|games|lib[^/]*|libexec)(/|$)"));
    return systemFolder.match(folder).hasMatch();
}

QString UserProgramFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kaoedit");
}

namespace {

// What a user's run of an earlier version kept beside an installed executable, when that was the
// program folder: the settings, the names list, the remembered place.
constexpr const char16_t* kEarlierUserFiles[] = {u"Set.ini", u"names.txt", u"kaoedit-browser-pk.ini",
                                                 u"kaoedit-browser-base.ini"};

// Copies those of them that are the running user's own into the per-user folder, unless it has
// its own already: that user's choices still count, and the files stay where they are.
void TakeEarlierFiles(const QString& executableFolder, const QString& userFolder)
{
    for (const char16_t* name : kEarlierUserFiles) {
        const QString from = ResolveCaseInsensitive(executableFolder + u'/' + QString::fromUtf16(name));
        const QFileInfo earlier(from);
        if (!earlier.isFile() || !IsRunningUsersFile(earlier)) continue;
        const QString to = userFolder + u'/' + earlier.fileName();
        if (QFileInfo::exists(ResolveCaseInsensitive(userFolder + u'/' + QString::fromUtf16(name)))) continue;
        QFile::copy(from, to);
    }
}

// The program folder's path alone, and whether it is the per-user one; nothing is made.
QString ProgramFolderPath(const QString& home, const QString& executableFolder, bool* perUser = nullptr)
{
    if (perUser) *perUser = false;
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    // Without an application object no executable is known: the per-user folder, as installed.
    if (!executableFolder.isEmpty() && !IsInstalledLayout(executableFolder))
        return QDir::cleanPath(QFileInfo(executableFolder).absoluteFilePath());
    if (perUser) *perUser = true;
    return UserProgramFolder();
}

}  // namespace

QString ResolveProgramFolder(const QString& home, const QString& executableFolder)
{
    bool perUser = false;
    const QString folder = ProgramFolderPath(home, executableFolder, &perUser);
    if (!perUser) return folder;
    QDir().mkpath(folder);
    if (!executableFolder.isEmpty()) TakeEarlierFiles(executableFolder, folder);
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
    // Looking for data makes no folder: a command that only reads (gb2big5, the demo's tables)
    // leaves the per-user folder alone.
    QStringList folders{g_programFolder.isEmpty() ? ProgramFolderPath({}, ExecutableFolder()) : g_programFolder};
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
