#pragma once
// The program folder (where Set.ini, the slot files and CGBACK/ live) and the data folders
// (where code tables and pictures are found).

#include "platform/common_options.h"

#include <QString>
#include <QStringList>

namespace kao::platform {

// The program folder for a given --home (empty: none) and executable folder: --home when given;
// else, for an installed program, the per-user folder (UserProgramFolder), made on first use
// and given the running user's own Set.ini, names.txt and remembered place that an earlier
// version kept beside the executable (copied once; those files stay where they are); else the
// executable's folder (the build tree, a portable folder). No trailing separator.
QString ResolveProgramFolder(const QString& home, const QString& executableFolder);

// Whether an executable folder is an installed one: the installed data folder beside it
// (../share/kaoedit) holds the code tables, or it is one of the system's program folders
// (/usr/bin, /bin, /usr/local/bin, /usr/games, /usr/lib..., and the like). Decided from the
// layout alone, never from who may write there, so that root and every other user get the same
// kind of program folder and nothing is written beside the program.
bool IsInstalledLayout(const QString& executableFolder);

// The installed programs' program folder: $XDG_DATA_HOME/kaoedit (~/.local/share/kaoedit),
// shared by all the programs so that the settings tool and the editor meet at one Set.ini.
QString UserProgramFolder();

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
