#pragma once
// Whose a file is.

#include <QFileInfo>

namespace kao::platform {

// Whether the file belongs to the user this program runs as. On Windows, where every file the
// user can read counts, always true.
bool IsRunningUsersFile(const QFileInfo& file);

}  // namespace kao::platform
