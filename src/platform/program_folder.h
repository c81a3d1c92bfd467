#pragma once
// The program folder (where Set.ini, the slot files and CGBACK/ live) and the data folders
// (where code tables and pictures are found).

#include "platform/common_options.h"

#include <QString>
#include <QStringList>

namespace kao::platform {

// The program folder for a given --home (empty: none) and executable folder: --home when given;
// else the executable's folder when it is writable; else the XDG data folder
// <GenericDataLocation>/kaoedit, shared by all the programs so that the settings tool and the
// editor meet at one Set.ini. The fallback folder is created. No trailing separator.
QString ResolveProgramFolder(const QString& home, const QString& executableFolder);

// Sets the program-wide program folder from the common options; called once by each main().
void InitProgramFolder(const CommonOptions& options);
void SetProgramFolder(const QString& folder);
// The program-wide program folder; resolved without --home when nobody set it.
QString ProgramFolder();
// A file or folder in the program folder: ProgramFile(u"Set.ini"_s).
QString ProgramFile(const QString& name);

// Where code tables and pictures are looked for, in order: the program folder, the installed
// data folder beside the executable (../share/kaoedit), then the build tree's data: $KAO_DATA_DIR
// when set, else the source tree's data/.
QStringList DataFolders();
// The first existing file of that name in the data folders (letter case of the name aside), or
// an empty string.
QString FindDataFile(const QString& name);

}  // namespace kao::platform
