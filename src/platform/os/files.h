#pragma once
// The system's own calls for files, for the library engine above: open, positioned reads and
// writes, flushes, whole-file locks, temporaries, renames and removals. Paths are narrow strings
// as the rest of the program forms them (paths.h: UTF-8 on Windows). Errors are the
// system's error numbers in errno's terms (ENOENT, EACCES, ENOSPC ...); Windows' own errors are
// told in those terms, so that callers say the same thing on every system. 0 is success.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kao::os {

// A file held open: a descriptor on Linux, a handle on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// What the system says about a file.
struct FileFacts {
    uint64_t device = 0;      // which file system (volume) holds it
    uint64_t inode = 0;       // which file it is there, whatever its names
    int64_t size = 0;
    int64_t modifiedNs = 0;   // last write, nanoseconds since 1970
    int64_t changedNs = 0;    // last change of contents or facts; no program can set it back
    bool regular = false;     // an ordinary file (no folder, device or pipe)
    bool readOnly = false;    // the owner may not write it (the read-only attribute on Windows)
};

enum class Access { Read, ReadWrite, Write };

// Opens a file that exists (never creates one). A pipe or device never blocks the open.
int OpenFile(const std::string& path, Access access, FileHandle& file);
int Close(FileHandle file);
int FactsOf(FileHandle file, FileFacts& facts);
int FactsOfPath(const std::string& path, FileFacts& facts);

// One read or write of at most n bytes at pos; `done` is what went through (0 at the file's end).
int ReadAt(FileHandle file, int64_t pos, void* dst, std::size_t n, std::size_t& done);
int WriteAt(FileHandle file, int64_t pos, const void* src, std::size_t n, std::size_t& done);
// The file's bytes on disk.
int Flush(FileHandle file);

// A new empty file of this process's own beside `path`: path + ".XXXXXX" + suffix (six random
// letters and digits), readable by everyone, writable by its owner. Gives its name.
int CreateTemporary(const std::string& path, const std::string& suffix, FileHandle& file, std::string& name);
// Renames a file, replacing a file under `to` only when asked (else EEXIST). On Windows the
// rename is on disk when it returns.
int Rename(const std::string& from, const std::string& to, bool replace);
int Remove(const std::string& path);

// The creations, renames and removals in a folder, on disk (nothing to do on Windows, where
// renames are written through).
void FlushFolder(const std::string& folder);

// A folder held open, for flushes: of its names' changes (FlushFolder's), or of everything
// written to its file system since it was opened, which reports any write error of the files
// written there meanwhile (syncfs). Windows lets a user flush files one at a time only: there
// the flush of a file system is ENOTSUP, and the caller flushes the files it wrote.
int OpenFolder(const std::string& path, FileHandle& folder);
int FlushFolderNames(FileHandle folder);
int FlushFileSystem(FileHandle folder);

// Whether an error means the disk (or the user's quota) is full.
bool IsNoSpace(int error);

// The characters that separate a path's parts: "/" on Linux, "/" and "\\" on Windows.
const char* PathSeparators();

// The names in a folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// A whole-file lock on an open file, shared or exclusive, without waiting: EWOULDBLOCK while
// another holder has it. It belongs to the open file and goes with it (and with the process,
// however it ends). On Windows the lock covers a byte far past any data, so that it keeps other
// lockers out but never the reads and writes of the file's own bytes.
enum class LockKind { Shared, Exclusive };
int TryLock(FileHandle file, LockKind kind);

// The system's sentence for an error number.
std::string ErrorText(int error);

}  // namespace kao::os
