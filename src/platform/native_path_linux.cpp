/*
 * Linux conversions use Qt's file-name encoding, so the narrow string and std::filesystem::path
 * hold the same bytes.
 */
#include "platform/native_path.h"

#include <QFile>

namespace kao::platform {

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromNativePath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::filesystem::path FsPath(const QString& path) { return NativePath(path); }

// On Linux, path.native() is that narrow byte string, so it decodes like any native path.
QString FromFsPath(const std::filesystem::path& path) { return FromNativePath(path.native()); }

}  // namespace kao::platform
