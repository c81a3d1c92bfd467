/*
 * Adapts Windows-style paths to a file system where letter case matters. Backslashes become "/",
 * and a path that does not exist is rebuilt one component at a time from folder listings, with
 * letter case ignored.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace kao::platform {

QString NativeSeparators(QString path)
{
    return path.replace(u'\\', u'/');
}

QString ResolveCaseInsensitive(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path)) return path;

    const bool absolute = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/') && path.size() > 1;
    QString current = absolute ? QStringLiteral("/") : QString();
    const auto join = [](const QString& folder, const QString& name) {
        if (folder.isEmpty()) return name;
        return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
    };

    // Each component extends current; "." and ".." are kept as written, and an existing exact name
    // is preferred to a listing, so "Data/set.INI" under a folder data holding Set.ini becomes
    // "data/Set.ini".
    for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) {
        const QString exact = join(current, component);
        if (component == u"." || component == u".." || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QDir folder(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList names =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name);
        const auto match = std::find_if(names.begin(), names.end(), [&](const QString& name) {
            return name.compare(component, Qt::CaseInsensitive) == 0;
        });
        if (match == names.end()) return path;
        current = join(current, *match);
    }
    return trailing ? current + u'/' : current;
}

}  // namespace kao::platform
