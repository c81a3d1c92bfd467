#include "os/files.h"

#include "os/wide_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace kao::os {
namespace {

// The byte that whole-file locks lock: far past the end of any file we keep, so that a lock,
// which on Windows stops other handles from reading and writing the bytes it covers, stops
// nothing but other lockers.
constexpr DWORD kLockOffsetHigh = 0x40000000;
// How long a rename waits for a file it replaces to be let go by whoever holds it open.
constexpr ULONGLONG kReplaceWaitMs = 2000;
// One read or write call moves at most this much.
constexpr std::size_t kMaxTransfer = 1u << 30;

// Windows' errors in errno's terms, so that callers tell the user the same causes everywhere.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
        return EWOULDBLOCK;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
    }
}

int LastErrno() { return ErrnoOf(GetLastError()); }

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Every opener lets others read, write, rename and remove: the programs' own locks say who may
// write, and a file written whole must be replaceable while another program reads the old one.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int64_t UnixNanoseconds(LARGE_INTEGER t)
{
    // 100 ns ticks since 1601 to ns since 1970.
    constexpr int64_t kTicksTo1970 = 116444736000000000LL;
    return (t.QuadPart - kTicksTo1970) * 100;
}

OVERLAPPED At(int64_t pos)
{
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<uint64_t>(pos));
    o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(pos) >> 32);
    return o;
}

}  // namespace

int OpenFile(const std::string& path, Access access, FileHandle& file)
{
    const DWORD rights = access == Access::Read ? GENERIC_READ
                         : access == Access::Write ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
    const std::wstring wide = Wide(path);
    HANDLE h = CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder is refused as denied; say what it is.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return EISDIR;
        return ErrnoOf(error);
    }
    file = reinterpret_cast<FileHandle>(h);
    return 0;
}

int Close(FileHandle file) { return CloseHandle(Handle(file)) ? 0 : LastErrno(); }

int FactsOf(FileHandle file, FileFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(Handle(file), &info) ||
        !GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic))
        return LastErrno();
    facts.device = info.dwVolumeSerialNumber;
    facts.inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    facts.size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    facts.modifiedNs = UnixNanoseconds(basic.LastWriteTime);
    facts.changedNs = UnixNanoseconds(basic.ChangeTime);
    facts.regular = GetFileType(Handle(file)) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return 0;
}

int FactsOfPath(const std::string& path, FileFacts& facts)
{
    // No rights but the attributes': folders and files others hold open are asked too.
    HANDLE h = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    const int error = FactsOf(reinterpret_cast<FileHandle>(h), facts);
    CloseHandle(h);
    return error;
}

int ReadAt(FileHandle file, int64_t pos, void* dst, std::size_t n, std::size_t& done)
{
    OVERLAPPED at = At(pos);
    DWORD got = 0;
    if (!ReadFile(Handle(file), dst, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            done = 0;
            return 0;
        }
        return LastErrno();
    }
    done = got;
    return 0;
}

int WriteAt(FileHandle file, int64_t pos, const void* src, std::size_t n, std::size_t& done)
{
    OVERLAPPED at = At(pos);
    DWORD put = 0;
    if (!WriteFile(Handle(file), src, static_cast<DWORD>(std::min(n, kMaxTransfer)), &put, &at)) return LastErrno();
    done = put;
    return 0;
}

int Flush(FileHandle file) { return FlushFileBuffers(Handle(file)) ? 0 : LastErrno(); }

int CreateTemporary(const std::string& path, const std::string& suffix, FileHandle& file, std::string& name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = path + ".";
        for (int i = 0; i < 6; ++i) temp += kLetters[pick(random)];
        temp += suffix;
        HANDLE h = CreateFileW(Wide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file = reinterpret_cast<FileHandle>(h);
            name = std::move(temp);
            return 0;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return LastErrno();
    }
    return EEXIST;
}

int Rename(const std::string& from, const std::string& to, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    const std::wstring source = Wide(from);
    const std::wstring target = Wide(to);
    // A file that another program holds open cannot be replaced until it lets go: readers hold
    // files for a moment only (and so do virus scanners), so the rename is tried for a while.
    const ULONGLONG deadline = GetTickCount64() + kReplaceWaitMs;
    for (;;) {
        if (MoveFileExW(source.c_str(), target.c_str(), flags)) return 0;
        const DWORD error = GetLastError();
        const bool held = replace && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                          GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!held) return ErrnoOf(error);
        if (GetTickCount64() >= deadline) return EBUSY;
        Sleep(10);
    }
}

int Remove(const std::string& path) { return DeleteFileW(Wide(path).c_str()) ? 0 : LastErrno(); }

void FlushFolder(const std::string&) {}

int OpenFolder(const std::string& path, FileHandle& folder)
{
    HANDLE h = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    folder = reinterpret_cast<FileHandle>(h);
    return 0;
}

int FlushFolderNames(FileHandle) { return 0; }

int FlushFileSystem(FileHandle) { return ENOTSUP; }

bool IsNoSpace(int error) { return error == ENOSPC; }

const char* PathSeparators() { return "/\\"; }

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

int TryLock(FileHandle file, LockKind kind)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(Handle(file), flags, 0, 1, 0, &at) ? 0 : LastErrno();
}

std::string ErrorText(int error)
{
    switch (error) {
    case EWOULDBLOCK: return "Resource temporarily unavailable";
    case EISDIR: return "Is a directory";
    case ENOTSUP: return "Not supported";
    default: return std::strerror(error);
    }
}

}  // namespace kao::os
