/*
 * Counts every file as the running user's without looking at the file.
 */
#include "platform/file_owner.h"

namespace kao::platform {

bool IsRunningUsersFile(const QFileInfo&) { return true; }

}  // namespace kao::platform
