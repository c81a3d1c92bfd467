/*
 * Wraps the platform's file calls into File and OpenFolder handles and a set of path helpers. A
 * File owns one handle: OpenWith opens it, refuses anything but a regular file and records its
 * stamp, or Adopt takes a handle already open. Moves hand the handle over and leave the source
 * closed, and the destructor closes whatever is still held. Reads and writes go at explicit
 * positions and loop until every byte is moved. Whole files are written by WriteTemporary under a
 * ".part" name of their own and moved over the target by RenameIntoPlace. Errors carry a tag and a
 * message, and system errors keep their number through SystemError.
 */
#include "library/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <utility>
#include <vector>

#include "os/files.h"
#include "os/paths.h"

namespace kao::library {
namespace {

std::string Describe(int err) { return os::ErrorText(err); }

FileStamp StampFrom(const os::FileFacts& f)
{
    return FileStamp{f.device, f.inode, f.size, f.modifiedNs, f.changedNs};
}

}  // namespace

bool FileStamp::settledAt(std::chrono::system_clock::time_point now, std::chrono::milliseconds settle) const
{
    // limit is now minus settle, in nanoseconds since the epoch. For example, with now at 10.000 s
    // and settle 2000 ms, the limit is 8.000 s, so a file changed at 8.5 s is not yet settled.
    const int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>((now - settle).time_since_epoch()).count();
    return modifiedNs <= limit && changedNs <= limit;
}

Result<FileStamp> StampOf(const std::string& path)
{
    os::FileFacts facts;
    // ENOENT gets its own tag so that callers can tell a missing file from one that cannot be
    // read.
    if (const int err = os::FactsOfPath(path, facts); err != 0) {
        if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
        return MakeError("file-unreadable", "文件无法打开：" + path + "（" + Describe(err) + "）");
    }
    return StampFrom(facts);
}

File File::Adopt(os::FileHandle fd, int64_t size, std::string path)
{
    File f;
    f.fd_ = fd;
    f.size_ = size;
    f.path_ = std::move(path);
    return f;
}

// The source's handle is set to kNoFile so that only one destructor closes it. size and stamp are
// copied, and path is moved.
File::File(File&& other) noexcept : fd_(other.fd_), size_(other.size_), stamp_(other.stamp_), path_(std::move(other.path_))
{
    other.fd_ = os::kNoFile;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The handle held so far is closed first so that it is not lost. The self-check keeps a
        // self-move from closing the handle it would take over.
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        stamp_ = other.stamp_;
        path_ = std::move(other.path_);
        other.fd_ = os::kNoFile;
    }
    return *this;
}

File::~File() { close(); }

void File::close()
{
    if (fd_ != os::kNoFile) os::Close(fd_);
    fd_ = os::kNoFile;
}

Status File::closeChecked()
{
    // fd_ is cleared before the close, so the object never keeps a handle already passed to Close,
    // even when Close fails. A second call then finds kNoFile and returns Ok.
    const os::FileHandle fd = std::exchange(fd_, os::kNoFile);
    if (fd == os::kNoFile) return Ok();
    if (const int err = os::Close(fd); err != 0) {
        return SystemError("write-failed", "关闭文件失败：" + path_ + "（" + CauseText(err) + "）", err);
    }
    return Ok();
}

Result<File> File::OpenWith(const std::string& path, os::Access access)
{
    // A pipe named like a library never hangs the open; the type check follows.
    os::FileHandle fd = os::kNoFile;
    if (const int err = os::OpenFile(path, access, fd); err != 0) {
        if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
        // Only for write access do permission refusals become "file-unwritable". The path's facts
        // are asked only to tell a read-only file from other refusals; EROFS skips that query
        // because its own cause text already says it.
        if (access != os::Access::Read && (err == EACCES || err == EROFS || err == EPERM)) {
            os::FileFacts facts;
            const bool readOnly = err != EROFS && os::FactsOfPath(path, facts) == 0 && facts.readOnly;
            return SystemError("file-unwritable", "文件不能写入（" + (readOnly ? std::string("文件是只读的") : CauseText(err)) + "）：" + path, err);
        }
        return SystemError("file-unreadable", "文件无法打开：" + path + "（" + Describe(err) + "）", err);
    }
    os::FileFacts facts;
    // The check runs on the opened handle, so it applies to the file actually opened. On failure,
    // that handle is closed before returning.
    if (os::FactsOf(fd, facts) != 0 || !facts.regular) {
        os::Close(fd);
        return MakeError("file-unreadable", "不是普通文件：" + path);
    }
    File file = File::Adopt(fd, facts.size, path);
    // Adopt leaves the stamp at its default, so OpenWith fills it from the same facts that gave
    // the size.
    file.stamp_ = StampFrom(facts);
    return file;
}

