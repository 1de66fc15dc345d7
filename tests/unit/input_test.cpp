// Text input over the in-memory host: tokens, blanks, line and data ends,
// block boundaries, how many bytes are asked of the host, and io_status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "textio/input.h"
#include "textio/io_status.h"
#include "textio/output.h"

namespace {

const std::string FILE_NAME = "in.txt";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

class Input : public ::testing::Test {
protected:
    TextFile file{};

    // A fresh host holding bytes as the one file, opened, with no code pending.
    void open(const std::string& bytes)
    {
        fake_host::reset();
        take_io_status();
        fake_host::add_file(FILE_NAME, bytes);
        file = TextFile{};
        open_for_reading(file, FILE_NAME.c_str());
        ASSERT_EQ(io_status(), 0);
        ASSERT_EQ(file.state, FileState::open_for_reading);
    }

    // The next unread byte in the buffer, or -1 when the buffer is empty.
    int next_unread() const
    {
        return file.buffer_pos < file.buffer_end ? file.buffer[file.buffer_pos] : -1;
    }
};

// ---------------------------------------------------------------- numbers

struct TokenCase {
    const char* label;
    std::string token;
    std::int32_t value;
    std::uint16_t status;
    bool has_next = false;      // a piece of the token is left for the next read
    std::int32_t next_value = 0;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.label; }

class Tokens : public Input, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(Tokens, ReadIntegerGivesValueAndStatus)
{
    const TokenCase& c = GetParam();
    open(c.token + "\r\n");
    EXPECT_EQ(read_integer(file), c.value);
    EXPECT_EQ(take_io_status(), c.status);
    if (c.has_next) {
        EXPECT_EQ(read_integer(file), c.next_value);
        EXPECT_EQ(take_io_status(), 0);
    }
    // Nothing is left but the line end.
    EXPECT_EQ(read_integer(file), 0);
    EXPECT_EQ(take_io_status(), 0);
}

const std::string ONES_33(33, '1');
const std::string ZEROS_32_THEN_1 = std::string(32, '0') + "1";
const std::string MINUS_22_ZEROS_2147483648 = std::string("-").append(22, '0').append("2147483648");
const std::string PLUS_PADDED_12 = std::string("+").append(29, '0').append("12");
const std::string HEX_PADDED_DEADBEEF = std::string("$").append(23, '0').append("DEADBEEF");

INSTANTIATE_TEST_SUITE_P(
    ResultsTable, Tokens,
    ::testing::Values(
        TokenCase{"plain", "12", 12, 0}, TokenCase{"plus", "+5", 5, 0}, TokenCase{"minus_zero", "-0", 0, 0},
        TokenCase{"lone_plus", "+", 0, 106}, TokenCase{"lone_minus", "-", 0, 106},
        TokenCase{"lone_dollar", "$", 0, 106}, TokenCase{"minus_dollar", "-$", 0, 106},
        TokenCase{"hex_lower", "$ff", 255, 0}, TokenCase{"hex_negated", "-$10", -16, 0},
        TokenCase{"hex_plus", "+$1f", 31, 0}, TokenCase{"hex_leading_zeros", "$0000000000FF", 255, 0},
        TokenCase{"hex_all_ones", "$FFFFFFFF", -1, 0}, TokenCase{"hex_all_ones_negated", "-$FFFFFFFF", 1, 0},
        TokenCase{"hex_top_bit", "$80000000", -2147483648, 0},
        TokenCase{"hex_nine_digits", "$100000000", 0, 106}, TokenCase{"hex_bad_digit", "$1g", 0, 106},
        TokenCase{"max", "2147483647", 2147483647, 0}, TokenCase{"max_plus_one", "2147483648", 0, 106},
        TokenCase{"min", "-2147483648", -2147483648, 0}, TokenCase{"min_minus_one", "-2147483649", 0, 106},
        TokenCase{"trailing_letters", "12abc", 0, 106}, TokenCase{"exponent", "1e3", 0, 106},
        TokenCase{"fraction", "1.5", 0, 106}, TokenCase{"c_hex", "0x10", 0, 106},
        TokenCase{"two_signs", "+-5", 0, 106},
        TokenCase{"thirty_three_ones", ONES_33, 0, 106, true, 1},
        TokenCase{"thirty_two_zeros_then_1", ZEROS_32_THEN_1, 0, 0, true, 1},
        TokenCase{"min_padded_to_33", MINUS_22_ZEROS_2147483648, -214748364, 0, true, 8},
        // Beyond the table: limits a careless accumulator gets wrong.
        TokenCase{"wraps_to_ten_in_32_bits", "4294967306", 0, 106},
        TokenCase{"hex_min_negated", "-$80000000", -2147483648, 0},
        TokenCase{"hex_max_positive", "$7FFFFFFF", 2147483647, 0},
        TokenCase{"hex_sign_after_dollar", "$-5", 0, 106}, TokenCase{"sign_at_end", "5-", 0, 106},
        TokenCase{"plus_zero_padded_32", PLUS_PADDED_12, 12, 0},
        TokenCase{"hex_zeros_then_8_digits", HEX_PADDED_DEADBEEF, static_cast<std::int32_t>(0xDEADBEEFu), 0}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.label); });

