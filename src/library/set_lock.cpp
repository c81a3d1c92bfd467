#include "library/set_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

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
        if (end != env && *end == '\0' && ms >= 0 && ms <= 600000) return std::chrono::milliseconds(ms);
    }
    return kStandardWait;
}

FileLocks::FileLocks(FileLocks&& other) noexcept : held_(std::move(other.held_)), kind_(other.kind_)
{
    other.held_.clear();
}

FileLocks& FileLocks::operator=(FileLocks&& other) noexcept
{
    if (this != &other) {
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
    for (const Held& h : held_) ::close(h.fd);
    held_.clear();
}

bool FileLocks::holds(const std::string& path) const
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) {
        return h.device == static_cast<unsigned long long>(st.st_dev) && h.inode == static_cast<unsigned long long>(st.st_ino);
    });
}

Result<FileLocks> FileLocks::Take(const std::vector<std::string>& paths, LockKind kind, std::chrono::milliseconds wait,
                                  const LockWait& hooks)
{
    FileLocks locks;
    locks.kind_ = kind;
    for (const std::string& path : paths) {
        // A lock needs no write access: read-only files are locked too.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) return MakeError("file-missing", "文件不存在：" + path);
            return MakeError("file-unreadable", "文件无法打开：" + path + "（" + std::strerror(err) + "）");
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return MakeError("file-unreadable", "不是普通文件：" + path);
        }
        const Held h{fd, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
        if (std::any_of(locks.held_.begin(), locks.held_.end(),
                        [&](const Held& o) { return o.device == h.device && o.inode == h.inode; })) {
            ::close(fd);  // the same file under another name: one lock, or we would wait on ourselves
            continue;
        }
        locks.held_.push_back(h);
    }
    std::sort(locks.held_.begin(), locks.held_.end(),
              [](const Held& a, const Held& b) { return a.device != b.device ? a.device < b.device : a.inode < b.inode; });

    const auto deadline = std::chrono::steady_clock::now() + wait;
    const int op = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    bool waiting = false;
    for (const Held& h : locks.held_) {
        while (::flock(h.fd, op) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return MakeError("lock-failed", std::string("无法锁定头像库文件（") + std::strerror(errno) + "）");
            if (!std::exchange(waiting, true) && hooks.started) hooks.started();
            if (hooks.cancelled && hooks.cancelled()) return MakeError("lock-cancelled", "已取消等待，没有写入");
            if (std::chrono::steady_clock::now() >= deadline) return MakeError("library-busy", kLibraryBusyText);
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    return locks;
}

}  // namespace kao::library