Result<File> File::OpenRead(const std::string& path) { return OpenWith(path, os::Access::Read); }
Result<File> File::OpenReadWrite(const std::string& path) { return OpenWith(path, os::Access::ReadWrite); }

bool File::readAt(int64_t pos, void* dst, std::size_t n) const
{
    // The range must lie within the size known at open or grown by writeAt: pos in [0, size] and n
    // at most size - pos. Bytes a file gained since are refused. pos == size with n == 0 passes
    // and reads nothing.
    if (fd_ == os::kNoFile || pos < 0 || static_cast<uint64_t>(pos) > static_cast<uint64_t>(size_) ||
        n > static_cast<uint64_t>(size_ - pos))
        return false;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        std::size_t got = 0;
        const int err = os::ReadAt(fd_, pos, out, n, got);
        // EINTR repeats the same request. A read of zero bytes means the file ended early, which
        // counts as a failure.
        if (err == EINTR) continue;
        if (err != 0 || got == 0) return false;
        out += got;
        pos += static_cast<int64_t>(got);
        n -= got;
    }
    return true;
}

Status File::writeAt(int64_t pos, const void* src, std::size_t n)
{
    const auto* in = static_cast<const uint8_t*>(src);
    while (n > 0) {
        std::size_t put = 0;
        int err = os::WriteAt(fd_, pos, in, n, put);
        if (err == EINTR) continue;
        if (err != 0 || put == 0) {
            // A write that moves nothing without reporting an error is treated as a full disk, so
            // the message still names a cause.
            if (err == 0) err = ENOSPC;
            return SystemError("write-failed", "写入文件失败（" + CauseText(err) + "）：" + path_, err);
        }
        in += put;
        pos += static_cast<int64_t>(put);
        n -= put;
    }
    // size_ grows when a write reaches past it and never shrinks here.
    if (pos > size_) size_ = pos;
    return Ok();
}

Status File::sync()
{
    if (const int err = os::Flush(fd_); err != 0) {
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    }
    return Ok();
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of(os::PathSeparators());
    // For example, "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".".
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of(os::PathSeparators());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolderOf(const std::string& path) { os::FlushFolder(FolderOf(path)); }

OpenFolder::OpenFolder(const std::string& path) : path_(path)
{
    os::FileFacts facts;
    // A folder that cannot be opened leaves fd_ at kNoFile, which sync and syncFileSystem then
    // report as an error.
    if (os::OpenFolder(path, fd_) == 0 && os::FactsOf(fd_, facts) == 0) device_ = facts.device;
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, os::kNoFile)), device_(other.device_), path_(std::move(other.path_))
{
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        if (fd_ != os::kNoFile) os::Close(fd_);
        fd_ = std::exchange(other.fd_, os::kNoFile);
        device_ = other.device_;
        path_ = std::move(other.path_);
    }
    return *this;
}

OpenFolder::~OpenFolder()
{
    if (fd_ != os::kNoFile) os::Close(fd_);
}

Status OpenFolder::sync() const
{
    if (fd_ == os::kNoFile) return MakeError("flush-failed", "无法打开文件夹：" + path_);
    if (const int err = os::FlushFolderNames(fd_); err != 0)
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    return Ok();
}

Status OpenFolder::syncFileSystem() const
{
    if (fd_ == os::kNoFile) return MakeError("flush-failed", "无法打开文件夹：" + path_);
    if (const int err = os::FlushFileSystem(fd_); err != 0)
        return SystemError("flush-failed", "无法把文件写到磁盘（" + CauseText(err) + "）：" + path_, err);
    return Ok();
}

std::optional<uint64_t> DeviceOf(const std::string& path)
{
    os::FileFacts facts;
    if (os::FactsOfPath(path, facts) != 0) return std::nullopt;
    return facts.device;
}

void RemoveFolderIfEmpty(const std::string& path)
{
    std::error_code ec;
    const auto folder = os::FsPath(path);
    // remove() takes an empty folder only, never one that holds anything; a file is left alone.
    if (std::filesystem::is_directory(folder, ec)) std::filesystem::remove(folder, ec);
}

