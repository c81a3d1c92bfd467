// Loaded into a program ahead of the C library (LD_PRELOAD), counts the flushes it asks of the
// system and can make each one slow, as on a memory card or a rotating disk:
//   KAO_FLUSH_LOG=FILE      one line per flush appended to FILE ("fsync", "syncfs", ...)
//   KAO_FLUSH_DELAY_MS=N    each flush waits N ms before it is made
// Every call of the program's own, on any thread, is counted; the C library's calls to itself
// are not (the program's are what it asks for).

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* what)
{
    const int saved = errno;
    if (const char* log = std::getenv("KAO_FLUSH_LOG"); log && *log) {
        const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[64];
            const std::size_t n = std::strlen(what);
            std::memcpy(line, what, n);
            line[n] = '\n';
            (void)!::write(fd, line, n + 1);  // one write: lines of threads never mix
            ::close(fd);
        }
    }
    if (const char* delay = std::getenv("KAO_FLUSH_DELAY_MS"); delay && *delay) {
        const long ms = std::strtol(delay, nullptr, 10);
        timespec t{ms / 1000, (ms % 1000) * 1000000};
        while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    Note("fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    Note("fdatasync");
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = Next<int (*)(int)>("syncfs");
    Note("syncfs");
    return real(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags)
{
    static const auto real = Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    Note("sync_file_range");
    return real(fd, offset, nbytes, flags);
}

void sync()
{
    static const auto real = Next<void (*)()>("sync");
    Note("sync");
    real();
}

}  // extern "C"
