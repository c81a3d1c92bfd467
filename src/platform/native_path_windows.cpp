/*
 * On Windows the narrow form is UTF-8, through QString's std::string conversions, and filesystem
 * paths are built from UTF-16.
 */
#include "platform/native_path.h"

namespace kao::platform {

std::string NativePath(const QString& path) { return path.toStdString(); }

QString FromNativePath(const std::string& path) { return QString::fromStdString(path); }

// Built from the wide string, so the narrow string's ANSI reading never applies.
std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdWString()); }

QString FromFsPath(const std::filesystem::path& path) { return QString::fromStdWString(path.native()); }

}  // namespace kao::platform
