// The Windows system's services: every system call of the project, and the
// one table that turns GetLastError numbers into the program's codes. Bytes go through
// ReadFile and WriteFile untouched: nothing here passes through the C
// runtime's streams or its text mode.

#include "host/os.h"
#include "host/win32_error.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>
#include <cstring>

namespace {

// The device failure that stands for a system error with no code of its own,
// the same number the POSIX host gives an unlisted errno.
constexpr std::uint16_t GENERAL_FAILURE = 12;

// No system error has this number: it says that a call was not made, or was
// cancelled, because a break is to be reported instead of its outcome.
constexpr DWORD BREAK_SEEN = 0xFFFFFFFF;

HostResult device_failure(std::uint16_t n) { return static_cast<HostResult>(HOST_DEVICE_FAILURE | n); }

// Handles from 3 up name the slots of this table, a free slot holding
// nullptr. The program keeps at most two files open; a full table refuses
// with the code for "no free handle".
constexpr HostHandle FIRST_FILE_HANDLE = 3;
constexpr int FILE_SLOTS = 8;
constexpr HostResult NO_FREE_HANDLE = 4;
constexpr HostResult ACCESS_DENIED = 5;
constexpr HostResult INVALID_HANDLE = 6;
// A slot being filled holds CLAIMED: threads that open files side by side
// never take the same one.
HANDLE volatile open_files[FILE_SLOTS];
HANDLE const CLAIMED = INVALID_HANDLE_VALUE;

HANDLE volatile* file_slot(HostHandle handle)
{
    int slot = handle - FIRST_FILE_HANDLE;
    return slot >= 0 && slot < FILE_SLOTS ? &open_files[slot] : nullptr;
}

// The system's handle behind a number. Standard handles are asked for anew
// at each call, as the process's owner may have replaced them; an unknown
// number gives nullptr, which every call refuses as an invalid handle.
HANDLE system_handle(HostHandle handle)
{
    switch (handle) {
    case 0: return GetStdHandle(STD_INPUT_HANDLE);
    case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return GetStdHandle(STD_ERROR_HANDLE);
    }
    HANDLE volatile* slot = file_slot(handle);
    return slot != nullptr && *slot != CLAIMED ? *slot : nullptr;
}

// The break key (CTRL_C_EVENT or CTRL_BREAK_EVENT) reaches on_console_event
// on a thread that the system starts for it. The handler only records the
// break; the program acts on it at its next open or read, which reports
// HOST_USER_BREAK, or at the withdrawal. That one report is enough: the
// ending's own calls go through, so that what standard output holds is
// written out. For the same reason a write is made even when a break came
// before it: the bytes it carries are the ones the ending must deliver.
//
// A call that can wait for another process (ReadFile or WriteFile on a pipe
// that nobody fills or drains) would never come back to see the break. While
// the main thread is inside such a call, the handler cancels it with
// CancelSynchronousIo, again and again until that call is over or has taken
// the break: a break that came between the main thread's look at the flag
// and its entry into the system is caught by a later cancel. Calls are
// numbered so that the handler never cancels a later call, such as the
// ending's write of what standard output holds. The cancelled call
// fails with ERROR_OPERATION_ABORTED and reports the break. (Under Wine a
// read of a Linux FIFO is a plain blocking read that no cancel reaches: it
// sees the break only once data or the end comes.)
//
// A process started with Ctrl-C ignored (a new process group, or a parent's
// SetConsoleCtrlHandler(nullptr, TRUE)) is never given CTRL_C_EVENT, so such
// a run keeps ignoring it without a word from here.
volatile LONG break_pressed; // any break while the handler was installed
volatile LONG break_pending; // a break that no call has reported yet
volatile LONG waiting_call; // the number of the call under way, 0 for none
volatile LONG last_call;
HANDLE main_thread;
bool handler_installed;
bool standard_given[3];

LONG read_flag(volatile LONG* flag) { return InterlockedCompareExchange(flag, 0, 0); }

void take_main_thread()
{
    if (main_thread == nullptr)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
}

void break_now()
{
    InterlockedExchange(&break_pressed, 1);
    InterlockedExchange(&break_pending, 1);
    LONG call = read_flag(&waiting_call);
    while (call != 0 && read_flag(&waiting_call) == call && read_flag(&break_pending) != 0) {
        CancelSynchronousIo(main_thread);
        Sleep(1);
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    break_now();
    return TRUE;
}

enum class EarlierBreak { ends_the_call, left_for_later };

// Runs a system call that may wait; returns 0 when it succeeded, the
// system's error when it failed, or BREAK_SEEN.
template <typename Call>
DWORD run_waiting(Call call, EarlierBreak earlier = EarlierBreak::ends_the_call)
{
    LONG call_number = InterlockedIncrement(&last_call);
    if (call_number <= 0) {
        InterlockedExchange(&last_call, 1);
        call_number = 1;
    }
    InterlockedExchange(&waiting_call, call_number);
    DWORD error = BREAK_SEEN;
    if (earlier == EarlierBreak::left_for_later || InterlockedExchange(&break_pending, 0) == 0) {
        error = call() ? 0 : GetLastError();
        if (error == ERROR_OPERATION_ABORTED && InterlockedExchange(&break_pending, 0) != 0)
            error = BREAK_SEEN;
    }
    InterlockedExchange(&waiting_call, 0);
    return error;
}

HostResult result_of(DWORD error)
{
    return error == BREAK_SEEN ? HOST_USER_BREAK : host_result_of_system_error(error);
}

} // namespace

HostResult host_result_of_system_error(std::uint32_t error)
{
    switch (error) {
    case ERROR_HANDLE_DISK_FULL: case ERROR_DISK_FULL: return 101;
    case ERROR_NO_DATA: case ERROR_BROKEN_PIPE: return 109;
    default: break;
    }
    // ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) are the device's own
    // failure numbers 0 to 12 in the system's numbering, so a drive that is
    // not ready (21) is failure 2 here as on POSIX.
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE)
        return device_failure(static_cast<std::uint16_t>(error - ERROR_WRITE_PROTECT));
    // Every other number is already one of the program's codes; one that
    // does not fit a plain result (or a failure with no number at all) is
    // the general failure.
    if (error == 0 || error > 0x7FFF)
        return device_failure(GENERAL_FAILURE);
    return static_cast<HostResult>(error);
}

