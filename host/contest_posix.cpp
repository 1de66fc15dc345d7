// The contest command's own services on POSIX systems.

#include "host/contest_os.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct OsThread {
    pthread_t id;
    void (*run)(void*);
    void* argument;
};

namespace {

void* thread_main(void* start)
{
    OsThread* thread = static_cast<OsThread*>(start);
    thread->run(thread->argument);
    return nullptr;
}

int open_retrying(int folder, const char* name, int flags)
{
    int fd;
    do
        fd = openat(folder, name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether the name in the folder is a symbolic link itself.
bool is_link_at(int folder, const char* name)
{
    struct stat info;
    return fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

constexpr int NO_ONE_STEP = -2;
constexpr int FINAL_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;

// The next part of a relative path into part; false when it is empty or
// too long. *end is where the part ends.
bool next_part(const char* at, char (&part)[256], const char** end)
{
    const char* stop = at;
    while (*stop != '\0' && *stop != '/')
        ++stop;
    std::size_t length = static_cast<std::size_t>(stop - at);
    if (length == 0 || length >= sizeof part)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        part[i] = at[i];
    part[length] = '\0';
    *end = stop;
    return true;
}

// openat2 with no link followed and nothing outside the folder: one call.
// NO_ONE_STEP where the kernel (before 5.6) or a sandbox does not have it.
int open_in_one_step(int folder, const char* relative)
{
#if defined(__linux__) && defined(SYS_openat2)
    // <linux/openat2.h>'s struct open_how, which not every C library's
    // headers carry.
    struct OpenHow {
        std::uint64_t flags;
        std::uint64_t mode;
        std::uint64_t resolve;
    };
    constexpr std::uint64_t RESOLVE_NO_MAGICLINKS = 0x02;
    constexpr std::uint64_t RESOLVE_NO_SYMLINKS = 0x04;
    constexpr std::uint64_t RESOLVE_BENEATH = 0x08;
    static std::atomic<bool> missing{false};
    if (missing.load(std::memory_order_relaxed))
        return NO_ONE_STEP;
    OpenHow how{static_cast<std::uint64_t>(FINAL_FLAGS), 0,
                RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS};
    for (int attempt = 0; attempt < 8; ++attempt) {
        long fd = syscall(SYS_openat2, folder, relative, &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // EAGAIN: a rename elsewhere raced the walk; the kernel asks again.
        if (errno == EINTR || errno == EAGAIN)
            continue;
        if (errno == ENOSYS || errno == EPERM) {
            missing.store(true, std::memory_order_relaxed);
            return NO_ONE_STEP;
        }
        return -1;
    }
    return NO_ONE_STEP;
#else
    (void)folder;
    (void)relative;
    return NO_ONE_STEP;
#endif
}

// One part at a time, each opened from the one before with O_NOFOLLOW:
// no part can be a link, whatever is put in place while the walk goes.
int open_part_by_part(int folder, const char* relative)
{
    char part[256];
    const char* at = relative;
    int from = folder;
    for (;;) {
        const char* end = nullptr;
        if (!next_part(at, part, &end)) {
            if (from != folder)
                close(from);
            errno = EINVAL;
            return -1;
        }
        bool last = *end == '\0';
        int next = open_retrying(from, part, last ? FINAL_FLAGS : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (from != folder)
            close(from);
        if (next < 0 || last) {
            errno = error;
            return next;
        }
        from = next;
        at = end + 1;
    }
}

// After an open that failed: the length of relative up to the end of the
// first part that is a symbolic link, or 0. Only for the words of the
// failure: nothing is opened through what this finds.
std::size_t link_part_end(int folder, const char* relative)
{
    char part[256];
    const char* at = relative;
    int from = folder;
    std::size_t found = 0;
    for (;;) {
        const char* end = nullptr;
        if (!next_part(at, part, &end))
            break;
        if (is_link_at(from, part)) {
            found = static_cast<std::size_t>(end - relative);
            break;
        }
        if (*end == '\0')
            break;
        int next = open_retrying(from, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (from != folder)
            close(from);
        from = next;
        if (from < 0)
            return 0;
        at = end + 1;
    }
    if (from != folder)
        close(from);
    return found;
}

} // namespace

OsThread* os_start_thread(void (*run)(void*), void* argument)
{
    OsThread* thread = new (std::nothrow) OsThread{pthread_t{}, run, argument};
    if (thread == nullptr)
        return nullptr;
    if (pthread_create(&thread->id, nullptr, thread_main, thread) != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void os_join_thread(OsThread* thread)
{
    pthread_join(thread->id, nullptr);
    delete thread;
}

int os_open_folder(const char* path, OsFile* folder)
{
    int fd = open_retrying(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    *folder = fd;
    return 0;
}

int os_open_beneath(OsFile folder, const char*, const char* relative, HostHandle* handle, HostFileKind* kind,
                    std::size_t* link_end)
{
    *link_end = 0;
    int fd = open_in_one_step(static_cast<int>(folder), relative);
    if (fd == NO_ONE_STEP)
        fd = open_part_by_part(static_cast<int>(folder), relative);
    if (fd < 0) {
        int error = errno;
        if (error == ELOOP || error == EMLINK || error == ENOTDIR)
            *link_end = link_part_end(static_cast<int>(folder), relative);
        return *link_end > 0 ? ELOOP : error;
    }
    *handle = fd;
    *kind = os_kind_of(fd);
    return 0;
}

int os_create_file(const char* path, OsFile* file)
{
    int fd = open_retrying(AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    *file = fd;
    return 0;
}

int os_open_existing(const char* path, OsFile* file)
{
    int fd = open_retrying(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EMLINK ? ELOOP : errno;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return EINVAL;
    }
    *file = fd;
    return 0;
}

int os_write_file(OsFile file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t n = write(static_cast<int>(file), bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

int os_read_file(OsFile file, char* bytes, std::size_t max, std::size_t* got)
{
    ssize_t n;
    do
        n = read(static_cast<int>(file), bytes, max);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    *got = static_cast<std::size_t>(n);
    return 0;
}

int os_flush_file(OsFile file) { return fsync(static_cast<int>(file)) == 0 ? 0 : errno; }

void os_close_file(OsFile file) { close(static_cast<int>(file)); }

int os_lock_file(OsFile file)
{
    int result;
    do
        result = flock(static_cast<int>(file), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int os_flush_folder(const char* path)
{
    int fd = open_retrying(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // A file system that keeps no folder data of its own to flush says so.
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}
