// Whole grading runs over the in-memory host: every verdict and fatal end
// with its exact bytes and exit status, then every host call made to fail
// in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "grader/grading.h"
#include "tests/support/fake_host.h"
#include "textio/output.h"

namespace fake_host {
// Indexed by the enum's value, so the names follow the order of Call.
void PrintTo(Call call, std::ostream* os)
{
    static const char* const NAMES[] = {"open", "read", "close", "write", "none"};
    *os << NAMES[static_cast<int>(call)];
}
} // namespace fake_host

namespace {

// The names under which grade() places the two sides on the fake host.
const char* const REFERENCE = "tamor.rez";
const char* const CONTESTANT = "tamoret.out";

// What stands under one of the two names: a file with its bytes, nothing,
// or a directory.
struct Side {
    // absent puts nothing under the name, so opening it fails with 2; directory makes it fail with
    // 5.
    enum Kind { file, absent, directory } kind = file;
    std::string bytes;
};
Side holding(std::string bytes) { return Side{Side::file, std::move(bytes)}; }
const Side ABSENT{Side::absent, ""};
const Side DIRECTORY{Side::directory, ""};

// An absent side adds nothing; a name left out of both maps is what makes the open fail.
void put(const char* name, const Side& side)
{
    if (side.kind == Side::file)
        fake_host::add_file(name, side.bytes);
    else if (side.kind == Side::directory)
        fake_host::add_directory(name);
}

struct Outcome {
    int status = -1;
    std::string output;
};

// Grades on a fresh host; the fault and read chunk, when given, apply to it.
Outcome grade(const Side& reference, const Side& contestant, bool device, const fake_host::Fault& fault = {},
              std::uint16_t read_chunk = 0xFFFF)
{
    // The host is reset before every grading, so nothing from an earlier case leaks into this one.
    fake_host::reset();
    put(REFERENCE, reference);
    put(CONTESTANT, contestant);
    fake_host::set_stdout_device(device);
    fake_host::set_read_chunk(read_chunk);
    fake_host::set_fault(fault);
    // run() returns -1 if the body comes back without host_exit, and that shows up as the status.
    int status = fake_host::run([] {
        start_run();
        run_grading();
    });
    return Outcome{status, fake_host::output()};
}

// line("Fisier inexistent", 0) gives "Fisier inexistent punctaj final=0\r\n".
std::string line(const std::string& verdict, int score)
{
    return verdict + " punctaj final=" + std::to_string(score) + "\r\n";
}

std::string report(int code, const char* offset)
{
    char text[40];
    // With a three-digit code and a four-character offset the report is always 33 bytes: report(2,
    // "0020") is "Runtime error 002 at 0001:0020.\r\n", which is 14 + 3 + 4 + 5 + 4 + 1 + 2 bytes.
    std::snprintf(text, sizeof text, "Runtime error %03d at 0001:%s.\r\n", code, offset);
    return text;
}

// Part (a)'s line carries its score straight after the verdict, with no " punctaj final=".
const std::string A_RIGHT = "Cerinta a corecta!6\r\n";
const std::string A_WRONG = "Cerinta a incorecta!0\r\n";
// 21 bytes for part (a), a 2-byte blank line, then 37 for part (b): the 60 that
// LongestLineIs88Bytes pins.
const std::string ALL_RIGHT = A_RIGHT + "\r\n" + line("Cerinta b corecta!", 10);
const std::string NO_FILE = line("Fisier inexistent", 0);
const std::string EMPTY_REFERENCE = line("Fisier vid", 0);
const std::string BAD_VALUE = line("Date insuficiente", 0);
const std::string COUNT_DIFFERS =
    line("Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a!", 0);
const std::string NO_PART_B_6 = A_RIGHT + line("Lipsa cerinta b!", 6);
const std::string BAD_PART_B_6 = A_RIGHT + line("Date incorecte in fisier!", 6);
const std::string PART_B_WRONG_6 = A_RIGHT + line("Cerinta b gresita!", 6);
const std::string A_WRONG_B_RIGHT = A_WRONG + "\r\n" + line("Cerinta b corecta!", 4);

// values(3) is "1 2 3\r\n" and values(3, 5) is "5 6 7\r\n"; a count of 0 gives an empty string
// with no line end.
std::string values(int count, int first = 1)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(first + i) + (i + 1 < count ? " " : "\r\n");
    return text;
}

