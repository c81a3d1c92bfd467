/*
 * Decides ownership by comparing the file's owner id with the effective, not the real, user id.
 */
#include "platform/file_owner.h"

#include <unistd.h>

namespace kao::platform {

bool IsRunningUsersFile(const QFileInfo& file) { return file.ownerId() == ::geteuid(); }

}  // namespace kao::platform
