#include "library/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace kao::library {
namespace {

std::string Describe(int err) { return std::strerror(err); }

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

FileStamp StampFrom(const struct stat& st)
{
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                     Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace

bool FileStamp::settledAt(std::chrono::system_clock::time_point now, std::chrono::milliseconds settle) const
{
    const int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>((now - settle).time_since_epoch()).count();
    return modifiedNs <= limit && changedNs <= limit;
}

Result<FileStamp> StampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
        return MakeError("file-unreadable", "文件无法打开：" + path + "（" + Describe(err) + "）");
    }
    return StampFrom(st);
}

File File::Adopt(int fd, int64_t size, std::string path)
{
    File f;
    f.fd_ = fd;
    f.size_ = size;
    f.path_ = std::move(path);
    return f;
}

File::File(File&& other) noexcept : fd_(other.fd_), size_(other.size_), stamp_(other.stamp_), path_(std::move(other.path_))
{
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        stamp_ = other.stamp_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File::~File() { close(); }

void File::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Status File::closeChecked()
{
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) {
        const int err = errno;
        return SystemError("write-failed", "关闭文件失败：" + path_ + "（" + CauseText(err) + "）", err);
    }
    return Ok();
}

Result<File> File::OpenWith(const std::string& path, int flags)
{
    // Non-blocking, so that a pipe named like a library never hangs the open; the type check follows.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
        if ((flags & O_ACCMODE) != O_RDONLY && (err == EACCES || err == EROFS || err == EPERM)) {
            struct stat st {};
            const bool readOnly = err != EROFS && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
            return SystemError("file-unwritable", "文件不能写入（" + (readOnly ? std::string("文件是只读的") : CauseText(err)) + "）：" + path, err);
        }
        return SystemError("file-unreadable", "文件无法打开：" + path + "（" + Describe(err) + "）", err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return MakeError("file-unreadable", "不是普通文件：" + path);
    }
    File file = File::Adopt(fd, st.st_size, path);
    file.stamp_ = StampFrom(st);
    return file;
}

Result<File> File::OpenRead(const std::string& path) { return OpenWith(path, O_RDONLY); }
Result<File> File::OpenReadWrite(const std::string& path) { return OpenWith(path, O_RDWR); }

bool File::readAt(int64_t pos, void* dst, std::size_t n) const
{
    if (fd_ < 0 || pos < 0 || static_cast<uint64_t>(pos) > static_cast<uint64_t>(size_) ||
        n > static_cast<uint64_t>(size_ - pos))
        return false;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, out, n, pos);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        pos += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

Status File::writeAt(int64_t pos, const void* src, std::size_t n)
{
    const auto* in = static_cast<const uint8_t*>(src);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd_, in, n, pos);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int err = put < 0 ? errno : ENOSPC;
            return SystemError("write-failed", "写入文件失败（" + CauseText(err) + "）：" + path_, err);
        }
        in += put;
        pos += put;
        n -= static_cast<std::size_t>(put);
    }
    if (pos > size_) size_ = pos;
    return Ok();
}

Status File::sync()
{
    if (::fsync(fd_) != 0) {
        const int err = errno;
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    }
    return Ok();
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

OpenFolder::OpenFolder(const std::string& path) : path_(path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) device_ = static_cast<uint64_t>(st.st_dev);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(other.device_), path_(std::move(other.path_))
{
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        path_ = std::move(other.path_);
    }
    return *this;
}

OpenFolder::~OpenFolder()
{
    if (fd_ >= 0) ::close(fd_);
}

Status OpenFolder::sync() const
{
    if (fd_ < 0) return MakeError("flush-failed", "无法打开文件夹：" + path_);
    if (::fsync(fd_) != 0) {
        const int err = errno;
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    }
    return Ok();
}

Status OpenFolder::syncFileSystem() const
{
    if (fd_ < 0) return MakeError("flush-failed", "无法打开文件夹：" + path_);
    if (::syncfs(fd_) != 0) {
        const int err = errno;
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    }
    return Ok();
}

std::optional<uint64_t> DeviceOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_dev);
}

void RemoveFolderIfEmpty(const std::string& path) { (void)::rmdir(path.c_str()); }

Result<std::string> WriteTemporary(const std::string& path, const BytePieces& pieces, bool flush)
{
    // A temporary name of this writer's own: two writers of one file never write into each
    // other's half-written copy.
    std::string temp = path + ".XXXXXX.part";
    const int fd = ::mkostemps(temp.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return SystemError("file-unwritable", "无法创建文件（" + CauseText(err) + "）：" + path, err);
    }
    ::fchmod(fd, 0644);
    File file = File::Adopt(fd, 0, temp);
    auto discard = [&](const Error& e) -> Error {
        file.close();
        ::unlink(temp.c_str());
        return Retold(e, "无法写入文件：" + path + "（" + e.message + "）");
    };
    int64_t at = 0;
    for (const auto& piece : pieces) {
        if (auto s = file.writeAt(at, piece.data(), piece.size()); !s) return discard(s.error());
        at += static_cast<int64_t>(piece.size());
    }
    if (flush)
        if (auto s = file.sync(); !s) return discard(s.error());
    if (auto s = file.closeChecked(); !s) return discard(s.error());
    return temp;
}

Status RenameIntoPlace(const std::string& temp, const std::string& path, bool replace)
{
    // Without replace, a file that appeared under the name meanwhile is kept, never replaced.
    const int renamed = replace ? ::rename(temp.c_str(), path.c_str())
                                : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        const int err = errno;
        if (!replace && err == EINVAL && ::access(path.c_str(), F_OK) != 0)  // a file system without it
            return RenameIntoPlace(temp, path, true);
        ::unlink(temp.c_str());
        if (err == EEXIST) return MakeError("file-exists", "文件已存在（要替换请加 --overwrite）：" + path);
        return SystemError("file-unwritable", "无法写入文件：" + path + "（" + CauseText(err) + "）", err);
    }
    return Ok();
}

Status WriteFileAtomically(const std::string& path, const BytePieces& pieces, bool flush)
{
    auto temp = WriteTemporary(path, pieces, flush);
    if (!temp) return temp.error();
    if (auto s = RenameIntoPlace(*temp, path, true); !s) return s;
    if (flush) SyncFolderOf(path);
    return Ok();
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes)
{
    auto file = File::OpenRead(path);
    if (!file) return file.error();
    if (file->size() > maxBytes)
        return MakeError("file-too-large", "文件太大：" + path);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(file->size()));
    if (!file->readAt(0, bytes.data(), bytes.size()))
        return MakeError("file-unreadable", "读取文件失败：" + path);
    return bytes;
}

std::string CauseText(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case EFBIG:
        return "文件超出了大小限制";
    case EROFS:
        return "文件系统是只读的";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    default:
        return std::strerror(code);
    }
}

Error SystemError(std::string tag, std::string message, int code) { return Error{std::move(tag), std::move(message), code}; }

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveLeftoverTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : stale) ::unlink(path.c_str());
    if (!stale.empty()) SyncFolderOf(stale.front());
}

Status RemoveFile(const std::string& path, bool flush)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        return SystemError("remove-failed", "无法删除文件：" + path + "（" + CauseText(err) + "）", err);
    }
    if (flush) SyncFolderOf(path);
    return Ok();
}

}  // namespace kao::library
