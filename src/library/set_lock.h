#pragma once
// Locks on the files of a library set, so that two programs never write one set at once and
// nobody reads a set while it is half-written. Writers hold an exclusive lock from their checks
// until their journal is gone; readers hold a shared one while they read.
//
// The locks are the operating system's whole-file locks (flock; LockFileEx on Windows), which
// belong to an open file and so to one holder: they vanish when the holder ends, even by a kill.
// Files are locked in one fixed order (device, then inode), each file once however many names it
// has, so two holders of overlapping sets never wait on each other in a circle. A holder that
// cannot get every lock within the wait gives up, keeps nothing, and says so.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "os/files.h"

namespace kao::library {

enum class LockKind { Shared, Exclusive };

// The message of a holder that waited its time in vain.
inline constexpr char kLibraryBusyText[] = "另一个程序正在读取或写入头像库，请稍后再试";

// A holder that has to wait can say so, and can be told to stop waiting (a window's cancel).
struct LockWait {
    std::function<void()> started;    // once, when the first try finds a file held by another
    std::function<bool()> cancelled;  // asked between tries: true gives up with "lock-cancelled"
};

// How long a locker waits for the others: 10 s, or the milliseconds in $KAO_LOCK_WAIT_MS.
std::chrono::milliseconds DefaultLockWait();

class FileLocks {
public:
    FileLocks() = default;
    FileLocks(FileLocks&& other) noexcept;
    FileLocks& operator=(FileLocks&& other) noexcept;
    FileLocks(const FileLocks&) = delete;
    FileLocks& operator=(const FileLocks&) = delete;
    ~FileLocks();

    // Locks every file. Fails with "library-busy" when another holder keeps one past the wait,
    // "lock-cancelled" when told to stop waiting, or with the file's own error when it cannot be
    // opened.
    static Result<FileLocks> Take(const std::vector<std::string>& paths, LockKind kind,
                                  std::chrono::milliseconds wait = DefaultLockWait(), const LockWait& hooks = {});

    LockKind kind() const { return kind_; }
    bool empty() const { return held_.empty(); }
    // Whether this holder locks the file that path names now.
    bool holds(const std::string& path) const;
    void release();

private:
    struct Held {
        os::FileHandle fd;
        uint64_t device;
        uint64_t inode;
    };
    std::vector<Held> held_;
    LockKind kind_ = LockKind::Shared;
};

}  // namespace kao::library
