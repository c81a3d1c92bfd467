/*
 * Each call wraps one POSIX call, returning 0 or errno, and descriptors travel as FileHandle.
 * Times come from stat's nanosecond fields, and locks are flock locks on the open file. Rename
 * without replace uses renameat2 with RENAME_NOREPLACE. When that flag is refused and no target
 * exists, it falls back to a plain rename.
 */
#include "os/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kao::os {
namespace {

// Seconds widen to 64 bits before scaling; for example, 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

void FactsFrom(const struct stat& st, FileFacts& facts)
{
    facts.device = static_cast<uint64_t>(st.st_dev);
    facts.inode = static_cast<uint64_t>(st.st_ino);
    facts.size = st.st_size;
    facts.modifiedNs = Nanoseconds(st.st_mtim);
    facts.changedNs = Nanoseconds(st.st_ctim);
    facts.regular = S_ISREG(st.st_mode);
    // Only the owner's write bit counts; the group and other bits are ignored.
    facts.readOnly = (st.st_mode & S_IWUSR) == 0;
}

// On Linux a FileHandle holds the int descriptor.
int Fd(FileHandle file) { return static_cast<int>(file); }

}  // namespace

int OpenFile(const std::string& path, Access access, FileHandle& file)
{
    const int mode = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
    // Non-blocking, so that a pipe named like a library never hangs the open.
    const int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
    // On failure `file` is left untouched.
    if (fd < 0) return errno;
    file = fd;
    return 0;
}

int Close(FileHandle file) { return ::close(Fd(file)) == 0 ? 0 : errno; }

int FactsOf(FileHandle file, FileFacts& facts)
{
    struct stat st {};
    if (::fstat(Fd(file), &st) != 0) return errno;
    FactsFrom(st, facts);
    return 0;
}

int FactsOfPath(const std::string& path, FileFacts& facts)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    FactsFrom(st, facts);
    return 0;
}

int ReadAt(FileHandle file, int64_t pos, void* dst, std::size_t n, std::size_t& done)
{
    // pread leaves the file offset alone, so positioned reads never move each other's place.
    const ssize_t got = ::pread(Fd(file), dst, n, pos);
    if (got < 0) return errno;
    // A short count is not an error; 0 means the end of the file.
    done = static_cast<std::size_t>(got);
    return 0;
}

int WriteAt(FileHandle file, int64_t pos, const void* src, std::size_t n, std::size_t& done)
{
    const ssize_t put = ::pwrite(Fd(file), src, n, pos);
    if (put < 0) return errno;
    done = static_cast<std::size_t>(put);
    return 0;
}

int Flush(FileHandle file) { return ::fsync(Fd(file)) == 0 ? 0 : errno; }

int CreateTemporary(const std::string& path, const std::string& suffix, FileHandle& file, std::string& name)
{
    std::string temp = path + ".XXXXXX" + suffix;
    // mkostemps fills the six Xs, found by counting the suffix's length back from the end. It
    // creates the file exclusively, so an existing name is never reused.
    const int fd = ::mkostemps(temp.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return errno;
    ::fchmod(fd, 0644);
    file = fd;
    name = std::move(temp);
    return 0;
}

int Rename(const std::string& from, const std::string& to, bool replace)
{
    // rename replaces an existing target in one step.
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // A file that appeared under the name meanwhile is kept, never replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // errno is saved before access() can overwrite it.
    const int err = errno;
    if (err == EINVAL && ::access(to.c_str(), F_OK) != 0)  // a file system without it
        return Rename(from, to, true);
    return err;
}

int Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void FlushFolder(const std::string& folder)
{
    // A folder's fsync writes its entries; errors from open and fsync are ignored here.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int OpenFolder(const std::string& path, FileHandle& folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    folder = fd;
    return 0;
}

int FlushFolderNames(FileHandle folder) { return ::fsync(Fd(folder)) == 0 ? 0 : errno; }

// syncfs writes the whole file system holding the folder and reports its write-back errors.
int FlushFileSystem(FileHandle folder) { return ::syncfs(Fd(folder)) == 0 ? 0 : errno; }

// A full quota counts as a full disk too.
bool IsNoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

const char* PathSeparators() { return "/"; }

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    // readdir returns null both at the end and on error, so a read error just ends the list early.
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int TryLock(FileHandle file, LockKind kind)
{
    // With LOCK_NB, a held lock fails at once with EWOULDBLOCK instead of waiting.
    const int op = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    return ::flock(Fd(file), op) == 0 ? 0 : errno;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace kao::os
