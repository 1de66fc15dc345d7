// The operating system's services, as this project asks for them: files,
// the standard streams, the break key, a time bound on reads and the
// process's end.
// posix.cpp and win32.cpp implement it, one per system; nothing else here
// calls the operating system. A grading run reaches these through host.h,
// whose implementation (a process of its own, or a run inside an adapter)
// decides which of them it uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

// --- The process ----------------------------------------------------------

// Gives every closed standard handle a harmless occupant, so that no file
// opened later can take its number, and makes a vanished pipe reader (and,
// where there is one, a file-size limit) an error result instead of a
// signal. Notes which standard handles the process was started with.
void os_start_process();

// A file-size limit makes a write fail with an error result, not a signal.
void os_ignore_file_size_signal();

// Whether the process was started with that standard handle open.
bool os_standard_handle_given(HostHandle handle);

[[noreturn]] void os_exit(std::uint8_t status);

// --- The break key ------------------------------------------------------
// A break makes a call that waits come back at once with HOST_USER_BREAK,
// and so does the first breakable call after it (opening and reading; a
// write still goes out, as the ending must deliver its bytes).

// Catches the break key (unless the process was started ignoring it) and
// forgets any earlier break.
void os_install_break();

// Puts back the break key's earlier handling; whether a break came at any
// time since os_install_break.
bool os_withdraw_break();

// --- Files ----------------------------------------------------------------

// Opens an existing file for reading only; never creates one. A directory is
// refused with 5, as the program's codes have no "is a directory".
HostResult os_open_read(const char* name, HostHandle* handle);

// What a handle reads from, as far as an adapter that opens a judge's files
// cares: only regular files and pipes are ever a judge's data.
enum class HostFileKind : std::uint8_t { regular, pipe, directory, device, other };

// What kept a path from opening, finer than the program's codes tell it
// (which put a link loop, an over-long name and a missing folder all under
// 3, and a socket under a device that is not ready): an adapter says which
// of a judge's paths is wrong, and how.
enum class HostOpenProblem : std::uint8_t {
    none,
    not_there,     // nothing by that name, or a folder on its way that is a file
    link_loop,     // symbolic links that lead round in a loop, or too many of them
    name_too_long, // the name, or a part of it, is longer than the system takes
    socket,        // a socket, which no file open reaches
    other,         // anything else: the code says it
};

// Opens an existing file for reading without ever waiting (a FIFO with no
// writer, a device that is not ready) and refusing nothing by its kind,
// which *kind tells for the caller to judge; on failure *problem says what
// was wrong with the path.
HostResult os_open_at_once(const char* name, HostHandle* handle, HostFileKind* kind, HostOpenProblem* problem);

// The kind of an open handle (standard input, for one); other when unknown.
HostFileKind os_kind_of(HostHandle handle);

// A regular file's size in bytes; -1 for anything that has none.
std::int64_t os_size_of(HostHandle handle);

// Reads up to max bytes of a regular file at the given offset, leaving the
// handle's own position alone: two readers of one handle each keep theirs.
HostResult os_read_at(HostHandle handle, std::int64_t offset, std::uint8_t* buffer, std::uint16_t max,
                      std::uint16_t* got);

// Reads up to max bytes at the file's position; *got = 0 is the end of data.
// A non-blocking pipe is waited on, as a blocking one would be.
HostResult os_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got);

// Whether something is at the path (a file, a folder, a link, even one
// that leads nowhere); true when the system cannot tell, so that a caller
// that removes what it made never takes what was there before for its own.
bool os_path_taken(const char* path);

// Standard handles belong to the process and are never closed.
HostResult os_close(HostHandle handle);

// Writes count bytes, continuing short writes until all are taken or the
// host stops taking them; *written says how many went out, even on failure.
HostResult os_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written);

// Writes all of the bytes, waiting while a non-blocking stream is full;
// false when they could not all be written.
inline bool os_write_all(HostHandle handle, const char* bytes, std::size_t count)
{
    while (count > 0) {
        std::uint16_t chunk = count < 0x8000 ? static_cast<std::uint16_t>(count) : 0x8000;
        std::uint16_t written = 0;
        if (os_write(handle, reinterpret_cast<const std::uint8_t*>(bytes), chunk, &written) != 0 || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Whether the handle is a character device (terminal, null device, ...);
// a question the host cannot answer counts as "no".
bool os_is_char_device(HostHandle handle);

// Whether the handle is an interactive terminal.
bool os_is_terminal(HostHandle handle);

// One byte to the process's standard output by its own call; the outcome is
// of no interest to the caller.
void os_put_byte(std::uint8_t byte);

// --- Reads that can wait, under a time bound --------------------------------
// A read of a regular file always comes back; a read of a pipe waits for a
// writer that may neither write nor close. A bound is a deadline for the
// reads of one run on such a handle, kept by the run's own calls: it sets
// no timer and catches no signal, so a sandbox that refuses or kills timer
// calls, or a signal left pending by whoever started the process, changes
// nothing, and runs on several threads each keep their own bound.

struct HostBound {
    double deadline; // on os_seconds_now's clock
    bool passed;     // a read came back at the deadline: the run was cut short
    bool unkept;     // the system would not wait with a limit: reads waited as long as it took
};

// Seconds on a clock that only goes forward; no timer is set.
double os_seconds_now();

// Reads as os_read does, from a handle whose read can wait, but no longer
// than the bound's deadline: past it, HOST_USER_BREAK with bound->passed
// set. Where the system refuses to wait with a limit, it reads without one
// and sets bound->unkept: the grading is no less right for it, and the
// judge's own limit on its checker still holds.
HostResult os_read_bounded(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got,
                           HostBound* bound);

// Reads a pipe on standard input to its end, or until the bound's deadline,
// dropping the bytes: a judge that feeds the contestant's output through a
// pipe would see its last writes fail if the adapter left with bytes unread.
void os_drain_input(const HostBound& bound);


// --- For a program that grades a whole contest -----------------------------

// The width of the terminal on standard error in columns; 0 when unknown.
int os_terminal_columns();

// How many CPUs this process may run on; 0 when unknown.
int os_usable_cpus();

// Swaps two existing paths in one step, so that each name always names one
// of them; false when the system cannot, and nothing was changed.
bool os_exchange_paths(const char* first, const char* second);

// --- For a judge that names no files ----------------------------------------

// Calls visit with the name of each entry of the current folder ("." and
// ".." left out); false when the folder cannot be listed.
bool os_each_name_here(void (*visit)(const char* name, void* context), void* context);
