/*
 * Takes operating-system whole-file locks on a list of paths and holds them in a move-only
 * FileLocks, whose lifetime is the lock's. The destructor, move-assignment and release() close the
 * descriptors, and closing them drops the locks. Take first opens every path read-only and keeps
 * each distinct file, identified by device and inode, once. It then sorts the files and locks them
 * in that order, polling with non-blocking tries until one shared deadline. DefaultLockWait
 * supplies the wait unless the environment sets it.
 */
#include "library/set_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "os/files.h"

namespace kao::library {
namespace {

constexpr std::chrono::milliseconds kStandardWait{10000};
constexpr std::chrono::milliseconds kPollInterval{10};

}  // namespace

std::chrono::milliseconds DefaultLockWait()
{
    if (const char* env = std::getenv("KAO_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(env, &end, 10);
        // Only a whole decimal from 0 to 600000 is used; text such as "5s", "-1" or an empty value
        // falls back to 10 s. A wait of 0 makes Take fail at the first busy file after a single
        // try.
        if (end != env && *end == '\0' && ms >= 0 && ms <= 600000) return std::chrono::milliseconds(ms);
    }
    return kStandardWait;
}

FileLocks::FileLocks(FileLocks&& other) noexcept : held_(std::move(other.held_)), kind_(other.kind_)
{
    // Emptying the source leaves its destructor nothing to close among the locks this object now
    // owns.
    other.held_.clear();
}

FileLocks& FileLocks::operator=(FileLocks&& other) noexcept
{
    if (this != &other) {
        // This object's own locks are dropped before it takes over the other's.
        release();
        held_ = std::move(other.held_);
        kind_ = other.kind_;
        other.held_.clear();
    }
    return *this;
}

FileLocks::~FileLocks() { release(); }

void FileLocks::release()
{
    // Closing the descriptor drops its lock.
    for (const Held& h : held_) os::Close(h.fd);
    held_.clear();
}

bool FileLocks::holds(const std::string& path) const
{
    os::FileFacts facts;
    // A path that cannot be examined counts as not held. Matching on device and inode makes
    // another name of a locked file count as held, while a file put in place at that path since
    // does not.
    if (os::FactsOfPath(path, facts) != 0) return false;
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) {
        return h.device == facts.device && h.inode == facts.inode;
    });
}

Result<FileLocks> FileLocks::Take(const std::vector<std::string>& paths, LockKind kind, std::chrono::milliseconds wait,
                                  const LockWait& hooks)
{
    FileLocks locks;
    locks.kind_ = kind;
    for (const std::string& path : paths) {
        // A lock needs no write access: read-only files are locked too.
        os::FileHandle fd = os::kNoFile;
        if (const int err = os::OpenFile(path, os::Access::Read, fd); err != 0) {
            if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
            return MakeError("file-unreadable", "文件无法打开：" + path + "（" + os::ErrorText(err) + "）");
        }
        os::FileFacts facts;
        // Anything but a regular file, such as a folder, is refused.
        if (os::FactsOf(fd, facts) != 0 || !facts.regular) {
            os::Close(fd);
            return MakeError("file-unreadable", "不是普通文件：" + path);
        }
        const Held h{fd, facts.device, facts.inode};
        if (std::any_of(locks.held_.begin(), locks.held_.end(),
                        [&](const Held& o) { return o.device == h.device && o.inode == h.inode; })) {
            os::Close(fd);  // the same file under another name: one lock, or we would wait on ourselves
            continue;
        }
        locks.held_.push_back(h);
    }
    // Sorting gives every holder the same locking order, whichever order the paths came in.
    std::sort(locks.held_.begin(), locks.held_.end(),
              [](const Held& a, const Held& b) { return a.device != b.device ? a.device < b.device : a.inode < b.inode; });

    // The deadline is shared by all the files, not set per file.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const os::LockKind op = kind == LockKind::Exclusive ? os::LockKind::Exclusive : os::LockKind::Shared;
    bool waiting = false;
    for (const Held& h : locks.held_) {
        // On any error return, the locks already taken are in locks, and its destructor closes
        // them, so nothing is kept.
        while (const int err = os::TryLock(h.fd, op)) {
            // An interrupted try is retried at once and does not count as waiting.
            if (err == EINTR) continue;
            if (err != EWOULDBLOCK) return MakeError("lock-failed", std::string("无法锁定头像库文件（") + os::ErrorText(err) + "）");
            // The started hook runs at most once per Take, at the first busy file.
            if (!std::exchange(waiting, true) && hooks.started) hooks.started();
            // Cancellation is asked before the deadline is checked, so a cancelled wait reports
            // "lock-cancelled" even after the deadline has passed.
            if (hooks.cancelled && hooks.cancelled()) return MakeError("lock-cancelled", "已取消等待，没有写入");
            if (std::chrono::steady_clock::now() >= deadline) return MakeError("library-busy", kLibraryBusyText);
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    return locks;
}

}  // namespace kao::library
