/*
 * Finds the settings file in a folder: the exact name if it is a file, else the first name in
 * sorted order that matches it in any letter case, else the exact path so it can be created.
 */
#include "config/settings_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace kao::config {

QString SettingsFilePath(const QString& folder)
{
    const QString name = QString::fromUtf16(kSettingsFileName);
    const QString exact = folder + u'/' + name;
    if (QFileInfo(exact).isFile()) return exact;
    // Hidden and system files are listed too, so a matching file with those attributes is still
    // found; sorting by name makes the choice the same on every call.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0) return folder + u'/' + file;
    return exact;
}

}  // namespace kao::config
