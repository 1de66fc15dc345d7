// What the reading of a text file has found, for whoever reports on a run.
// It is written per block, per scan and per token, never per byte, and the
// reading itself never looks at it. A scan's record is written once the
// scan has ended: a break during one of its reads ends the run inside it,
// and the log then tells the scans before it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t TEXT_BUFFER_SIZE = 128;
constexpr std::size_t TOKEN_MAX = 32;

// How a scan ended: the byte it stopped at (left unread), or why it read no further.
enum class ScanEnd : std::uint8_t {
    none,        // no scan of that kind has run since the file was opened
    not_started, // io_status was pending or the file not open: nothing read
    line_end,    // a CR
    end_mark,    // a 0x1A
    other_blank, // a token ended by any other blank
    non_blank,   // a seek at a byte 0x21-0xFF
    token_full,  // a token of TOKEN_MAX bytes; the byte after it not taken
    data_end,    // the host had no more bytes
    read_failed, // the host refused a read; io_status holds its code
};

// One scan as file offsets: where the next unread byte was when it began,
// and where it was when the scan ended (the byte it stopped at, if any).
struct ScanRecord {
    std::uint64_t start;
    std::uint64_t stop;
    ScanEnd end;
};

// Whether a token of TOKEN_MAX bytes was cut: the byte after it is a
// non-blank, which the next read takes as the start of another token.
enum class TokenCut : std::uint8_t {
    no,     // shorter than TOKEN_MAX, or followed by a blank or the end of data
    yes,    // followed by a non-blank
    unseen, // the byte after it has not been read (yet)
};

// Where a token lay in the file; length 0 for none.
struct TokenPlace {
    std::uint64_t offset;
    std::uint8_t length;
    TokenCut cut;
};

// Why the number reader refused a token.
enum class NumberFault : std::uint8_t {
    none,           // it was taken
    sign_only,      // a sign with nothing after it
    no_hex_digit,   // "$" (after an optional sign) with nothing after it
    bad_digit,      // the byte at fault_index is the first that is no digit of the token's base
    too_large,      // all digits, but more than 32 bits hold (decimal: outside the 32-bit range)
};

struct ScanLog {
    ScanRecord line_seek;  // the latest seek_line_end
    ScanRecord file_seek;  // the latest seek_file_end
    ScanRecord token_scan; // the latest read_integer; its token ends at stop
    std::uint8_t token[TOKEN_MAX]; // that token's bytes
    std::uint8_t token_length;
    TokenCut token_cut;        // whether that token was cut
    bool token_hexadecimal;    // that token began with "$" (after an optional sign)
    NumberFault token_fault;   // why that token was refused; none when it was taken
    std::uint8_t fault_index;  // the byte of the token that the refusal is about
    TokenPlace first_hex_token; // the first valid "$" token
    TokenPlace first_cut_token; // the first token cut at TOKEN_MAX bytes, or whose cut is unseen
    // The end of a token of TOKEN_MAX bytes whose next byte was not in the
    // buffer; 0 for none. The block read next begins there and settles it.
    std::uint64_t unseen_after;
    // The next refill has something to note: the first block leaving the
    // buffer, or the byte after a full token arriving.
    bool watch_refill;
    // The file's first block, kept once another replaces it in the buffer,
    // so that positions in it keep their line numbers.
    std::uint8_t first_block[TEXT_BUFFER_SIZE];
    std::uint16_t first_block_length;
};