struct GradingCase {
    const char* label;
    Side reference;
    Side contestant;
    std::string output;
    int status;
};

// Lets gtest show a case by its label rather than by its bytes.
void PrintTo(const GradingCase& c, std::ostream* os) { *os << c.label; }

const std::string REF_123_6 = "1 2 3\r\n6\r\n";

// Each case runs twice, writing to a file and to a device; output is every byte expected and
// status the exit code.
const GradingCase GRADING_CASES[] = {
    // Files that cannot be opened.
    {"all_right", holding(REF_123_6), holding("3 2 1\r\n6\r\n"), ALL_RIGHT, 0},
    {"contestant_absent", holding(REF_123_6), ABSENT, NO_FILE, 0},
    {"contestant_directory", holding(REF_123_6), DIRECTORY, NO_FILE, 0},
    {"both_absent", ABSENT, ABSENT, report(2, "0020"), 2},
    {"reference_absent", ABSENT, holding("3 2 1\r\n6\r\n"), report(2, "0020"), 2},
    {"reference_directory", DIRECTORY, holding("3 2 1\r\n6\r\n"), report(5, "0020"), 5},
    {"reference_empty_contestant_absent", holding(""), ABSENT, NO_FILE, 0},
    // An empty reference.
    {"reference_empty", holding(""), holding("3 2 1\r\n6\r\n"), EMPTY_REFERENCE, 0},
    {"reference_blanks_only", holding(" \r\n\t\r\n\n  "), holding("1\r\n2\r\n"), EMPTY_REFERENCE, 0},
    {"reference_starts_with_eof_mark", holding("\x1A" "1 2 3\r\n6\r\n"), holding("1 2 3\r\n6\r\n"),
     EMPTY_REFERENCE, 0},
    {"reference_and_contestant_empty", holding(""), holding(""), EMPTY_REFERENCE, 0},
    // The count of the first lines.
    {"contestant_empty", holding(REF_123_6), holding(""), COUNT_DIFFERS, 0},
    {"contestant_blanks_only", holding(REF_123_6), holding("   \t  "), COUNT_DIFFERS, 0},
    {"contestant_starts_with_empty_line", holding(REF_123_6), holding("\r\n3 2 1\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"contestant_starts_with_blank_line", holding(REF_123_6), holding("  \r\n3 2 1\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"one_value_more", holding(REF_123_6), holding("3 2 1 4\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"one_word_more", holding(REF_123_6), holding("3 2 1 x\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"one_value_fewer", holding(REF_123_6), holding("3 2\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"lf_only_runs_into_part_b", holding(REF_123_6), holding("3 2 1\n6\n"), COUNT_DIFFERS, 0},
    {"eof_mark_inside_first_line", holding(REF_123_6), holding("3 2\x1A" "1\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"reference_bad_token_past_count", holding("1 2 3 x\r\n6\r\n"), holding("1 2 3\r\n6\r\n"), COUNT_DIFFERS, 0},
    // Invalid values on the contestant's first line.
    {"word", holding(REF_123_6), holding("1 abc 3\r\n6\r\n"), BAD_VALUE, 0},
    {"digits_then_letters", holding(REF_123_6), holding("1 12abc 3\r\n6\r\n"), BAD_VALUE, 0},
    {"commas", holding(REF_123_6), holding("1,2,3\r\n6\r\n"), BAD_VALUE, 0},
    {"lone_minus", holding(REF_123_6), holding("1 - 3\r\n6\r\n"), BAD_VALUE, 0},
    {"beyond_32_bits", holding(REF_123_6), holding("1 2147483648 3\r\n6\r\n"), BAD_VALUE, 0},
    {"odd_byte", holding(REF_123_6), holding("1 2\xB2 3\r\n6\r\n"), BAD_VALUE, 0},
    // Part (a) compares numbers, all 32 bits, by containment.
    {"leading_zeros", holding("7 0\r\n1\r\n"), holding("007 -0\r\n1\r\n"), ALL_RIGHT, 0},
    {"plus_sign_and_hex", holding("7 7\r\n1\r\n"), holding("+7 $7\r\n1\r\n"), ALL_RIGHT, 0},
    {"reference_duplicates", holding("5 5\r\n1\r\n"), holding("5 7\r\n1\r\n"), ALL_RIGHT, 0},
    {"contestant_duplicates", holding(REF_123_6), holding("1 2 2\r\n6\r\n"), A_WRONG_B_RIGHT, 0},
    {"low_16_bits_agree_part_a", holding("65536\r\n1\r\n"), holding("0\r\n1\r\n"), A_WRONG_B_RIGHT, 0},
    {"low_16_bits_agree_part_b", holding("1\r\n65536\r\n"), holding("1\r\n0\r\n"), PART_B_WRONG_6, 0},
    {"thirty_two_zeros_then_1", holding("0 1\r\n5\r\n"), holding(std::string(32, '0') + "1\r\n5\r\n"), ALL_RIGHT, 0},
    // Part (b).
    {"nothing_after_first_line", holding(REF_123_6), holding("3 2 1\r\n"), NO_PART_B_6, 0},
    {"no_line_end_after_first_line", holding(REF_123_6), holding("3 2 1"), NO_PART_B_6, 0},
    {"only_blank_lines_after", holding(REF_123_6), holding("3 2 1\r\n\r\n  \r\n\t\r\n"), NO_PART_B_6, 0},
    {"eof_mark_after_first_line", holding(REF_123_6), holding("3 2 1\x1A" "6\r\n"), NO_PART_B_6, 0},
    {"lf_only_without_part_b", holding(REF_123_6), holding("3 2 1\n"), NO_PART_B_6, 0},
    {"no_part_b_part_a_wrong", holding(REF_123_6), holding("3 2 4\r\n"), A_WRONG + line("Lipsa cerinta b!", 0), 0},
    {"part_b_word", holding(REF_123_6), holding("3 2 1\r\nabc\r\n"), BAD_PART_B_6, 0},
    {"part_b_digit_letter", holding(REF_123_6), holding("3 2 1\r\n6x\r\n"), BAD_PART_B_6, 0},
    {"part_b_bad_part_a_wrong", holding(REF_123_6), holding("3 2 4\r\n6x\r\n"),
     A_WRONG + line("Date incorecte in fisier!", 0), 0},
    {"part_b_followed_by_more", holding(REF_123_6), holding("3 2 1\r\n6 7 8 word\r\nmore\r\n"), ALL_RIGHT, 0},
    {"part_b_after_blank_lines", holding(REF_123_6), holding("3 2 1\r\n\r\n\r\n   \r\n6\r\n"), ALL_RIGHT, 0},
    {"part_b_wrong", holding(REF_123_6), holding("3 2 1\r\n7\r\n"), PART_B_WRONG_6, 0},
    {"both_parts_wrong", holding(REF_123_6), holding("3 2 4\r\n7\r\n"), A_WRONG + line("Cerinta b gresita!", 0), 0},
    {"part_a_wrong_part_b_right", holding(REF_123_6), holding("3 2 4\r\n6\r\n"), A_WRONG_B_RIGHT, 0},
    {"cr_only_line_ends", holding(REF_123_6), holding("3 2 1\r6\r"), ALL_RIGHT, 0},
    {"reference_leading_blank_lines", holding("\r\n  \r\n\t\r\n1 2 3\r\n6\r\n"), holding("3 2 1\r\n6\r\n"), ALL_RIGHT, 0},
    {"reference_nothing_after_first_line_answer_0", holding("1 2 3\r\n"), holding("3 2 1\r\n0\r\n"), ALL_RIGHT, 0},
    {"reference_nothing_after_first_line_answer_6", holding("1 2 3"), holding("3 2 1\r\n6\r\n"), PART_B_WRONG_6, 0},
    {"reference_part_b_after_blank_lines", holding("1 2 3\r\n\r\n \r\n6 9\r\n"), holding("3 2 1\r\n6\r\n"), ALL_RIGHT, 0},
    // Fatal ends on the reference's values.
    {"reference_part_b_invalid", holding("1 2 3\r\nabc\r\n"), holding("3 2 1\r\n6\r\n"), A_RIGHT + report(106, "0100"), 106},
    {"both_tokens_invalid", holding("1 x 3\r\n6\r\n"), holding("1 y 3\r\n6\r\n"), report(106, "0054"), 106},
    {"reference_token_invalid", holding("1 x 3\r\n6\r\n"), holding("1 2 3\r\n6\r\n"), report(106, "0054"), 106},
    // The capacity of the lists.
    {"hundred_values", holding(values(100) + "6\r\n"), holding(values(100) + "6\r\n"), ALL_RIGHT, 0},
    {"hundred_and_one_values", holding(values(101) + "6\r\n"), holding(values(101) + "6\r\n"), report(201, "0053"), 201},
    {"reference_101_contestant_100", holding(values(101) + "6\r\n"), holding(values(100) + "6\r\n"), COUNT_DIFFERS, 0},
    {"reference_100_contestant_101", holding(values(100) + "6\r\n"), holding(values(101) + "6\r\n"), COUNT_DIFFERS, 0},
};

// The bool is the device flag handed to set_stdout_device.
class Grading : public ::testing::TestWithParam<std::tuple<GradingCase, bool>> {};

TEST_P(Grading, ExactOutputAndStatus)
{
    const auto& [c, device] = GetParam();
    Outcome run = grade(c.reference, c.contestant, device);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.status);
    // Exactly one host_exit: the run ended through the host and ended only once.
    EXPECT_EQ(fake_host::stats().exits, 1);

    // The report alone goes byte by byte; the lines go through the stream,
    // in one write at the end on a file, one write per line on a device.
    bool fatal = c.output.find("Runtime error ") != std::string::npos;
    // Example: A_RIGHT plus a report is 54 bytes, which leaves 21 bytes of lines.
    std::size_t lines_bytes = c.output.size() - (fatal ? 33 : 0);
    // Only the report goes out through host_put_byte, so a fatal run puts exactly its 33 bytes and
    // a verdict run puts none.
    EXPECT_EQ(fake_host::stats().put_bytes, fatal ? 33 : 0);
    std::size_t lines = 0;
    // Counts CRLF pairs in the lines: ALL_RIGHT has three, one at 19, one at 21 and one at 58, so
    // its blank line counts as a line of its own.
    for (std::size_t i = 0; i + 1 < lines_bytes; ++i)
        lines += c.output.compare(i, 2, "\r\n") == 0 ? 1 : 0;
    // A device takes one write per line; a file takes the whole of the lines in one write, or none
    // when there are no lines.
    std::size_t expected_writes = device ? lines : (lines_bytes > 0 ? 1 : 0);
    EXPECT_EQ(fake_host::write_sizes().size(), expected_writes);
    // No run puts more line bytes before its end than the longest single verdict line.
    EXPECT_LE(lines_bytes, 88u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Grading, ::testing::Combine(::testing::ValuesIn(GRADING_CASES), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<GradingCase, bool>>& info) {
        // Example name: all_right_device; labels use underscores so the names stay valid.
        return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "_device" : "_file");
    });

TEST(GradingLimits, LongestLineIs88Bytes)
{
    // Pins the sizes that the 88-byte bounds in ExactOutputAndStatus and EveryCallFails rely on.
    EXPECT_EQ(COUNT_DIFFERS.size(), 88u);
    EXPECT_EQ(ALL_RIGHT.size(), 60u);
}

// A contestant's list far longer than the reference's is never stored
// beyond its slots: the loop stops with the reference's line.
TEST(GradingLimits, LongContestantLineAgainstShortReference)
{
    // A thousand contestant values against one reference value.
    Outcome run = grade(holding("1\r\n6\r\n"), holding(values(1000) + "6\r\n"), false);
    EXPECT_EQ(run.output, COUNT_DIFFERS);
    EXPECT_EQ(run.status, 0);
    // Reads the grading state after the run has ended: a single pair stored, however long the
    // contestant's line.
    EXPECT_EQ(grading.pair_count, 1);
}

// The run reads each file no further than its part (b) answer needs: one
// block each here, whatever follows.
TEST(GradingReads, NothingPastTheAnswers)
{
    struct Case {
        const char* label;
        std::string reference;
        std::string contestant;
        std::string output;
    };
    // Bytes the run must never reach; each file is longer than one 128-byte block because of them.
    const std::string tail = std::string(1000, 'z');
    const Case cases[] = {
        {"after the answers", "1 2 3\r\n6\r\n" + tail, "3 2 1\r\n6 " + tail, ALL_RIGHT},
        {"after an end mark", "1 2 3\r\n6\r\n\x1A" + tail, "3 2 1\x1A" + tail, NO_PART_B_6},
        {"after a bad first line", "1 2 3\r\n6\r\n" + tail, "3 x 1\r\n6 " + tail, BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome run = grade(holding(c.reference), holding(c.contestant), false);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, 0);
        // Each file holds more than 128 bytes, so exactly 128 delivered per file, with two reads
        // in all, means one read of 128 bytes for each file.
        EXPECT_EQ(fake_host::bytes_read(REFERENCE), 128u);
        EXPECT_EQ(fake_host::bytes_read(CONTESTANT), 128u);
        EXPECT_EQ(fake_host::stats().reads, 2);
    }
}

// A break noticed at the ending turns any end into an interrupted one.
TEST(GradingBreak, PressedDuringRunsOfEveryKind)
{
    // status is unused here; output is what reaches standard output before the interrupted end,
    // with no report even where a clean run would have printed one.
    const GradingCase cases[] = {
        {"verdict", holding(REF_123_6), holding("3 2 1\r\n6\r\n"), ALL_RIGHT, 0},
        {"fatal after a line", holding("1 2 3\r\nabc\r\n"), holding("3 2 1\r\n6\r\n"), A_RIGHT, 0},
        {"fatal before any line", ABSENT, ABSENT, "", 0},
    };
    for (const GradingCase& c : cases) {
        for (bool device : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.label << (device ? " on a device" : " on a file"));
            fake_host::reset();
            put(REFERENCE, c.reference);
            put(CONTESTANT, c.contestant);
            fake_host::set_stdout_device(device);
            // host_withdraw_handlers reports the press when the run ends.
            fake_host::press_break();
            int status = fake_host::run([] {
                start_run();
                run_grading();
            });
            // 255 marks the interrupted end, whatever the run would have ended with.
            EXPECT_EQ(status, 255);
            EXPECT_EQ(fake_host::output(), c.output);
            // The report is the only thing put byte by byte, so 0 shows that no report was
            // written.
            EXPECT_EQ(fake_host::stats().put_bytes, 0);
        }
    }
}

// ---------------------------------------------- every host call failing

struct LoopFixture {
    // The inputs that every kind of failing host call is tried against.
    const char* label;
    std::string reference;
    std::string contestant;
};

// Tokens here are plain digit strings or words, and none is longer than
// 32 bytes: a read that follows a token byte then always lies inside the
// read_integer that took that byte.
const LoopFixture LOOP_FIXTURES[] = {
    {"all_right", "1 2 3\r\n6\r\n", "3 2 1\r\n6\r\n"},
    {"part_a_wrong", "1 2\r\n7\r\n", "2 5\r\n7\r\n"},
    {"part_b_wrong", "12 34\r\n\r\n5", "34 12\r\n\r\n  \r\n6 7\r\n"},
    {"reference_part_b_invalid", "1 2 3\r\nabc\r\n", "1 2 3\r\n6\r\n"},
    {"no_part_b", "\r\n 4\r\n9\r\n", "4\r\n\x1A" "9"},
};

void PrintTo(const LoopFixture& f, std::ostream* os) { *os << f.label; }

// result 0 stands for plain_code of the call kind under test; the others are used as given.
struct LoopResult {
    const char* label;
    HostResult result;
};

void PrintTo(const LoopResult& r, std::ostream* os) { *os << r.label; }

const LoopResult LOOP_RESULTS[] = {
    {"plain", 0}, // replaced by a code fitting the call kind
    {"device_failure", HOST_DEVICE_FAILURE | 7},
    {"break", HOST_USER_BREAK},
};

// Each kind gets its own fixed code; write falls through to the default.
HostResult plain_code(fake_host::Call call)
{
    switch (call) {
    case fake_host::Call::open:
        return 4;
    case fake_host::Call::read:
        return 161;
    case fake_host::Call::close:
        return 162;
    default:
        return 109;
    }
}

// The unsigned cast keeps bytes from 0x80 up from passing as blanks, which a signed char would
// make negative.
bool is_blank(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

bool all_digits(const std::string& text)
{
    for (char byte : text)
        if (byte < '0' || byte > '9')
            return false;
    // An empty string is not all digits, so an empty token never counts as a valid number.
    return !text.empty();
}

// The token bytes right before position p, back to the blank before them.
std::string token_before(const std::string& bytes, std::size_t p)
{
    // Example: in "1 12\r\n" with p = 4, start walks back over "12" and stops at the space, giving
    // "12".
    std::size_t start = p;
    while (start > 0 && !is_blank(bytes[start - 1]))
        --start;
    return bytes.substr(start, p - start);
}

std::size_t first_line_end(const std::string& bytes)
{
    // The string is built with an explicit length so that both bytes are in the set; a lone LF
    // does not end the line here. For "3 2\x1A1\r\n" the result is 3.
    std::size_t end = bytes.find_first_of(std::string("\r\x1A", 2));
    return end == std::string::npos ? bytes.size() : end;
}

bool has_report(const std::string& output)
{
    // A report is the last 33 bytes, starting with "Runtime error ".
    return output.size() >= 33 && output.compare(output.size() - 33, 14, "Runtime error ") == 0;
}

// If text is longer than of, the compare is of the shorter piece and fails; an empty text is a
// prefix of anything.
bool is_prefix(const std::string& text, const std::string& of) { return of.compare(0, text.size(), text) == 0; }

// The verdict lines of an output, with its trailing report removed.
std::string lines_of(const std::string& output) { return has_report(output) ? output.substr(0, output.size() - 33) : output; }

void expect_fatal(const Outcome& run, int code, std::initializer_list<const char*> places, const std::string& clean)
{
    // An ASSERT here returns from this helper alone, and the test goes on after its recorded
    // failure.
    ASSERT_TRUE(has_report(run.output)) << ::testing::PrintToString(run.output);
    EXPECT_EQ(run.status, code);
    std::string tail = run.output.substr(run.output.size() - 33);
    bool known = false;
    // Passes when the report matches the code at any one of the places where that kind of failure
    // may stop the run.
    for (const char* place : places)
        known = known || tail == report(code, place);
    EXPECT_TRUE(known) << "report " << ::testing::PrintToString(tail);
    std::string before = lines_of(run.output);
    EXPECT_TRUE(is_prefix(before, lines_of(clean))) << ::testing::PrintToString(before);
    // The lines before the report are a leading part of the clean run's lines and end on a CRLF,
    // never partway through a line.
    EXPECT_TRUE(before.empty() || (before.size() >= 2 && before.compare(before.size() - 2, 2, "\r\n") == 0))
        << "a part of a line before the report";
}

// Parameters: the inputs, the kind of call that fails, what it reports, device or file, and the
// most bytes one read delivers.
class EveryCallFails
    : public ::testing::TestWithParam<std::tuple<LoopFixture, fake_host::Call, LoopResult, bool, std::uint16_t>> {};

TEST_P(EveryCallFails, EachFaultEndsTheRunOnce)
{
    const auto& [fixture, kind, loop_result, device, chunk] = GetParam();
    const Side reference = holding(fixture.reference);
    const Side contestant = holding(fixture.contestant);
    // The fault-free baseline, with the same device and chunk, that every faulted run is compared
    // with.
    const Outcome clean = grade(reference, contestant, device, {}, chunk);
    ASSERT_EQ(fake_host::stats().exits, 1);
    const int clean_status = clean.status;
    // The clean run's part (a) line with its CRLF, reused when a faulted run still scores part
    // (a).
    const std::string part_a_line = clean.output.substr(0, clean.output.find("\r\n") + 2);
    const int part_a_score = part_a_line == A_RIGHT ? 6 : 0;

    const HostResult result = loop_result.result == 0 ? plain_code(kind) : loop_result.result;
    // A device failure maps to 150 plus the low five bits of the result; HOST_USER_BREAK is kept
    // out of that mapping, and every other result is expected as the code itself.
    const int code = (result & HOST_DEVICE_FAILURE) != 0 && result != HOST_USER_BREAK ? 150 + (result & 31) : result;

    int fired = 0;
    // n walks through the calls of the kind one by one until a run makes fewer than n of them, so
    // the loop always ends.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(::testing::Message() << "call " << n);
        // partial 0: a failing write takes nothing.
        Outcome run = grade(reference, contestant, device, fake_host::Fault{kind, n, result, 0}, chunk);
        const fake_host::Stats& stats = fake_host::stats();
        // The stats count the failed call too, since each count is bumped before the fault is
        // checked.
        int made = kind == fake_host::Call::open    ? stats.opens
                   : kind == fake_host::Call::read  ? stats.reads
                   : kind == fake_host::Call::close ? stats.closes
                                                    : stats.writes;

        // Whatever happened: one ending, the report last and agreeing with
        // the status, and never more than one verdict's worth before it.
        ASSERT_EQ(stats.exits, 1);
        // Never -1: even with a failed call the body ended through host_exit.
        ASSERT_GE(run.status, 0);
        if (has_report(run.output)) {
            EXPECT_EQ(run.output.find("Runtime error "), run.output.size() - 33);
            // The three digits after "Runtime error " are the %03d code, and they must equal the
            // exit status.
            EXPECT_EQ(std::stoi(run.output.substr(run.output.size() - 33 + 14, 3)), run.status);
            EXPECT_LE(run.output.size() - 33, 88u);
            EXPECT_EQ(stats.put_bytes, 33);
        } else {
            EXPECT_EQ(stats.put_bytes, 0);
        }

        // Fewer than n calls of the kind means the fault never fired.
        if (made < n) {
            // No fault fired: the clean run, and the loop is done.
            EXPECT_EQ(run.output, clean.output);
            EXPECT_EQ(run.status, clean_status);
            break;
        }
        ++fired;

        const fake_host::CallRecord* failed = nullptr;
        int seen = 0;
        // A counted call of each kind also leaves a record in calls(), so the nth record of the
        // kind is the call that failed.
        for (const fake_host::CallRecord& call : fake_host::calls())
            if (call.call == kind && ++seen == n) {
                failed = &call;
                break;
            }
        ASSERT_NE(failed, nullptr);

        if (result == HOST_USER_BREAK) {
            // Interrupted: 255, no report, and what was held written once.
            EXPECT_EQ(run.status, 255);
            EXPECT_FALSE(has_report(run.output));
            // What was held before the break is written once, so the output is a leading part of
            // the clean run's lines.
            EXPECT_TRUE(is_prefix(run.output, lines_of(clean.output))) << ::testing::PrintToString(run.output);
            continue;
        }

        switch (kind) {
        case fake_host::Call::open:
            // A failed open of the contestant's file reads as a missing file, with exit 0; one of
            // the reference stops the run at 0020.
            if (failed->name == CONTESTANT) {
                EXPECT_EQ(run.output, NO_FILE); // status taken
                EXPECT_EQ(run.status, 0);
            } else {
                EXPECT_EQ(run.output, report(code, "0020"));
                EXPECT_EQ(run.status, code);
            }
            break;
        case fake_host::Call::read: {
            const std::string& bytes = failed->name == CONTESTANT ? fixture.contestant : fixture.reference;
            std::size_t p = failed->position;
            // The byte before the read's start is a token byte: per the fixtures' rule, the read
            // lies inside the read_integer that took that byte.
            bool inside_token = p > 0 && !is_blank(bytes[p - 1]);
            if (failed->name == CONTESTANT && inside_token) {
                // A read_integer whose status is taken: its verdict, exit 0.
                if (p - 1 < first_line_end(bytes))
                    EXPECT_EQ(run.output, BAD_VALUE);
                else
                    EXPECT_EQ(run.output, part_a_line + line("Date incorecte in fisier!", part_a_score));
                EXPECT_EQ(run.status, 0);
            } else if (failed->name == CONTESTANT) {
                // Between the contestant's tokens the failure is fatal, at one of three places.
                expect_fatal(run, code, {"0052", "0062", "0090"}, clean.output);
            } else {
                // A token cut short converts what it has: an invalid part is 106.
                int expected = inside_token && !all_digits(token_before(bytes, p)) ? 106 : code;
                expect_fatal(run, expected, {"0040", "0051", "0054", "0061", "0100"}, clean.output);
            }
            break;
        }
        case fake_host::Call::close:
            // A failed close always stops the run at 0130.
            expect_fatal(run, code, {"0130"}, clean.output);
            break;
        case fake_host::Call::write:
            if (device) {
                // On a device each line is a write of its own, so a failure can stop the run at
                // any of four places.
                expect_fatal(run, code, {"0081", "0082", "0140", "0150"}, clean.output);
            } else if (clean_status == 0) {
                // The ending's one write lost the verdict: its code, no report.
                EXPECT_EQ(run.output, "");
                EXPECT_EQ(run.status, code);
            } else {
                // The clean run was fatal: the failed write leaves only the report, and the status
                // stays the clean run's code.
                EXPECT_EQ(run.output, clean.output.substr(clean.output.size() - 33));
                EXPECT_EQ(run.status, clean_status);
            }
            break;
        default:
            // Only the four kinds listed in the instantiation reach this switch.
            FAIL();
        }
    }
    // Every kind of call is made at least once, except a close on the way
    // to a verdict other than the right part (b).
    if (kind != fake_host::Call::close) {
        // A close may never be made, so only the other kinds must have fired at least once.
        EXPECT_GT(fired, 0);
    }
}

std::string loop_name(const ::testing::TestParamInfo<EveryCallFails::ParamType>& info)
{
    // Indexed by the enum's value; Call::none is never a parameter.
    static const char* const KINDS[] = {"open", "read", "close", "write"};
    // Example name: all_right_read_break_device_chunk1.
    return std::string(std::get<0>(info.param).label) + "_" + KINDS[static_cast<int>(std::get<1>(info.param))] + "_" +
           std::get<2>(info.param).label + (std::get<3>(info.param) ? "_device" : "_file") + "_chunk" +
           std::to_string(std::get<4>(info.param));
}

// 5 fixtures, 4 kinds, 3 results, 2 outputs and 2 chunk sizes make 240 tests; chunk 1 turns every
// byte into a read call of its own, while chunk 128 covers a read per block.
INSTANTIATE_TEST_SUITE_P(
    Loop, EveryCallFails,
    ::testing::Combine(::testing::ValuesIn(LOOP_FIXTURES),
                       ::testing::Values(fake_host::Call::open, fake_host::Call::read, fake_host::Call::close,
                                         fake_host::Call::write),
                       ::testing::ValuesIn(LOOP_RESULTS), ::testing::Bool(),
                       ::testing::Values(std::uint16_t{1}, std::uint16_t{128})),
    loop_name);

} // namespace
