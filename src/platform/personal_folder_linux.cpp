/*
 * Finds the personal folder on the Linux side. It tries the Wine prefix's registry values first,
 * then the prefix's per-user Documents folder, then the XDG documents location, and returns the
 * first that gives a path.
 */
#include "platform/personal_folder.h"

#include "platform/registry.h"
#include "platform/wine_prefix.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace kao::platform {
namespace {

// Chops trailing slashes but keeps a lone "/", so the root is never cut down to an empty string.
QString WithoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

QString GetMyDocumentsPath()
{
    const QString prefix = WinePrefix();
    const QString explorer = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\");
    for (const QString& key : {QStringLiteral("Shell Folders"), QStringLiteral("User Shell Folders")}) {
        const QString personal = ReadRegString(Hive::CurrentUser, explorer + key, QStringLiteral("Personal"));
        // A value still holding %NAME% after expansion names no folder we could find.
        if (personal.isEmpty() || personal.contains(u'%')) continue;
        // A value that MapWindowsPath cannot map falls through to the next key, so an unmappable
        // Shell Folders value still lets User Shell Folders be tried.
        if (const auto mapped = MapWindowsPath(personal, prefix)) return WithoutTrailingSeparator(*mapped);
    }

    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty()) {
        const QString documents = prefix + QStringLiteral("/drive_c/users/") + user + QStringLiteral("/Documents");
        if (QFileInfo(documents).isDir()) return documents;
    }
    return WithoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

}  // namespace kao::platform
