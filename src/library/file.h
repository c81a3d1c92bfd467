#pragma once
// A file opened for one job: positioned reads and writes, its size, and a flush to disk.
// Library files are never created: a missing one is an error.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "os/files.h"

namespace kao::library {

// What tells one state of a file from another without reading it: which file it is, its size,
// and its modification and change times (nanoseconds since the epoch). Every write changes the
// change time, and no program can set it back.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;

    // Whether both times lie at least `settle` before `now`: then any later write gives the
    // file other times, even where timestamps are as coarse as a clock tick (or FAT's 2 s).
    bool settledAt(std::chrono::system_clock::time_point now, std::chrono::milliseconds settle) const;
};

// The stamp of the file a path names now; an error when there is none.
Result<FileStamp> StampOf(const std::string& path);

class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    static Result<File> OpenRead(const std::string& path);
    static Result<File> OpenReadWrite(const std::string& path);

    bool isOpen() const { return fd_ != os::kNoFile; }
    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }
    // The file as it was when opened.
    const FileStamp& stamp() const { return stamp_; }

    // Reads exactly n bytes at pos; false when the range is not inside the file or the read fails.
    bool readAt(int64_t pos, void* dst, std::size_t n) const;
    Status writeAt(int64_t pos, const void* src, std::size_t n);
    Status sync();
    void close();
    // Closes and reports what the close reports (a delayed write error).
    Status closeChecked();

    // Takes ownership of a file the system holds open.
    static File Adopt(os::FileHandle fd, int64_t size, std::string path);

private:
    static Result<File> OpenWith(const std::string& path, os::Access access);

    os::FileHandle fd_ = os::kNoFile;
    int64_t size_ = 0;
    FileStamp stamp_;
    std::string path_;
};

// Writes the whole file next to its final name, flushes it and renames it over the target, so a
// crash or a full disk never leaves half a file behind.
// The bytes of a file in the order they are written, where they lie (a large record is written
// from its parts rather than gathered into one buffer first).
using BytePieces = std::vector<std::span<const uint8_t>>;
Status WriteFileAtomically(const std::string& path, const BytePieces& pieces, bool flush = true);
inline Status WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size, bool flush = true)
{
    return WriteFileAtomically(path, BytePieces{{data, size}}, flush);
}
inline Status WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool flush = true)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), flush);
}

// Writes data under a temporary name of its own beside path ("<path>.XXXXXX.part"), flushed to
// disk when asked, and gives that name. On failure nothing is left and the error names path.
Result<std::string> WriteTemporary(const std::string& path, const BytePieces& pieces, bool flush);
inline Result<std::string> WriteTemporary(const std::string& path, const uint8_t* data, std::size_t size, bool flush)
{
    return WriteTemporary(path, BytePieces{{data, size}}, flush);
}
// Renames a temporary over path; without replace, a file already under path stays and the
// result is "file-exists". On failure the temporary is removed.
Status RenameIntoPlace(const std::string& temp, const std::string& path, bool replace);

// Reads a whole file of at most maxBytes.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes);

// Why the system refused a write, as the user can act on it: "磁盘空间不足", "没有写入权限",
// "文件系统是只读的", "文件超出了大小限制", or the system's own words.
std::string CauseText(int code);
// An error of the system's, its number kept.
Error SystemError(std::string tag, std::string message, int code);

bool FileExists(const std::string& path);
// Flushes the folder that holds path, so that a creation, rename or removal in it is on disk.
void SyncFolderOf(const std::string& path);

// A folder held open for flushes: its own names, or everything written to the file system it lies
// on. Opened before a phase writes, its file system's flush reports a write error of any file
// written there since (a delayed one too, which a write itself never sees).
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(const std::string& path);
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    bool isOpen() const { return fd_ != os::kNoFile; }
    const std::string& path() const { return path_; }
    // Which file system it lies on (0 where not open).
    uint64_t device() const { return device_; }
    // The creations, renames and removals in the folder, on disk.
    Status sync() const;
    // Everything written to the folder's file system, on disk: one flush for a whole batch.
    Status syncFileSystem() const;

private:
    os::FileHandle fd_ = os::kNoFile;
    uint64_t device_ = 0;
    std::string path_;
};
// Which file system holds path; nothing where it cannot be asked.
std::optional<uint64_t> DeviceOf(const std::string& path);
// Removes an empty folder; a folder that holds anything, or none at all, stays as it is.
void RemoveFolderIfEmpty(const std::string& path);
// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// Removes a file (one already gone is no error), its folder flushed when asked.
Status RemoveFile(const std::string& path, bool flush = true);
// Removes the temporaries that writers ended before renaming (WriteTemporary's "<name>.XXXXXX.part")
// of the files in `folder` whose names start with `prefix` (every file's when empty). Only for a
// caller that holds what keeps every other writer of that folder out.
void RemoveLeftoverTemporaries(const std::string& folder, const std::string& prefix = {});

}  // namespace kao::library
