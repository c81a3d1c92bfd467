#pragma once
// The structures of the library files a program checks its writes against, kept between its
// saves as the browser keeps its open files: a kept structure is used again while its file is
// the same and unchanged (device, inode, size, modification and change times, which had settled
// when it was read, see Library::reopen). Otherwise the tables are read again and the entry
// index is kept where the offset table is the same. A save's checks then cost the same however
// many entries the files hold.

#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "library/file.h"
#include "library/file_structure.h"
#include "library/library_reader.h"

namespace kao::library {

class KeptStructures {
public:
    explicit KeptStructures(std::chrono::milliseconds settle = kTimestampSettle) : settle_(settle) {}

    // The structure of file as it is now, for a caller that holds a lock on it and opened it at
    // openedAt (the time taken before the open). Given back with keep() when the caller is done.
    Result<FileStructure> take(const File& file, PortraitSize size, std::chrono::system_clock::time_point openedAt);
    void keep(const std::string& path, FileStructure structure);
    // Keeps nothing: the next take reads every file afresh, as a program just started does.
    void forget();

private:
    struct Kept {
        std::string path;
        FileStamp stamp;
        bool settled = false;  // the file's times had settled when the structure was read
        std::optional<FileStructure> structure;
    };
    // The six files of both sets, and one more while the library folders change.
    static constexpr std::size_t kMostKept = 7;

    std::chrono::milliseconds settle_;
    std::mutex mutex_;
    std::list<Kept> kept_;  // the one used last at the back
};

// The structures this program keeps.
KeptStructures& ProcessStructures();

}  // namespace kao::library
