#pragma once
// A path of Qt's as the rooms below Qt take it (a narrow string, or the C++ library's path) and
// back: the file system's bytes on Linux (QFile::encodeName), UTF-8 on Windows, where Qt's own
// narrow form would be the ANSI code page, which cannot hold every name.

#include <QString>

#include <filesystem>
#include <string>

namespace kao::platform {

std::string NativePath(const QString& path);
QString FromNativePath(const std::string& path);
std::filesystem::path FsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);

}  // namespace kao::platform