TEST_F(Input, NoTokenLeftGivesZeroWithoutError)
{
    for (const std::string& bytes : {std::string(), std::string(" \t\r\n \r\n"), std::string("\x1A" "12")}) {
        open(bytes);
        EXPECT_EQ(read_integer(file), 0) << "file " << ::testing::PrintToString(bytes);
        EXPECT_EQ(io_status(), 0);
    }
}

// Blanks end a token and are skipped; 0x7F and up are token bytes that no
// number may hold.
TEST_F(Input, ByteClassesInsideTokens)
{
    struct Case {
        std::uint8_t byte;
        bool blank;
    };
    const Case cases[] = {{0x00, true}, {0x09, true}, {0x0A, true}, {0x0D, true}, {0x1F, true},
                          {0x20, true}, {0x21, false}, {0x7F, false}, {0x80, false}, {0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int(c.byte));
        open(std::string("12") + char(c.byte) + "34\r\n");
        if (c.blank) {
            EXPECT_EQ(read_integer(file), 12);
            EXPECT_EQ(read_integer(file), 34);
            EXPECT_EQ(io_status(), 0);
        } else {
            EXPECT_EQ(read_integer(file), 0);
            EXPECT_EQ(take_io_status(), 106);
            // The whole invalid token is consumed: nothing of it comes back.
            EXPECT_EQ(read_integer(file), 0);
            EXPECT_EQ(io_status(), 0);
        }
    }
}

TEST_F(Input, LongRunOfDigitsIsReadInPiecesOf32)
{
    open(std::string(38, '0') + "12" + " " + std::string(65, '1') + "\r\n");
    EXPECT_EQ(read_integer(file), 0);
    EXPECT_EQ(read_integer(file), 12); // six zeros and 12
    EXPECT_EQ(io_status(), 0);
    EXPECT_EQ(read_integer(file), 0); // 32 ones
    EXPECT_EQ(take_io_status(), 106);
    EXPECT_EQ(read_integer(file), 0); // 32 more
    EXPECT_EQ(take_io_status(), 106);
    EXPECT_EQ(read_integer(file), 1); // the 65th
    EXPECT_EQ(io_status(), 0);
}

// A token of exactly 32 bytes ending a block: the byte after it is not
// needed, so the next block is not asked for.
TEST_F(Input, FullTokenAtBlockEndAsksForNoMoreBytes)
{
    open(blanks(96) + std::string(30, '0') + "42" + "7");
    EXPECT_EQ(read_integer(file), 42);
    EXPECT_EQ(fake_host::stats().reads, 1);
    EXPECT_EQ(read_integer(file), 7);
}

TEST_F(Input, TokenSplitAcrossBlocksIsReadWhole)
{
    open(blanks(126) + "12345" + " 6");
    EXPECT_EQ(read_integer(file), 12345);
    EXPECT_EQ(fake_host::stats().reads, 2);
    EXPECT_EQ(read_integer(file), 6);
    EXPECT_EQ(io_status(), 0);

    open(blanks(127) + "-$FF" + "\r\n"); // the sign alone in the first block
    EXPECT_EQ(read_integer(file), -255);
    EXPECT_EQ(io_status(), 0);
}

// ------------------------------------------------ line ends, data ends

enum class Op { line_end, file_end, integer, skip, next_byte };

struct Step {
    Op op;
    std::int32_t expected = 0; // a seek's result (0/1), a value, or the next unread byte (-1: none)
};

