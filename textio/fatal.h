// The fatal error report, the break key and device failures.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "textio/output.h"

constexpr std::uint16_t USER_BREAK_STATUS = 255;
constexpr std::uint16_t DEVICE_FAILURE_BASE = 150;
// The digits of the report's places, and of every other hexadecimal shown.
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes the 33-byte line "Runtime error CCC at UUUU:PPPP." CR LF straight to
// the process's standard output, a byte per host call, outcomes ignored.
// Leaves io_status alone.
void write_fatal_report(std::uint16_t code, FailingPlace place);

// The break key: ends the run as end_run(USER_BREAK_STATUS) does, no report.
[[noreturn]] void on_user_break();

// The code of device failure number n: DEVICE_FAILURE_BASE + (n AND 31).
std::uint16_t on_device_failure(std::uint16_t n);

// The program's code for a failed host call (result != 0). A break ends the
// run here and does not return. Leaves io_status alone.
std::uint16_t code_of_host_result(HostResult result);
