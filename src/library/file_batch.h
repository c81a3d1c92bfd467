#pragma once
// Many files of one folder written whole at once, without the cost of a flush per file: each is
// written under a temporary name of its own beside its final one, unflushed; commit() then
// flushes the whole batch in one pass and only then renames the files into place, so that a
// crash or a full disk never leaves a half-written file under a final name. Whatever is not
// committed is removed with the batch.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/result.h"
#include "os/files.h"

namespace kao::library {

class FileBatch {
public:
    // How the batch reaches the disk before its renames.
    enum class Flush {
        EachFile,    // one fsync per file, in a pass over the batch
        FileSystem,  // one syncfs of the folder's file system (each file's flush where there is none)
    };

    // replace: a file already under a final name is replaced; otherwise it is kept and the
    // commit fails naming it.
    FileBatch(std::string folder, Flush flush, bool replace);
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;
    ~FileBatch();

    // Writes a file of the folder under its temporary name. Safe from several threads at once.
    Status add(const std::string& name, const uint8_t* data, std::size_t size);
    // Flushes every file, renames each into place and flushes the folder. On failure the files
    // not yet renamed are removed and the error names the file concerned.
    Status commit();

    std::size_t size() const;

private:
    struct Pending {
        std::string temp;
        std::string path;
    };
    Status flushAll();
    void discard();

    std::string folder_;
    Flush flush_;
    bool replace_;
    // Opened before any file is written, so that the file system's flush reports their errors.
    os::FileHandle folderFd_ = os::kNoFile;
    int folderError_ = 0;
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
};

}  // namespace kao::library
