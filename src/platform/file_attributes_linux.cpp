#include "platform/file_attributes.h"

#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace kao::platform {
namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
// Wine writes "0x" and at most eight hex digits; Samba may follow with binary data after a NUL.
constexpr ssize_t kMaxDosAttribBytes = 256;

bool NoAttributeSupport(int error)
{
    return error == ENOTSUP || error == ENODATA;
}

Error MissingFile(const QString& path)
{
    return MakeError("file-missing", "找不到文件：" + path.toStdString());
}

Error Unchangeable(const QString& path, int error)
{
    return MakeError("attributes-unchangeable",
                     "无法更改文件属性：" + path.toStdString() + "（" + std::strerror(error) + "）");
}

}  // namespace

Result<FileAttributes> ReadFileAttributes(const QString& path)
{
    const QString local = LocalPath(path);
    const QByteArray name = QFile::encodeName(local);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) return MissingFile(path);

    char buffer[kMaxDosAttribBytes];
    const ssize_t size = ::getxattr(name.constData(), kDosAttribName, buffer, sizeof buffer);
    const unsigned bits = size > 0 ? ParseDosAttrib(QByteArrayView(buffer, size)) : 0;

    FileAttributes attributes;
    attributes.readOnly = (st.st_mode & S_IWUSR) == 0;
    attributes.hidden = (bits & kDosHidden) != 0 || QFileInfo(local).fileName().startsWith(u'.');
    attributes.system = (bits & kDosSystem) != 0;
    return attributes;
}

Status SetAttributesNormal(const QString& path)
{
    const QByteArray name = QFile::encodeName(LocalPath(path));
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) return MissingFile(path);

    // Only when the bit is missing: chmod on a file we do not own fails even where writing works.
    if ((st.st_mode & S_IWUSR) == 0 && ::chmod(name.constData(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return Unchangeable(path, errno);
    if (::removexattr(name.constData(), kDosAttribName) != 0 && !NoAttributeSupport(errno))
        return Unchangeable(path, errno);
    return Ok();
}

}  // namespace kao::platform