struct ScanCase {
    const char* label;
    std::string bytes;
    std::vector<Step> steps;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.label; }

class Scans : public Input, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scans, OperationsInSequence)
{
    const ScanCase& c = GetParam();
    open(c.bytes);
    int index = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        switch (step.op) {
        case Op::line_end:
            EXPECT_EQ(seek_line_end(file), step.expected != 0);
            break;
        case Op::file_end:
            EXPECT_EQ(seek_file_end(file), step.expected != 0);
            break;
        case Op::integer:
            EXPECT_EQ(read_integer(file), step.expected);
            break;
        case Op::skip:
            skip_line(file);
            break;
        case Op::next_byte:
            EXPECT_EQ(next_unread(), step.expected);
            break;
        }
        EXPECT_EQ(io_status(), 0);
    }
}

const Step LINE_END{Op::line_end, 1}, NOT_LINE_END{Op::line_end, 0};
const Step FILE_END{Op::file_end, 1}, NOT_FILE_END{Op::file_end, 0};
const Step SKIP{Op::skip};
Step integer(std::int32_t v) { return Step{Op::integer, v}; }
Step next_is(int byte) { return Step{Op::next_byte, byte}; }

// The 128-byte block boundary lands right after offset 127.
const std::string CR_ENDS_BLOCK = blanks(126) + "1\r" + "\n2\r\n";
const std::string CR_LF_ACROSS_ALONE = blanks(127) + "\r"; // nothing after the CR

INSTANTIATE_TEST_SUITE_P(
    LineAndDataEnds, Scans,
    ::testing::Values(
        ScanCase{"empty_file", "", {LINE_END, FILE_END, integer(0), SKIP, LINE_END, next_is(-1)}},
        ScanCase{"blanks_only_file_end_takes_all", " \t\r\n \r\n", {FILE_END, next_is(-1), LINE_END}},
        ScanCase{"blanks_only_line_end_stops_at_cr", " \t\x01\r\n \r\n", {LINE_END, next_is('\r'), LINE_END, next_is('\r')}},
        ScanCase{"seeks_leave_the_number", " \t 7", {NOT_LINE_END, next_is('7'), NOT_FILE_END, NOT_LINE_END, integer(7)}},
        ScanCase{"eof_mark_ends_data_for_good", "12\x1A" "5 6\r\n",
                 {integer(12), integer(0), integer(0), LINE_END, FILE_END, SKIP, next_is(0x1A), integer(0)}},
        ScanCase{"eof_mark_after_blanks", "1 \r\n  \x1A" "9", {integer(1), SKIP, FILE_END, next_is(0x1A), SKIP, LINE_END}},
        ScanCase{"skip_line_stops_at_eof_mark", "ab cd\x1A" "9\r\n", {SKIP, next_is(0x1A), integer(0)}},
        ScanCase{"lf_only_runs_into_next_line", "1\n2\n3\n", {integer(1), NOT_LINE_END, SKIP, next_is(-1), integer(0), FILE_END}},
        ScanCase{"cr_without_lf", "1\r2", {integer(1), LINE_END, SKIP, next_is('2'), NOT_LINE_END, integer(2)}},
        ScanCase{"cr_cr_lf", "1\r\r\n2", {integer(1), SKIP, next_is('\r'), LINE_END, SKIP, next_is('2'), integer(2)}},
        ScanCase{"skip_line_leaves_eof_mark_after_cr", "1\r\x1A" "2", {SKIP, next_is(0x1A), integer(0)}},
        ScanCase{"lf_before_cr_is_part_of_line", "9\n\r\n4", {SKIP, next_is('4'), integer(4)}},
        ScanCase{"file_end_skips_cr", "\r\n\r\n 8", {NOT_FILE_END, next_is('8')}},
        ScanCase{"cr_last_in_block_lf_first_in_next", CR_ENDS_BLOCK, {integer(1), SKIP, next_is('2'), integer(2)}},
        ScanCase{"cr_last_byte_of_file", CR_LF_ACROSS_ALONE, {SKIP, next_is(-1), FILE_END}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.label); });

