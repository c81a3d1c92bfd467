#pragma once
// Writing Set.ini: the 13 lines the settings tool writes, in GBK with CR LF line ends.

#include <QByteArray>
#include <QString>

#include "common/result.h"

namespace kao::config {

struct SettingsValues {
    bool manual = true;        // AUTOREADPATH=0; otherwise 1 (the registry)
    QString editDataPath;      // WJDAT
    QString gameFolder;        // GAMEPATH
    QString addedFolder;       // EDITKAOPATH
};

// The file's bytes: values with leading and trailing spaces removed.
QByteArray SettingsFileBytes(const SettingsValues& values);

// Written whole and renamed into place; a folder that cannot be written is an error.
Status WriteSettingsFile(const QString& path, const SettingsValues& values);

}  // namespace kao::config
