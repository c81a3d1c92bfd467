/*
 * Reads and clears the Windows attributes through the os layer, turning each path into a native
 * one first and mapping failures onto the shared error tags.
 */
#include "platform/file_attributes.h"

#include "os/windows_services.h"
#include "platform/native_path.h"
#include "platform/paths.h"

namespace kao::platform {

// The system's own attributes, as the settings tool shows and clears them.
Result<FileAttributes> ReadFileAttributes(const QString& path)
{
    // An empty path is never looked up and counts as missing.
    const auto bits = path.isEmpty() ? std::nullopt : os::ReadFileAttributes(NativePath(LocalPath(path)));
    if (!bits) return MakeError("file-missing", "找不到文件：" + path.toStdString());
    return FileAttributes{bits->readOnly, bits->hidden, bits->system};
}

Status SetAttributesNormal(const QString& path)
{
    if (path.isEmpty()) return MakeError("file-missing", "找不到文件：" + path.toStdString());
    const unsigned long error = os::SetAttributesNormal(NativePath(LocalPath(path)));
    if (error == 0) return Ok();
    // After a failed change, a second read tells a missing file apart from one whose attributes
    // could not be changed, which reports the Windows error code.
    if (!os::ReadFileAttributes(NativePath(LocalPath(path))))
        return MakeError("file-missing", "找不到文件：" + path.toStdString());
    return MakeError("attributes-unchangeable",
                     "无法更改文件属性：" + path.toStdString() + "（Windows 错误 " + std::to_string(error) + "）");
}

}  // namespace kao::platform
