#pragma once
// The current user's personal ("My Documents") folder.

#include <QString>

namespace kao::platform {

// In order: the Wine prefix's Personal shell folder (user.reg, "Shell Folders", else the
// expandable "User Shell Folders" value), mapped through dosdevices/; else the prefix's
// drive_c/users/$USER/Documents when it exists; else the XDG documents folder. A native path
// without a trailing separator, cut at its first NUL. On Windows: the shell's documents folder.
QString GetMyDocumentsPath();

}  // namespace kao::platform
