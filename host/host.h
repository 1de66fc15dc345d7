// What the grading run asks of its host: the only way it reaches the
// operating system. Everything above this header is portable: no platform
// type, header or #ifdef crosses it. Exactly one implementation is linked:
// process.cpp (a program of its own, over the system's services in os.h),
// embedded.cpp (a run inside a longer-lived program), or a test fake.
#pragma once

#include <cstdint>

// An opaque handle. 0, 1 and 2 are the process's standard input, output and
// error on every host; other values name files opened by host_open_read.
using HostHandle = int;

constexpr HostHandle HOST_STDIN = 0;
constexpr HostHandle HOST_STDOUT = 1;
constexpr HostHandle HOST_STDERR = 2;

// Standard handles belong to the process, not to the program: never closed.
constexpr bool host_is_standard_handle(HostHandle h) { return h >= 0 && h <= 2; }

// What a host call reports. 0 is success; otherwise one of:
//   a plain error code from 1 to 0x7FFF, already mapped to the program's codes;
//   HOST_DEVICE_FAILURE | n: the device reported failure number n (0 to 31);
//   HOST_USER_BREAK: the break key ended a call that was waiting.
using HostResult = std::uint16_t;
constexpr HostResult HOST_DEVICE_FAILURE = 0x8000;
constexpr HostResult HOST_USER_BREAK = 0xFFFF;

// First call of the process: gives every closed standard handle a harmless
// occupant so that no file opened later can take its number, and makes a
// vanished pipe reader an error result instead of a signal.
void host_start_process();

// Installs the break-key handling. A break is remembered from then on.
void host_install_handlers();

// Puts back the handling that was in place before; returns whether the break
// key was pressed at any time while ours was installed.
bool host_withdraw_handlers();

// Opens an existing file for reading only; never creates one. A directory is
// refused with 5, as the program's codes have no "is a directory".
HostResult host_open_read(const char* name, HostHandle* handle);

// Reads up to max bytes at the file's position; *got = 0 is the end of data.
HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got);

HostResult host_close(HostHandle handle);

// Writes count bytes, continuing short writes until all are taken or the
// host stops taking them; *written says how many went out, even on failure.
HostResult host_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count,
                      std::uint16_t* written);

// Whether the handle is a character device (terminal, null device, ...);
// a question the host cannot answer counts as "no".
bool host_is_char_device(HostHandle handle);

// One byte to the process's standard output by its own call; the outcome is
// of no interest to the caller.
void host_put_byte(std::uint8_t byte);

[[noreturn]] void host_exit(std::uint8_t status);