// The blank scan passes whole blocks of 16 bytes and then looks byte by
// byte: a stop must be found at every place in a block, after a run of any
// one blank, and whatever its value (the bytes around 0x80 and 0xA0 are
// where an arithmetic test of a whole word would go wrong).
TEST_F(Input, SeeksFindTheFirstStopWhereverItLies)
{
    const std::uint8_t stops[] = {0x21, 0x30, 0x7F, 0x80, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xFF, END_OF_FILE_MARK, CR};
    for (int filler = 0; filler <= 0x20; ++filler) {
        if (filler == END_OF_FILE_MARK || filler == CR)
            continue;
        for (std::uint8_t stop : stops) {
            for (std::size_t at = 0; at < 2 * TEXT_BUFFER_SIZE; ++at) {
                SCOPED_TRACE(::testing::Message() << "blank " << filler << ", stop " << int{stop} << " at " << at);
                // After a CR, which a seek to the file's end passes, a 7 stops it.
                std::string bytes(at, static_cast<char>(filler));
                bytes += static_cast<char>(stop);
                bytes += std::string(40, static_cast<char>(filler)) + "7";
                bool blank_stop = stop == END_OF_FILE_MARK || stop == CR;
                open(bytes);
                ASSERT_EQ(seek_line_end(file), blank_stop);
                ASSERT_EQ(read_position(file), at);
                open(bytes);
                ASSERT_EQ(seek_file_end(file), stop == END_OF_FILE_MARK);
                ASSERT_EQ(read_position(file), stop == CR ? at + 41 : at);
            }
        }
    }
}

// ---------------------------------------- how much is asked of the host