void os_start_process()
{
    for (HostHandle h = 0; h <= 2; ++h) {
        HANDLE given = system_handle(h);
        standard_given[h] = given != nullptr && given != INVALID_HANDLE_VALUE;
    }
    // Windows needs neither of the POSIX precautions. Its handles are not
    // small numbers handed out lowest first, so a file opened later can never
    // stand in for a missing standard handle: 0 to 2 always name what
    // GetStdHandle gives, files get 3 and up from the table above, and a
    // missing standard output (no handle) fails with ERROR_INVALID_HANDLE,
    // the 6 of a closed one on POSIX. A pipe whose reader left is an error
    // result (ERROR_NO_DATA) and never a signal.
    //
    // What Windows has instead is the critical-error box: a drive that is not
    // ready would ask the user to retry. A device failure must give its code
    // at once, so the box is turned off for the whole process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void os_ignore_file_size_signal()
{
    // Windows has no such signal: a write past a limit fails with an error.
}

bool os_standard_handle_given(HostHandle handle)
{
    return host_is_standard_handle(handle) && standard_given[handle];
}

void os_install_break()
{
    InterlockedExchange(&break_pressed, 0);
    InterlockedExchange(&break_pending, 0);
    take_main_thread();
    handler_installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

bool os_withdraw_break()
{
    if (handler_installed)
        SetConsoleCtrlHandler(on_console_event, FALSE);
    handler_installed = false;
    return read_flag(&break_pressed) != 0;
}

// Claims a free slot of the table; nullptr when there is none.
static HANDLE volatile* free_slot()
{
    for (HostHandle h = FIRST_FILE_HANDLE; h < FIRST_FILE_HANDLE + FILE_SLOTS; ++h) {
        HANDLE volatile* slot = file_slot(h);
        if (InterlockedCompareExchangePointer(const_cast<PVOID volatile*>(slot), CLAIMED, nullptr) == nullptr)
            return slot;
    }
    return nullptr;
}

static HostHandle handle_of_slot(HANDLE volatile* slot)
{
    return static_cast<HostHandle>(FIRST_FILE_HANDLE + (slot - open_files));
}

// What a failed opening says of the path. A missing folder on the way is
// as much "not there" as a missing file; Windows has no socket files.
HostOpenProblem open_problem_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_DIRECTORY: return HostOpenProblem::not_there;
    case ERROR_CANT_RESOLVE_FILENAME: return HostOpenProblem::link_loop;
    case ERROR_FILENAME_EXCED_RANGE: return HostOpenProblem::name_too_long;
    default: return HostOpenProblem::other;
    }
}