Result<std::string> WriteTemporary(const std::string& path, const BytePieces& pieces, bool flush)
{
    // A temporary name of this writer's own: two writers of one file never write into each
    // other's half-written copy.
    std::string temp;
    os::FileHandle fd = os::kNoFile;
    if (const int err = os::CreateTemporary(path, ".part", fd, temp); err != 0)
        return SystemError("file-unwritable", "无法创建文件（" + CauseText(err) + "）：" + path, err);
    File file = File::Adopt(fd, 0, temp);
    // discard closes the handle before removing the temporary. It rewords the error so that it
    // names the target path, not the temporary.
    auto discard = [&](const Error& e) -> Error {
        file.close();
        os::Remove(temp);
        return Retold(e, "无法写入文件：" + path + "（" + e.message + "）");
    };
    // Pieces go back to back from offset 0, so the file is their concatenation; an empty list
    // gives an empty file.
    int64_t at = 0;
    for (const auto& piece : pieces) {
        if (auto s = file.writeAt(at, piece.data(), piece.size()); !s) return discard(s.error());
        at += static_cast<int64_t>(piece.size());
    }
    if (flush)
        if (auto s = file.sync(); !s) return discard(s.error());
    // The close is checked even after a sync, since it can report a delayed write error.
    // Afterwards the handle is gone and destruction does nothing.
    if (auto s = file.closeChecked(); !s) return discard(s.error());
    return temp;
}

Status RenameIntoPlace(const std::string& temp, const std::string& path, bool replace)
{
    // Without replace, a file that appeared under the name meanwhile is kept, never replaced.
    if (const int err = os::Rename(temp, path, replace); err != 0) {
        // The temporary is removed on any rename failure, so no ".part" file stays behind.
        os::Remove(temp);
        if (err == EEXIST) return MakeError("file-exists", "文件已存在（要替换请加 --overwrite）：" + path);
        return SystemError("file-unwritable", "无法写入文件：" + path + "（" + CauseText(err) + "）", err);
    }
    return Ok();
}

Status WriteFileAtomically(const std::string& path, const BytePieces& pieces, bool flush)
{
    auto temp = WriteTemporary(path, pieces, flush);
    if (!temp) return temp.error();
    // Here the target is always replaced.
    if (auto s = RenameIntoPlace(*temp, path, true); !s) return s;
    // The folder is flushed after the rename so that the new name itself is on disk.
    if (flush) SyncFolderOf(path);
    return Ok();
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes)
{
    auto file = File::OpenRead(path);
    if (!file) return file.error();
    // The size known at open is checked before the buffer is allocated.
    if (file->size() > maxBytes)
        return MakeError("file-too-large", "文件太大：" + path);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(file->size()));
    if (!file->readAt(0, bytes.data(), bytes.size()))
        return MakeError("file-unreadable", "读取文件失败：" + path);
    return bytes;
}

std::string CauseText(int code)
{
    if (os::IsNoSpace(code)) return "磁盘空间不足";
    switch (code) {
    case EFBIG:
        return "文件超出了大小限制";
    case EROFS:
        return "文件系统是只读的";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    default:
        return os::ErrorText(code);
    }
}

Error SystemError(std::string tag, std::string message, int code) { return Error{std::move(tag), std::move(message), code}; }

bool FileExists(const std::string& path)
{
    os::FileFacts facts;
    return os::FactsOfPath(path, facts) == 0 && facts.regular;
}

void RemoveLeftoverTemporaries(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> stale;
    for (const std::string& name : os::FolderNames(folder)) {
        // A name must be longer than prefix plus ".part", so with prefix "lib.dat",
        // "lib.dat.ab12cd.part" matches while "lib.dat.part" does not.
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            stale.push_back(folder + "/" + name);
    }
    for (const std::string& path : stale) os::Remove(path);
    // One flush covers every removal, since all the names lie in the same folder.
    if (!stale.empty()) SyncFolderOf(stale.front());
}

Status RemoveFile(const std::string& path, bool flush)
{
    // A file already gone is not an error, so removing it twice succeeds.
    if (const int err = os::Remove(path); err != 0 && err != ENOENT) {
        return SystemError("remove-failed", "无法删除文件：" + path + "（" + CauseText(err) + "）", err);
    }
    if (flush) SyncFolderOf(path);
    return Ok();
}

}  // namespace kao::library
