// The contest command's own services on POSIX systems.

#include "host/contest_os.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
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

int os_open_beneath(const char* folder_path, const char* relative, HostHandle* handle, HostFileKind* kind,
                    std::size_t* link_end)
{
    *link_end = 0;
    int folder = open_retrying(AT_FDCWD, folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    // One part at a time, each opened from the one before with O_NOFOLLOW:
    // no part can be a link, whatever is put in place while the walk goes.
    // (openat2's RESOLVE_NO_SYMLINKS does this in one call, but not on
    // kernels before 5.6 nor other systems; this walk costs one open a part.)
    char part[256];
    const char* at = relative;
    for (;;) {
        const char* end = at;
        while (*end != '\0' && *end != '/')
            ++end;
        std::size_t length = static_cast<std::size_t>(end - at);
        if (length == 0 || length >= sizeof part) {
            close(folder);
            return length == 0 ? EINVAL : ENAMETOOLONG;
        }
        for (std::size_t i = 0; i < length; ++i)
            part[i] = at[i];
        part[length] = '\0';
        bool last = *end == '\0';
        int flags = last ? O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC
                         : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = open_retrying(folder, part, flags);
        if (next < 0) {
            int error = errno;
            // O_NOFOLLOW fails with ELOOP on Linux, EMLINK or ENOTDIR
            // elsewhere: the part itself says whether it is a link.
            if (is_link_at(folder, part)) {
                error = ELOOP;
                *link_end = static_cast<std::size_t>(end - relative);
            }
            close(folder);
            return error;
        }
        close(folder);
        if (last) {
            *handle = next;
            *kind = os_kind_of(next);
            return 0;
        }
        folder = next;
        at = end + 1;
    }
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