HostResult os_open_at_once(const char* name, HostHandle* handle, HostFileKind* kind, HostOpenProblem* problem)
{
    *problem = HostOpenProblem::none;
    HANDLE volatile* slot = free_slot();
    if (slot == nullptr) {
        *problem = HostOpenProblem::other;
        return NO_FREE_HANDLE;
    }
    // Opening never waits here: a pipe with no server fails at once.
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *slot = nullptr;
        *problem = open_problem_of(error);
        return host_result_of_system_error(error);
    }
    *slot = file;
    *handle = handle_of_slot(slot);
    *kind = os_kind_of(*handle);
    return 0;
}

HostFileKind os_kind_of(HostHandle handle)
{
    HANDLE file = system_handle(handle);
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return HostFileKind::directory;
        return HostFileKind::regular;
    }
    case FILE_TYPE_PIPE: return HostFileKind::pipe;
    case FILE_TYPE_CHAR: return HostFileKind::device;
    default: return HostFileKind::other;
    }
}

std::int64_t os_size_of(HostHandle handle)
{
    if (os_kind_of(handle) != HostFileKind::regular)
        return -1;
    LARGE_INTEGER size{};
    return GetFileSizeEx(system_handle(handle), &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

HostResult os_read_at(HostHandle handle, std::int64_t offset, std::uint8_t* buffer, std::uint16_t max,
                      std::uint16_t* got)
{
    *got = 0;
    // On a handle opened for plain reads, the offset in OVERLAPPED makes
    // the read positioned; it moves the handle's own pointer, which no
    // reader at a position of its own relies on.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD n = 0;
    if (!ReadFile(system_handle(handle), buffer, max, &n, &at)) {
        DWORD error = GetLastError();
        return error == ERROR_HANDLE_EOF ? 0 : host_result_of_system_error(error);
    }
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

bool os_path_taken(const char* path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

HostResult os_open_read(const char* name, HostHandle* handle)
{
    HANDLE volatile* slot = free_slot();
    if (slot == nullptr)
        return NO_FREE_HANDLE;

    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = run_waiting([&] {
        file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (error != 0) {
        *slot = nullptr;
        return result_of(error); // a directory is refused here, with ERROR_ACCESS_DENIED
    }
    // Should a directory open all the same, it is refused as on POSIX.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        *slot = nullptr;
        return ACCESS_DENIED;
    }
    *slot = file;
    *handle = handle_of_slot(slot);
    return 0;
}

HostResult os_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    *got = 0;
    HANDLE source = system_handle(handle);
    DWORD n = 0;
    DWORD error = run_waiting([&] { return ReadFile(source, buffer, max, &n, nullptr); });
    // A pipe whose writers have all gone reports ERROR_BROKEN_PIPE: for a
    // reader that is the end of the data, as a read of 0 is on POSIX.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0;
    if (error != 0)
        return result_of(error);
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

HostResult os_close(HostHandle handle)
{
    if (host_is_standard_handle(handle))
        return 0;
    HANDLE volatile* slot = file_slot(handle);
    if (slot == nullptr || *slot == nullptr || *slot == CLAIMED)
        return INVALID_HANDLE;
    // The slot is free whatever CloseHandle says: the handle is unusable.
    HANDLE file = *slot;
    *slot = nullptr;
    return CloseHandle(file) ? 0 : host_result_of_system_error(GetLastError());
}

HostResult os_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
{
    *written = 0;
    HANDLE target = system_handle(handle);
    while (*written < count) {
        DWORD n = 0;
        DWORD error = run_waiting(
            [&] { return WriteFile(target, bytes + *written, static_cast<DWORD>(count - *written), &n, nullptr); },
            EarlierBreak::left_for_later);
        *written = static_cast<std::uint16_t>(*written + n);
        if (error != 0)
            return result_of(error);
        if (n == 0)
            return 0; // the device takes no more: a short count, for the caller to judge
    }
    return 0;
}

bool os_is_char_device(HostHandle handle)
{
    // GetFileType answers FILE_TYPE_UNKNOWN when it cannot tell.
    return GetFileType(system_handle(handle)) == FILE_TYPE_CHAR;
}

bool os_is_terminal(HostHandle handle)
{
    DWORD mode = 0;
    return GetConsoleMode(system_handle(handle), &mode) != 0;
}

double os_seconds_now()
{
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Waits a moment for a pipe that holds nothing yet: the first millisecond
// by yielding, so that a writer that keeps up is never kept waiting for a
// timer tick, then a millisecond (a tick, often more) at a time.
void wait_a_moment(double waiting_since)
{
    if (os_seconds_now() - waiting_since < 0.001)
        SwitchToThread();
    else
        Sleep(1);
}

HostResult os_read_bounded(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got,
                           HostBound* bound)
{
    *got = 0;
    // An anonymous pipe cannot be waited on with a limit: the read is made
    // once the pipe holds bytes, or once it fails to say (its writer has
    // gone, or it is no pipe), when the read tells what is there.
    HANDLE source = system_handle(handle);
    double waiting_since = os_seconds_now();
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(source, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            break;
        if (os_seconds_now() >= bound->deadline) {
            bound->passed = true;
            return HOST_USER_BREAK;
        }
        wait_a_moment(waiting_since);
    }
    return os_read(handle, buffer, max, got);
}

void os_drain_input(const HostBound& bound)
{
    HANDLE input = system_handle(HOST_STDIN);
    if (GetFileType(input) != FILE_TYPE_PIPE)
        return;
    char dropped[4096];
    // Only what is there is read, so that a writer that never closes the
    // pipe cannot keep this past the deadline.
    double waiting_since = os_seconds_now();
    while (os_seconds_now() < bound.deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr))
            return; // the writer has closed its end: all is read
        if (available == 0) {
            wait_a_moment(waiting_since);
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(input, dropped, available < sizeof dropped ? available : sizeof dropped, &got, nullptr))
            return;
        waiting_since = os_seconds_now();
    }
}

void os_put_byte(std::uint8_t byte)
{
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &byte, 1, &n, nullptr);
}

void os_exit(std::uint8_t status) { ExitProcess(status); }

int os_terminal_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

int os_usable_cpus()
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        return 0;
    int count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1)
        ++count;
    return count;
}

// Windows has no exchange of two folders in one step: the caller moves the
// old one aside and the new one in.
bool os_exchange_paths(const char*, const char*) { return false; }

bool os_each_name_here(void (*visit)(const char* name, void* context), void* context)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            visit(found.cFileName, context);
    } while (FindNextFileA(search, &found));
    bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return whole;
}
