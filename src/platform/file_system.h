#pragma once
// Existence test and folder creation, for paths as the programs form them.

#include <QString>

namespace kao::platform {

// True when the path names an existing file (not a folder). The path goes through LocalPath, so
// "\" separators, drive letters and a different letter case are accepted.
bool IsFilePresent(const QString& path);

// The backup folder in the program folder, with a trailing separator.
QString BackupFolder();

// Creates the backup folder when it does not exist. A failure is ignored on purpose: the backup
// export reports its own failures when it cannot write there.
void makeDir();

}  // namespace kao::platform
