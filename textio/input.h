// Text files read with the legacy rules: bytes 0x00-0x20 are blanks, only CR
// ends a line, 0x1A ends the data, and numbers are tokens of at most 32 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "textio/scan_log.h"

constexpr std::size_t FILE_NAME_MAX = 79;
constexpr std::uint8_t END_OF_FILE_MARK = 0x1A;
constexpr std::uint8_t CR = 0x0D; // the only byte that ends a line
constexpr std::uint8_t LF = 0x0A; // part of a line end only right after a CR

enum class FileState : std::uint8_t { not_open, open_for_reading };

struct TextFile {
    char name[FILE_NAME_MAX + 1]; // always zero-terminated
    HostHandle handle;
    FileState state;
    std::uint8_t buffer[TEXT_BUFFER_SIZE];
    std::uint16_t buffer_pos; // next unread byte; 0 <= buffer_pos <= buffer_end <= 128
    std::uint16_t buffer_end; // valid bytes in buffer
    // File offset of buffer[0]. The block last read stays in the buffer
    // after the end of data and after close_file, read to its end.
    std::uint64_t buffer_offset;
    ScanLog log;
};

// The file offset of the next unread byte.
inline std::uint64_t read_position(const TextFile& file) { return file.buffer_offset + file.buffer_pos; }

// Opens the named file for reading (an empty name: standard input). Runs
// whatever io_status holds; a failure replaces io_status with the host's
// code, a success leaves it alone.
void open_for_reading(TextFile& file, const char* name);

// True when the current line holds no further non-blank byte (CR, 0x1A or
// the end of data ends it). Consumes blanks, never the byte it stops at.
// Sets 104 (not open) or the read code; true without reading while io_status != 0.
bool seek_line_end(TextFile& file);

// True when no non-blank byte comes before 0x1A or the end of data. Consumes
// blanks and line ends, never the byte it stops at. io_status as seek_line_end.
bool seek_file_end(TextFile& file);

// Skips blanks, takes one token and converts it. 0 without error when no
// token is left; 0 with io_status 106 for an invalid token; 0 without reading
// while io_status != 0. Sets 104 (not open) or the read code.
std::int32_t read_integer(TextFile& file);

// Consumes up to and including the next CR (and an LF right after it), or up
// to 0x1A or the end of data. Does nothing while io_status != 0; sets 104 or the read code.
void skip_line(TextFile& file);

// Closes the file (standard handles stay open) and drops unread bytes. Runs
// whatever io_status holds; sets 103 when not open, or the host's close code.
void close_file(TextFile& file);

// Converts a token of 1 to TOKEN_MAX bytes: decimal, or "$" hexadecimal, with
// one optional sign. False for an invalid token. Touches no state.
bool parse_integer(const std::uint8_t* token, std::size_t length, std::int32_t* value);

// parse_integer, saying why a token is refused (none when it is taken) and
// at which of its bytes, and whether it is hexadecimal.
NumberFault read_number(const std::uint8_t* token, std::size_t length, std::int32_t* value, bool* hexadecimal,
                        std::uint8_t* fault_index);
