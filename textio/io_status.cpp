/*
 * Holds the run's one pending error code, plus what the latest take returned, which survives the
 * reset.
 */
#include "textio/io_status.h"

#include "host/run_local.h"

namespace {
// Starts at 0 as a static, so no error is pending.
RUN_LOCAL std::uint16_t pending_code;
RUN_LOCAL std::uint16_t taken_code;
}

std::uint16_t io_status() { return pending_code; }

void set_io_status(std::uint16_t code) { pending_code = code; }

std::uint16_t take_io_status()
{
    std::uint16_t code = pending_code;
    pending_code = 0;
    taken_code = code;
    return code;
}

std::uint16_t last_taken_io_status() { return taken_code; }
