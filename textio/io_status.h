// The one pending error code shared by the whole text I/O layer.
#pragma once

#include <cstdint>

// The pending code; 0 when no error is pending.
std::uint16_t io_status();

// Stores a code, replacing any code already pending.
void set_io_status(std::uint16_t code);

// Returns the pending code and resets io_status to 0.
std::uint16_t take_io_status();

// What the latest take_io_status returned.
std::uint16_t last_taken_io_status();