// A file of n bytes, blanks and a final 7: one read per block plus the
// read that finds the end, and the end is asked again by every operation.
TEST_F(Input, FilesAroundOneBlock)
{
    struct Case {
        std::size_t size;
        int reads_for_value; // up to and including the read that found the end
    };
    for (const Case& c : {Case{127, 2}, Case{128, 2}, Case{129, 3}, Case{256, 3}, Case{257, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes");
        open(blanks(c.size - 1) + "7");
        EXPECT_EQ(read_integer(file), 7);
        EXPECT_EQ(fake_host::stats().reads, c.reads_for_value);
        EXPECT_EQ(fake_host::bytes_read(FILE_NAME), c.size);
        EXPECT_TRUE(seek_file_end(file));
        EXPECT_EQ(read_integer(file), 0);
        skip_line(file);
        EXPECT_EQ(fake_host::stats().reads, c.reads_for_value + 3);
        EXPECT_EQ(io_status(), 0);
    }
}

TEST_F(Input, OneReadPerBlockOfManyTokens)
{
    std::string bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "1 "; // 1000 bytes, the last one a blank
    open(bytes);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(read_integer(file), 1) << "token " << i;
    EXPECT_EQ(fake_host::stats().reads, (1000 + 127) / 128);
    EXPECT_EQ(fake_host::bytes_read(FILE_NAME), 1000u);
    for (const auto& call : fake_host::calls())
        EXPECT_EQ(call.position % 128, 0u) << "a read that did not start a block";
}

// Once 0x1A has been met, no operation asks the host for anything more.
TEST_F(Input, NothingIsReadPastTheEndOfFileMark)
{
    struct Case {
        std::size_t mark_at;
        int reads;
    };
    for (const Case& c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{200, 2}}) {
        SCOPED_TRACE(::testing::Message() << "0x1A at " << c.mark_at);
        std::string bytes = blanks(c.mark_at) + "\x1A";
        if (c.mark_at > 0)
            bytes[0] = '5';
        while (bytes.size() < 600)
            bytes += "9 ";
        open(bytes);
        EXPECT_EQ(read_integer(file), c.mark_at > 0 ? 5 : 0);
        EXPECT_EQ(read_integer(file), 0);
        EXPECT_TRUE(seek_line_end(file));
        EXPECT_TRUE(seek_file_end(file));
        skip_line(file);
        EXPECT_EQ(read_integer(file), 0);
        EXPECT_EQ(next_unread(), 0x1A);
        EXPECT_EQ(fake_host::stats().reads, c.reads);
        EXPECT_EQ(fake_host::bytes_read(FILE_NAME), 128u * static_cast<std::size_t>(c.reads));
        EXPECT_EQ(io_status(), 0);
    }
}

// ---------------------------------------------------------------- status

// A pending code makes every reading operation a no-op: no host call, no
// byte consumed, the code kept.
TEST_F(Input, PendingCodeMakesReadsNoOps)
{
    open("42 43\r\n");
    set_io_status(161);
    EXPECT_TRUE(seek_line_end(file));
    EXPECT_TRUE(seek_file_end(file));
    EXPECT_EQ(read_integer(file), 0);
    skip_line(file);
    EXPECT_EQ(fake_host::stats().reads, 0);
    EXPECT_EQ(take_io_status(), 161);
    EXPECT_EQ(read_integer(file), 42);

    // Also on a file that is not open: the pending code wins over 104.
    TextFile closed{};
    set_io_status(7);
    EXPECT_EQ(read_integer(closed), 0);
    EXPECT_EQ(io_status(), 7);
}

TEST_F(Input, ReadingAFileNotOpenGives104)
{
    fake_host::reset();
    using Operation = void (*)(TextFile&);
    const Operation operations[] = {
        [](TextFile& f) { EXPECT_TRUE(seek_line_end(f)); },
        [](TextFile& f) { EXPECT_TRUE(seek_file_end(f)); },
        [](TextFile& f) { EXPECT_EQ(read_integer(f), 0); },
        [](TextFile& f) { skip_line(f); },
    };
    for (Operation operation : operations) {
        take_io_status();
        TextFile never_opened{};
        operation(never_opened);
        EXPECT_EQ(take_io_status(), 104);
    }
    EXPECT_EQ(fake_host::stats().reads, 0);
}

TEST_F(Input, OpeningFailureReplacesACodeAndSuccessKeepsIt)
{
    struct Case {
        const char* label;
        const char* name;
        fake_host::Fault fault;
        std::uint16_t status_after;
        bool open_after;
    };
    const Case cases[] = {
        {"missing file", "absent.txt", {}, 2, false},
        {"directory", "folder", {}, 5, false},
        {"host refuses", "in.txt", {fake_host::Call::open, 1, 4}, 4, false},
        {"device failure", "in.txt", {fake_host::Call::open, 1, HOST_DEVICE_FAILURE | 12}, 162, false},
        {"success keeps the pending code", "in.txt", {}, 106, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake_host::reset();
        fake_host::add_file("in.txt", "5");
        fake_host::add_directory("folder");
        fake_host::set_fault(c.fault);
        TextFile f{};
        set_io_status(106);
        open_for_reading(f, c.name);
        EXPECT_EQ(take_io_status(), c.status_after);
        EXPECT_EQ(f.state == FileState::open_for_reading, c.open_after);
        EXPECT_EQ(read_integer(f), c.open_after ? 5 : 0);
        EXPECT_EQ(take_io_status(), c.open_after ? 0 : 104);
    }
}

TEST_F(Input, LongNameIsCutTo79Bytes)
{
    const std::string kept(79, 'n');
    fake_host::reset();
    take_io_status();
    fake_host::add_file(kept, "3");
    TextFile f{};
    open_for_reading(f, (kept + "dropped").c_str());
    EXPECT_EQ(take_io_status(), 0);
    EXPECT_EQ(read_integer(f), 3);
}

TEST_F(Input, ClosingTwiceThenReading)
{
    open("1 2\r\n");
    EXPECT_EQ(read_integer(file), 1);
    close_file(file);
    EXPECT_EQ(take_io_status(), 0);
    EXPECT_EQ(fake_host::stats().closes, 1);
    close_file(file);
    EXPECT_EQ(take_io_status(), 103);
    EXPECT_EQ(fake_host::stats().closes, 1);
    // The unread 2 went with the close.
    EXPECT_EQ(read_integer(file), 0);
    EXPECT_EQ(take_io_status(), 104);
}

TEST_F(Input, CloseRunsWhateverIsPendingAndKeepsTheCode)
{
    open("1");
    set_io_status(106);
    close_file(file);
    EXPECT_EQ(take_io_status(), 106);
    EXPECT_EQ(fake_host::stats().closes, 1);

    open("1");
    fake_host::set_fault({fake_host::Call::close, 1, 6});
    set_io_status(106);
    close_file(file);
    EXPECT_EQ(take_io_status(), 6); // a refused close replaces it
    EXPECT_EQ(file.state, FileState::not_open);
}

TEST_F(Input, StandardInputIsNeverClosed)
{
    fake_host::reset();
    take_io_status();
    TextFile standard_input{};
    open_for_reading(standard_input, "");
    EXPECT_EQ(standard_input.state, FileState::open_for_reading);
    EXPECT_EQ(standard_input.handle, HOST_STDIN);
    close_file(standard_input);
    EXPECT_EQ(io_status(), 0);
    EXPECT_EQ(fake_host::stats().opens, 0);
    EXPECT_EQ(fake_host::stats().closes, 0);
    EXPECT_EQ(standard_input.state, FileState::not_open);
}

// A read refused in the middle of a token: the part taken still counts.
TEST_F(Input, FailedReadMidToken)
{
    struct Case {
        const char* label;
        std::string bytes;
        HostResult result;
        std::int32_t value;
        std::uint16_t status;
        std::int32_t then; // what the next read gives once the code is taken
    };
    const Case cases[] = {
        {"valid part keeps the read code", blanks(126) + "12" + "34 5", 161, 12, 161, 34},
        {"device failure on the valid part", blanks(126) + "12" + "34 5", HOST_DEVICE_FAILURE | 3, 12, 153, 34},
        {"invalid part gives 106", blanks(126) + "1x" + "34 5", 161, 0, 106, 34},
        {"lone sign is invalid", blanks(127) + "-" + "34 5", 161, 0, 106, 34},
        {"failure before any token byte", blanks(128) + "34 5", 161, 0, 161, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.bytes);
        fake_host::set_fault({fake_host::Call::read, 2, c.result});
        EXPECT_EQ(read_integer(file), c.value);
        EXPECT_EQ(take_io_status(), c.status);
        // The file stays open and the refused block is asked for again.
        EXPECT_EQ(file.state, FileState::open_for_reading);
        EXPECT_EQ(read_integer(file), c.then);
        EXPECT_EQ(io_status(), 0);
    }
}

// The break key during a read ends the run inside read_integer: the log
// must still tell the token read before it, whole, and nothing of the one
// under way (its length, bytes and cut went in piecemeal once, and a full
// token's record then said 32 bytes with none kept).
TEST_F(Input, BreakMidTokenLeavesTheLogOfTheTokenBefore)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::uint16_t chunk;
        int breaking_read; // a read of the second token
        ScanRecord scan;
        std::string token;
        TokenCut cut;
    };
    const std::string full = std::string(TOKEN_MAX - 1, '0') + "1";
    const Case cases[] = {
        {"short token", "12 3456789\r\n", 3, 3, {0, 2, ScanEnd::other_blank}, "12", TokenCut::no},
        {"full token at a block end, its cut unseen", full + "2 5\r\n", 4, 9,
         {0, TOKEN_MAX, ScanEnd::token_full}, full, TokenCut::unseen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake_host::reset();
        fake_host::add_file(FILE_NAME, c.bytes);
        fake_host::set_read_chunk(c.chunk);
        fake_host::set_fault({fake_host::Call::read, c.breaking_read, HOST_USER_BREAK});
        file = TextFile{};
        int status = fake_host::run([this] {
            start_run();
            open_for_reading(file, FILE_NAME.c_str());
            read_integer(file);
            read_integer(file);
        });
        ASSERT_EQ(status, 255);
        ASSERT_EQ(fake_host::stats().reads, c.breaking_read);
        const ScanLog& log = file.log;
        EXPECT_EQ(log.token_scan.start, c.scan.start);
        EXPECT_EQ(log.token_scan.stop, c.scan.stop);
        EXPECT_EQ(log.token_scan.end, c.scan.end);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(log.token), log.token_length), c.token);
        EXPECT_EQ(log.token_cut, c.cut);
    }
}

TEST_F(Input, FailedReadEndsSeeksAndSkipAsTheEndOfData)
{
    using Operation = bool (*)(TextFile&);
    const Operation operations[] = {
        [](TextFile& f) { return seek_line_end(f); },
        [](TextFile& f) { return seek_file_end(f); },
        [](TextFile& f) { skip_line(f); return true; },
    };
    for (Operation operation : operations) {
        open(blanks(128) + "x\r\n");
        fake_host::set_fault({fake_host::Call::read, 2, 5});
        EXPECT_TRUE(operation(file));
        EXPECT_EQ(take_io_status(), 5);
        EXPECT_EQ(file.buffer_pos, 0);
        EXPECT_EQ(file.buffer_end, 0);
        EXPECT_FALSE(seek_file_end(file)); // the x is still there
    }
}

} // namespace
