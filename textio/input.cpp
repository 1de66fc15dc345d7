#include "textio/input.h"

#include <algorithm>
#include <cstring>

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/io_status.h"

namespace {

constexpr std::uint8_t LAST_BLANK = 0x20;
constexpr int NO_BYTE = -1;

void store_host_failure(HostResult result) { set_io_status(code_of_host_result(result)); }

bool is_blank(int byte) { return byte <= LAST_BLANK; }

// Reads the next block into the buffer; false at the end of data, where
// the buffer stays as it is: empty for reading but holding the file's last
// block, whose bytes a report may still show.
inline bool load_block(TextFile& file)
{
    std::uint16_t got = 0;
    HostResult result = host_read(file.handle, file.buffer, TEXT_BUFFER_SIZE, &got);
    if (result == 0 && got == 0)
        return false;
    file.buffer_offset += file.buffer_end;
    file.buffer_pos = 0;
    file.buffer_end = result == 0 ? got : 0;
    if (result != 0)
        store_host_failure(result);
    return true;
}

// A refill that the log has asked to watch: the first block is about to
// leave the buffer, or a full token's next byte comes with this read.
[[gnu::cold]] [[gnu::noinline]] void refill_noting(TextFile& file)
{
    ScanLog& log = file.log;
    if (file.buffer_offset == 0 && file.buffer_end != 0) {
        std::memcpy(log.first_block, file.buffer, file.buffer_end);
        log.first_block_length = file.buffer_end;
    }
    bool loaded = load_block(file);
    if (log.unseen_after != 0 && (!loaded || file.buffer_end != 0)) {
        // The byte after the token begins this block, or there is none.
        TokenCut cut = loaded && !is_blank(file.buffer[0]) ? TokenCut::yes : TokenCut::no;
        if (log.token_cut == TokenCut::unseen && log.token_scan.stop == log.unseen_after)
            log.token_cut = cut;
        TokenPlace& first = log.first_cut_token;
        if (first.cut == TokenCut::unseen && first.offset + first.length == log.unseen_after) {
            first.cut = cut;
            if (cut == TokenCut::no)
                first = TokenPlace{};
        }
        log.unseen_after = 0;
    }
    // The first block is in the buffer after the first read that brought bytes.
    log.watch_refill = (file.buffer_offset == 0 && file.buffer_end != 0) || log.unseen_after != 0;
}

// One test of a flag per block beside the read: what the log notes at a
// refill costs nothing on the blocks it does not watch.
void refill_buffer(TextFile& file)
{
    if (file.log.watch_refill) {
        refill_noting(file);
        return;
    }
    load_block(file);
}

// The next unread byte, refilling an empty buffer; NO_BYTE at the end of
// data or after a failed read. The data end is not remembered: the next
// call asks the host again.
inline int next_byte(TextFile& file)
{
    if (file.buffer_pos < file.buffer_end)
        return file.buffer[file.buffer_pos];
    refill_buffer(file);
    if (file.buffer_pos < file.buffer_end)
        return file.buffer[file.buffer_pos];
    return NO_BYTE;
}

// Whether a reading operation may go on: a pending code makes every read a
// no-op, so the code of the first failure is the one the caller sees.
bool scan_may_start(const TextFile& file)
{
    if (io_status() != 0)
        return false;
    if (file.state != FileState::open_for_reading) {
        set_io_status(CODE_READ_NOT_OPEN);
        return false;
    }
    return true;
}

// How a scan ends at a byte that it leaves.
ScanEnd end_at(int byte)
{
    if (byte == END_OF_FILE_MARK)
        return ScanEnd::end_mark;
    if (byte == CR)
        return ScanEnd::line_end;
    return is_blank(byte) ? ScanEnd::other_blank : ScanEnd::non_blank;
}

// How a scan ends when next_byte has none: the code of a failed read is
// pending then, as no scan starts while one is.
ScanEnd end_without_byte() { return io_status() != 0 ? ScanEnd::read_failed : ScanEnd::data_end; }

// Whether any of the 16 bytes at from is one a seek stops at: 0x1A, a CR
// when it stops at line ends, a non-blank.
#if defined(__GNUC__) && !defined(TAMOR_PORTABLE_SCAN)
// GCC's vector extension (clang has it too): one compare per kind of stop.
template <bool STOP_AT_CR>
bool block_has_stop(const std::uint8_t* from)
{
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    Bytes block;
    std::memcpy(&block, from, sizeof block);
    auto stops = (block > LAST_BLANK) | (block == END_OF_FILE_MARK);
    if (STOP_AT_CR)
        stops |= block == CR;
    std::uint64_t halves[2];
    std::memcpy(halves, &stops, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
#else
// Any other compiler: eight bytes at a time in a 64-bit word. Each test is
// exact for "some byte of the word": a carry can only run out of a byte
// that is itself a stop, and the search after this finds the first one.
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;
constexpr std::uint64_t TOP_BITS = EACH_BYTE * 0x80;

// Some byte above LAST_BLANK: adding 0x7F - LAST_BLANK sets the top bit
// of every byte from LAST_BLANK + 1 to 0x7F, and the bytes from 0x80 up
// have it already.
constexpr bool has_above_blank(std::uint64_t word)
{
    return (((word + EACH_BYTE * (0x7F - LAST_BLANK)) | word) & TOP_BITS) != 0;
}

// Some byte equal to value: a byte of 0 after the exclusive or.
constexpr bool has_byte(std::uint64_t word, std::uint8_t value)
{
    std::uint64_t x = word ^ (EACH_BYTE * value);
    return ((x - EACH_BYTE) & ~x & TOP_BITS) != 0;
}

template <bool STOP_AT_CR>
bool block_has_stop(const std::uint8_t* from)
{
    std::uint64_t halves[2];
    std::memcpy(halves, from, sizeof halves);
    for (std::uint64_t word : halves)
        if (has_above_blank(word) || has_byte(word, END_OF_FILE_MARK) || (STOP_AT_CR && has_byte(word, CR)))
            return true;
    return false;
}
#endif

// The first byte from..end that a seek stops at, or end. Blank runs are
// passed 16 bytes at a time: megabytes of blank lines then cost little
// more than their reads.
template <bool STOP_AT_CR>
const std::uint8_t* first_stop(const std::uint8_t* from, const std::uint8_t* end)
{
    while (end - from >= 16 && !block_has_stop<STOP_AT_CR>(from))
        from += 16;
    return std::find_if(from, end, [](std::uint8_t byte) {
        return byte == END_OF_FILE_MARK || (STOP_AT_CR && byte == CR) || !is_blank(byte);
    });
}

// Consumes blanks until a byte that the caller's rule stops at, and says
// how it ended. 0x1A is tested first: it is never consumed.
template <bool STOP_AT_CR>
ScanEnd seek(TextFile& file)
{
    if (!scan_may_start(file))
        return ScanEnd::not_started;
    for (;;) {
        if (next_byte(file) == NO_BYTE)
            return end_without_byte();
        // A whole block of blanks is passed in one search, with buffer_pos
        // stored once.
        const std::uint8_t* stop = first_stop<STOP_AT_CR>(file.buffer + file.buffer_pos, file.buffer + file.buffer_end);
        file.buffer_pos = static_cast<std::uint16_t>(stop - file.buffer);
        if (file.buffer_pos < file.buffer_end)
            return end_at(*stop);
    }
}

// A seek is true unless it stopped at a non-blank byte.
template <bool STOP_AT_CR>
bool recorded_seek(TextFile& file, ScanRecord& record)
{
    std::uint64_t start = read_position(file);
    ScanEnd end = seek<STOP_AT_CR>(file);
    record = ScanRecord{start, read_position(file), end};
    return end != ScanEnd::non_blank;
}

// A token as collect_token takes it, before it goes into the log.
struct Token {
    std::uint8_t bytes[TOKEN_MAX];
    std::uint8_t length;
    TokenCut cut;
};

// Skips blanks and collects one token into *token; how the scan ended. The
// log is left alone: a break during one of its reads ends the run there,
// and the log must still tell the scan before it whole.
ScanEnd collect_token(TextFile& file, Token* token)
{
    token->length = 0;
    token->cut = TokenCut::no;
    if (!scan_may_start(file))
        return ScanEnd::not_started;
    int byte = next_byte(file);
    while (byte != NO_BYTE && byte != END_OF_FILE_MARK && is_blank(byte)) {
        ++file.buffer_pos;
        byte = next_byte(file);
    }
    if (byte == NO_BYTE)
        return end_without_byte();
    if (byte == END_OF_FILE_MARK)
        return ScanEnd::end_mark;

    std::uint8_t length = 0;
    // At TOKEN_MAX the next byte is not taken: it begins the next token.
    do {
        token->bytes[length++] = static_cast<std::uint8_t>(byte);
        ++file.buffer_pos;
    } while (length < TOKEN_MAX && (byte = next_byte(file)) != NO_BYTE && !is_blank(byte));
    token->length = length;
    if (length == TOKEN_MAX) {
        // Whether it was cut is noted from the buffer, never by reading on:
        // a read here would change which call of the run fails.
        if (file.buffer_pos < file.buffer_end) {
            token->cut = is_blank(file.buffer[file.buffer_pos]) ? TokenCut::no : TokenCut::yes;
        } else {
            token->cut = TokenCut::unseen;
            file.log.unseen_after = read_position(file);
            file.log.watch_refill = true;
        }
        return ScanEnd::token_full;
    }
    return byte == NO_BYTE ? end_without_byte() : end_at(byte);
}

int digit_value(std::uint8_t byte, bool hexadecimal)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (hexadecimal && byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (hexadecimal && byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

// Why a token is refused from byte i on, where a non-digit or too many
// digits stopped the reading: a non-digit anywhere in it is named first,
// as a token that holds one is no number at all. Runs on refusals only.
[[gnu::cold]] NumberFault refusal(const std::uint8_t* token, std::size_t length, std::size_t i, bool hexadecimal,
                                  std::uint8_t* fault_index)
{
    for (std::size_t j = i; j < length; ++j) {
        if (digit_value(token[j], hexadecimal) < 0) {
            *fault_index = static_cast<std::uint8_t>(j);
            return NumberFault::bad_digit;
        }
    }
    *fault_index = static_cast<std::uint8_t>(i);
    return NumberFault::too_large;
}

} // namespace

NumberFault read_number(const std::uint8_t* token, std::size_t length, std::int32_t* value, bool* hexadecimal_token,
                        std::uint8_t* fault_index)
{
    std::size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        ++i;
    }
    bool hexadecimal = i < length && token[i] == '$';
    *hexadecimal_token = hexadecimal;
    if (hexadecimal)
        ++i;
    *fault_index = static_cast<std::uint8_t>(i);
    if (i == length)
        return hexadecimal ? NumberFault::no_hex_digit : NumberFault::sign_only;

    const std::uint32_t base = hexadecimal ? 16 : 10;
    std::uint32_t accumulator = 0;
    for (; i < length; ++i) {
        int digit = digit_value(token[i], hexadecimal);
        // Refusing from 2^28 on keeps accumulator * base + digit inside 32 bits.
        if (digit < 0 || accumulator >= (1u << 28))
            return refusal(token, length, i, hexadecimal, fault_index);
        accumulator = accumulator * base + static_cast<std::uint32_t>(digit);
    }

    if (hexadecimal) {
        // Hexadecimal is a bit pattern: no range test, "-" negates modulo 2^32.
        if (negative)
            accumulator = 0u - accumulator;
        *value = static_cast<std::int32_t>(accumulator);
        return NumberFault::none;
    }
    if (accumulator > (negative ? 2147483648u : 2147483647u)) {
        *fault_index = static_cast<std::uint8_t>(length - 1);
        return NumberFault::too_large;
    }
    *value = static_cast<std::int32_t>(negative ? 0u - accumulator : accumulator);
    return NumberFault::none;
}

void open_for_reading(TextFile& file, const char* name)
{
    std::size_t length = 0;
    while (length < FILE_NAME_MAX && name[length] != '\0') {
        file.name[length] = name[length];
        ++length;
    }
    file.name[length] = '\0';
    file.handle = HOST_STDIN;
    file.state = FileState::not_open;
    file.buffer_pos = 0;
    file.buffer_end = 0;
    file.buffer_offset = 0;
    file.log = ScanLog{};
    file.log.watch_refill = true; // the first read brings the first block

    if (length == 0) {
        file.state = FileState::open_for_reading;
        return;
    }
    HostHandle handle = HOST_STDIN;
    HostResult result = host_open_read(file.name, &handle);
    if (result != 0) {
        store_host_failure(result);
        return;
    }
    file.handle = handle;
    file.state = FileState::open_for_reading;
}

bool seek_line_end(TextFile& file) { return recorded_seek<true>(file, file.log.line_seek); }

bool seek_file_end(TextFile& file) { return recorded_seek<false>(file, file.log.file_seek); }

std::int32_t read_integer(TextFile& file)
{
    ScanLog& log = file.log;
    std::uint64_t start = read_position(file);
    Token token;
    ScanEnd end = collect_token(file, &token);
    std::uint64_t stop = read_position(file);
    // The scan's record is written whole, once no read of it is left.
    std::memcpy(log.token, token.bytes, token.length);
    log.token_length = token.length;
    log.token_cut = token.cut;
    log.token_scan = ScanRecord{start, stop, end};
    log.token_hexadecimal = false;
    log.token_fault = NumberFault::none;
    if (log.token_length == 0)
        return 0;
    TokenPlace place{stop - log.token_length, log.token_length, log.token_cut};
    if (log.token_cut != TokenCut::no && log.first_cut_token.length == 0)
        log.first_cut_token = place;

    // A read that failed mid-token still leaves the part already taken: it
    // is converted, and only an invalid part replaces the read's code.
    std::int32_t value = 0;
    log.token_fault = read_number(log.token, log.token_length, &value, &log.token_hexadecimal, &log.fault_index);
    if (log.token_fault != NumberFault::none) {
        set_io_status(CODE_INVALID_NUMBER);
        return 0;
    }
    if (log.token_hexadecimal && log.first_hex_token.length == 0)
        log.first_hex_token = place;
    return value;
}

void skip_line(TextFile& file)
{
    if (!scan_may_start(file))
        return;
    for (;;) {
        int byte = next_byte(file);
        if (byte == NO_BYTE || byte == END_OF_FILE_MARK)
            return;
        ++file.buffer_pos;
        if (byte == CR) {
            // An LF belongs to the line end only right after its CR, even
            // when the CR closed a block and the LF opens the next one.
            if (next_byte(file) == LF)
                ++file.buffer_pos;
            return;
        }
    }
}

void close_file(TextFile& file)
{
    if (file.state != FileState::open_for_reading) {
        set_io_status(CODE_CLOSE_NOT_OPEN);
        return;
    }
    if (!host_is_standard_handle(file.handle)) {
        HostResult result = host_close(file.handle);
        if (result != 0)
            store_host_failure(result);
    }
    // Emptied, not cleared: the block stays at hand for a report on the run.
    file.state = FileState::not_open;
    file.buffer_pos = file.buffer_end;
}

bool parse_integer(const std::uint8_t* token, std::size_t length, std::int32_t* value)
{
    bool hexadecimal = false;
    std::uint8_t fault_index = 0;
    return read_number(token, length, value, &hexadecimal, &fault_index) == NumberFault::none;
}
