#pragma once
// A file opened for one job: positioned reads and writes, its size, and a flush to disk.
// Library files are never created: a missing one is an error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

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

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }

    // Reads exactly n bytes at pos; false when the range is not inside the file or the read fails.
    bool readAt(int64_t pos, void* dst, std::size_t n) const;
    Status writeAt(int64_t pos, const void* src, std::size_t n);
    Status sync();
    void close();
    // Closes and reports what the close reports (a delayed write error).
    Status closeChecked();

    // Takes ownership of an open descriptor.
    static File Adopt(int fd, int64_t size, std::string path);

private:
    int fd_ = -1;
    int64_t size_ = 0;
    std::string path_;
};

// Writes the whole file next to its final name, flushes it and renames it over the target, so a
// crash or a full disk never leaves half a file behind.
Status WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size, bool flush = true);
inline Status WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool flush = true)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), flush);
}

// Reads a whole file of at most maxBytes.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes);

bool FileExists(const std::string& path);
// Flushes the folder that holds path, so that a creation, rename or removal in it is on disk.
void SyncFolderOf(const std::string& path);
// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
Status RemoveFile(const std::string& path);

}  // namespace kao::library
