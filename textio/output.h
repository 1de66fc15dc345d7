// Standard output, the start of a run and its one ending.
#pragma once

#include <cstdint>
#include "textio/text_view.h"

#include "host/host.h"
#include "host/run_local.h"

constexpr std::uint16_t OUTPUT_BUFFER_SIZE = 128;

// Where a checked step lies: a code unit and a place within it. (0, 0) is no
// step at all; every checked step has a pair of its own.
struct FailingPlace {
    std::uint16_t unit;
    std::uint16_t offset;
};
constexpr bool operator==(FailingPlace a, FailingPlace b) { return a.unit == b.unit && a.offset == b.offset; }
constexpr bool operator!=(FailingPlace a, FailingPlace b) { return !(a == b); }
constexpr FailingPlace NO_FAILING_PLACE{0, 0};
constexpr bool is_failing_place(FailingPlace place) { return place != NO_FAILING_PLACE; }

struct OutputStream {
    HostHandle handle;
    bool open_for_writing;
    bool is_device; // asked once, when the stream is bound
    std::uint8_t buffer[OUTPUT_BUFFER_SIZE];
    std::uint16_t held; // 0 to 127 between operations
};

struct EndingRecord {
    std::uint16_t exit_code;
    FailingPlace failing_place;
    bool interrupted; // the break key ended the run, or turned its ending into an interrupted one
};

// The run's state (RUN_LOCAL: the process's, or each thread's own).
extern RUN_LOCAL OutputStream standard_output;
extern RUN_LOCAL EndingRecord ending;

// First call of the process: zeroes the layer's state and io_status,
// installs the break handling and binds the standard streams.
void start_run();

// Blanks up to width, then the text. Does nothing while io_status != 0;
// sets 105 when standard output is not open, or the code of a failed flush.
void write_text(TextView text, std::int16_t width);

// The value in decimal ("-" and digits, no "+"), written as write_text does.
void write_integer(std::int32_t value, std::int16_t width);

// CR LF; on a character device the held bytes are passed on too.
// io_status as write_text.
void write_line_end();

// Returns when io_status is 0; otherwise ends the run through fail_run with
// io_status and the given place. Never resets io_status.
void check_io(FailingPlace place);

// The ending with no failing place; the exit status is the low 8 bits of
// status (or of a failed last flush's code when status is 0).
[[noreturn]] void end_run(std::uint16_t status);

// The ending of a fatal error: records place, writes the report line last,
// exit status = low 8 bits of code.
[[noreturn]] void fail_run(std::uint16_t code, FailingPlace place);
