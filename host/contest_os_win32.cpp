#include "host/contest_os.h"

#include <windows.h>

int host_stderr_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

int host_usable_cpus()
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
bool host_exchange_paths(const char*, const char*) { return false; }
