// The operating system's services that only the contest command needs:
// threads it can do without, files opened beneath a folder without
// following links, and the report's files written, flushed and locked.
// Apart from os.h so that the checker judges compile stays without them:
// threads need -pthread on older C libraries. contest_posix.cpp and
// contest_win32.cpp implement it.
//
// Each call that can fail gives 0 or a <cerrno> number (Windows' errors are
// put into those), which std::generic_category() puts into words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/os.h"

// --- Threads ----------------------------------------------------------------

struct OsThread;

// Starts run(argument) on a thread of its own; nullptr when the system
// makes no more threads (memory, a limit), which the caller lives with.
OsThread* os_start_thread(void (*run)(void*), void* argument);

// Waits for the thread's end and frees what os_start_thread took.
void os_join_thread(OsThread* thread);

// --- Opening beneath a folder -----------------------------------------------

// A file or folder opened by the calls below; not a HostHandle.
using OsFile = std::intptr_t;

// Opens a folder to open files beneath it (os_open_beneath); the links in
// its own path are followed.
int os_open_folder(const char* path, OsFile* folder);

// Opens the file at relative (parts joined by '/', none empty, . or ..)
// beneath the folder (opened by os_open_folder from folder_path), as
// os_open_at_once does, without following a symbolic link in any part of
// relative: ELOOP then, with *link_end the length of relative up to the end
// of the part that is a link (0 for any other failure). No link put in
// place while the open goes can lead it elsewhere: it is one openat2 with
// RESOLVE_NO_SYMLINKS where the kernel has it, else a walk that opens one
// part at a time from the one before with O_NOFOLLOW. (On Windows each
// part is checked before the whole path is opened: there a link put in
// between the check and the open is not seen.)
int os_open_beneath(OsFile folder, const char* folder_path, const char* relative, HostHandle* handle,
                    HostFileKind* kind, std::size_t* link_end);

// --- Files the contest writes -----------------------------------------------

// Creates a new file for writing; EEXIST when the name is taken, by a link
// too, which is never followed.
int os_create_file(const char* path, OsFile* file);

// Opens an existing regular file to read it (and lock it) without
// following a link at its name; ELOOP for a link.
int os_open_existing(const char* path, OsFile* file);

// Writes all of the bytes.
int os_write_file(OsFile file, const char* bytes, std::size_t count);

// Reads up to max bytes; *got = 0 at the end.
int os_read_file(OsFile file, char* bytes, std::size_t max, std::size_t* got);

// Makes the file's data and size durable (fsync).
int os_flush_file(OsFile file);

void os_close_file(OsFile file);

// Takes the file's lock, which the system drops when the process ends,
// however it ends; EWOULDBLOCK when another process holds it.
int os_lock_file(OsFile file);

// Makes the folder's entries (files created, renamed or removed in it)
// durable; where the system has no such flush (Windows) 0 and nothing done.
int os_flush_folder(const char* path);
