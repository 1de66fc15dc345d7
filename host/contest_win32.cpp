// The contest command's own services on Windows.

#include "host/contest_os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <new>
#include <string>

// Shared by two threads: os_start_thread allocates it, thread_main reads run and argument from it,
// and os_join_thread frees it only after the thread has ended.
struct OsThread {
    HANDLE handle;
    void (*run)(void*);
    void* argument;
};

namespace {

// The entry point given to CreateThread, which passes the OsThread as its parameter; the thread's
// exit code is always 0.
DWORD WINAPI thread_main(LPVOID start)
{
    OsThread* thread = static_cast<OsThread*>(start);
    thread->run(thread->argument);
    return 0;
}

// The <cerrno> number closest to a system error.
int errno_of(DWORD error)
{
    // Any code not listed becomes EIO; for example, ERROR_SHARING_VIOLATION becomes EACCES.
    switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_LOCK_VIOLATION: case ERROR_IO_PENDING: return EWOULDBLOCK;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

HANDLE system_file(OsFile file) { return reinterpret_cast<HANDLE>(file); }

} // namespace

OsThread* os_start_thread(void (*run)(void*), void* argument)
{
    // The handle starts null and is filled in after CreateThread returns; thread_main never reads
    // it, so the new thread may run first.
    OsThread* thread = new (std::nothrow) OsThread{nullptr, run, argument};
    if (thread == nullptr)
        return nullptr;
    thread->handle = CreateThread(nullptr, 0, thread_main, thread, 0, nullptr);
    if (thread->handle == nullptr) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void os_join_thread(OsThread* thread)
{
    // The wait must come first, since the thread reads the struct until run returns.
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

// Opens the folder itself: FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA return a folder
// handle, and only its attributes are asked for.
int os_open_folder(const char* path, OsFile* folder)
{
    // A handle on the folder keeps it from being removed while it is used.
    HANDLE opened = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return errno_of(GetLastError());
    *folder = reinterpret_cast<OsFile>(opened);
    return 0;
}

// The folder handle goes unused; the path is built from folder_path instead, with each '/' of
// relative turned into a backslash. With relative "a/b" it checks folder_path\a, then
// folder_path\a\b, and then opens folder_path\a\b.
int os_open_beneath(OsFile, const char* folder_path, const char* relative, HostHandle* handle, HostFileKind* kind,
                    std::size_t* link_end)
{
    *link_end = 0;
    // Windows opens no file relative to a folder handle through this API:
    // each part is checked for a link (a reparse point: symbolic link or
    // junction) before the whole path is opened.
    std::string path = folder_path;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = at;
        while (relative[end] != '\0' && relative[end] != '/')
            ++end;
        path += '\\';
        path.append(relative + at, end - at);
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return errno_of(GetLastError());
        // *link_end is the offset in relative just past the part that is a link: with "a/b" and b
        // a link it is 3, so relative[0..3) names the link.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            *link_end = end;
            return ELOOP;
        }
        if (relative[end] == '\0')
            break;
        at = end + 1;
    }
    HostOpenProblem problem = HostOpenProblem::none;
    // The program's codes are turned back into errno values, and problem's finer detail is
    // dropped; any code not listed, device failures included, becomes EIO.
    switch (os_open_at_once(path.c_str(), handle, kind, &problem)) {
    case 0: return 0;
    case 2: case 3: return ENOENT;
    case 4: return EMFILE;
    case 5: return EACCES;
    default: return EIO;
    }
}

int os_create_file(const char* path, OsFile* file)
{
    // CREATE_NEW refuses a path that is already taken, which errno_of reports as EEXIST; sharing
    // for reading only keeps others from writing or deleting the file while it is open.
    HANDLE created = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return errno_of(GetLastError());
    *file = reinterpret_cast<OsFile>(created);
    return 0;
}

int os_open_existing(const char* path, OsFile* file)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the check below
    // can refuse it with ELOOP; a folder is refused with EINVAL.
    HANDLE opened = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return errno_of(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    if (!GetFileInformationByHandle(opened, &info))
        error = errno_of(GetLastError());
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        error = ELOOP;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        error = EINVAL;
    if (error != 0) {
        CloseHandle(opened);
        return error;
    }
    *file = reinterpret_cast<OsFile>(opened);
    return 0;
}

int os_write_file(OsFile file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes out per call: 3 GiB needs three
        // calls when each is taken in full.
        DWORD chunk = count < 0x40000000 ? static_cast<DWORD>(count) : 0x40000000;
        DWORD written = 0;
        if (!WriteFile(system_file(file), bytes, chunk, &written, nullptr))
            return errno_of(GetLastError());
        // A call that takes nothing would otherwise loop forever; it is reported as a full disk.
        if (written == 0)
            return ENOSPC;
        bytes += written;
        count -= written;
    }
    return 0;
}

int os_read_file(OsFile file, char* bytes, std::size_t max, std::size_t* got)
{
    // A single call, capped at 1 GiB: *got may fall short of max, is 0 at the end of the file, and
    // is left unset on failure.
    DWORD chunk = max < 0x40000000 ? static_cast<DWORD>(max) : 0x40000000;
    DWORD read = 0;
    if (!ReadFile(system_file(file), bytes, chunk, &read, nullptr))
        return errno_of(GetLastError());
    *got = read;
    return 0;
}

int os_flush_file(OsFile file) { return FlushFileBuffers(system_file(file)) ? 0 : errno_of(GetLastError()); }

void os_close_file(OsFile file) { CloseHandle(system_file(file)); }

int os_lock_file(OsFile file)
{
    // A zeroed OVERLAPPED starts the range at offset 0, and MAXDWORD as both low and high lengths
    // covers the whole file. A lock held elsewhere fails at once instead of waiting, and errno_of
    // maps ERROR_LOCK_VIOLATION to EWOULDBLOCK.
    OVERLAPPED whole{};
    if (LockFileEx(system_file(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
        return 0;
    return errno_of(GetLastError());
}

// NTFS journals its folders' entries itself; there is no call to flush them.
int os_flush_folder(const char*) { return 0; }
