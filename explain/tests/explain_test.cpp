// The explanation of whole grading runs over the in-memory host: one case
// per outcome, with the exact text; then the answer file graded against
// itself; then the snapshot as a copy.
#include "explain/explain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "textio/output.h"

namespace {

const std::string REFERENCE = "1 2 3\r\n6\r\n";

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }
#define BYTES(text) bytes(text, sizeof(text) - 1)

struct GradedRun {
    int status;
    std::string output;
    RunSnapshot snapshot;
    ExplainFacts facts;
};

struct Setup {
    fake_host::Fault fault{};
    bool press_break = false;
    bool sizes_known = true; // false: as for a pipe
};

// Grades on a fresh host; contestant nullopt: no such file.
GradedRun grade(const std::string& reference, const std::optional<std::string>& contestant, const Setup& setup = {})
{
    fake_host::reset();
    fake_host::add_file(REFERENCE_FILE_NAME, reference);
    if (contestant)
        fake_host::add_file(CONTESTANT_FILE_NAME, *contestant);
    fake_host::set_fault(setup.fault);
    // Told of every block, as the adapter's host is.
    static RunLines lines;
    start_keeping_lines(&lines);
    fake_host::watch_blocks(REFERENCE_FILE_NAME, keep_lines, &lines.answer);
    fake_host::watch_blocks(CONTESTANT_FILE_NAME, keep_lines, &lines.output);
    if (setup.press_break)
        fake_host::press_break();
    int status = fake_host::run([] {
        start_run();
        run_grading();
    });
    ExplainFacts facts;
    if (setup.sizes_known) {
        facts.answer_size = static_cast<std::int64_t>(reference.size());
        facts.output_size = contestant ? static_cast<std::int64_t>(contestant->size()) : -1;
    }
    return GradedRun{status, fake_host::output(), take_run_snapshot(&lines), facts};
}

struct ExplainCase {
    const char* label;
    std::string reference;
    std::optional<std::string> contestant;
    Setup setup;
    RunEndKind end;
    Verdict verdict;
    const char* why;
};

const ExplainCase CASES[] = {
    {"no file", REFERENCE, std::nullopt, {}, RunEndKind::verdict, Verdict::no_file,
     "The output could not be opened: code 2 (no such file).\n"},
    {"answer file without values", BYTES("\r\n\x1A" "1 2\r\n"), "1\r\n", {}, RunEndKind::verdict,
     Verdict::empty_reference,
     "The answer file holds no value: only blanks and line ends come before a 0x1A at line 2, column 1, offset 2 "
     "(\"\\r\\n\" | \"\\x1a1 2\\r\\n\"), which ends the file's data: the 5 bytes after it are never read.\n"},

    // A value of the output's first line that is no integer.
    {"word", REFERENCE, "1 abc 3\r\n6\r\n", {}, RunEndKind::verdict, Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"abc\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"abc 3\\r\\n6\\r\\n\").\n"
     "Why: it holds \"a\" at line 1, column 3, offset 2, which is no digit.\n"},
    {"byte above 0x7E", REFERENCE, "1 2\xB2 3\r\n6\r\n", {}, RunEndKind::verdict, Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"2\\xb2\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"2\\xb2 3\\r\\n6\\r\\n\").\n"
     "Why: it holds \"\\xb2\" at line 1, column 4, offset 3, which is no digit.\n"},
    {"beyond 32 bits", REFERENCE, "1 2147483648 3\r\n6\r\n", {}, RunEndKind::verdict, Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"2147483648\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"2147483648\").\n"
     "Why: it lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    {"lone sign", REFERENCE, "1 - 3\r\n6\r\n", {}, RunEndKind::verdict, Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"-\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"- 3\\r\\n6\\r\\n\").\n"
     "Why: it is a sign with no digits after it.\n"},
    {"hexadecimal beyond 32 bits", REFERENCE, "1 $100000000 3\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"$100000000\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"$100000000\").\n"
     "Why: it has more hexadecimal digits than 32 bits hold.\n"},
    {"33 digits", REFERENCE, "1 " + std::string(33, '1') + " 3\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"11111111111111111111111111111111\" at line 1, column "
     "3, offset 2 (\"1 \" | \"1111111111\").\n"
     "Why: the number written there is longer than 32 bytes, the most one value holds; its first 32 bytes are read "
     "as one value, which lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    // The output's second block is refused in the middle of "12": the code is taken as the verdict.
    {"read refused inside a value", REFERENCE, std::string(127, ' ') + "12 2 3\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 11}}, RunEndKind::verdict,
     Verdict::bad_value,
     "Reading the output failed with code 161 (device failure 11) while value 1 of the output's first line was "
     "being read, at line 1, column 129, offset 128, after its first bytes \"1\".\n"},

    // First lines that hold different numbers of values.
    {"LF line ends", REFERENCE, "3 2 1\n6\n", {}, RunEndKind::verdict, Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 "
     "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 2, column 1, offset 6 "
     "(\"3 2 1\\n\" | \"6\\n\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 6, offset 5 is read as a blank, "
     "so the first line runs on into the line after it.\n"},
    {"0x1A inside the first line", REFERENCE, BYTES("3 2\x1A" "1\r\n6\r\n"), {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The output's first line holds 2 values (3 2) and ends at a 0x1A at line 1, column 4, offset 3 (\"3 2\" | "
     "\"\\x1a1\\r\\n6\\r\\n\"), which ends the file's data: the 6 bytes after it are never read.\n"
     "The answer file's first line holds more: its 3rd value is at line 1, column 5, offset 4 (\"1 2 \" | "
     "\"3\\r\\n6\\r\\n\").\n"},
    {"0x1A inside the first line of a pipe", REFERENCE, BYTES("3 2\x1A" "1\r\n6\r\n"), {.sizes_known = false},
     RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds 2 values (3 2) and ends at a 0x1A at line 1, column 4, offset 3 (\"3 2\" | "
     "\"\\x1a1\\r\\n6\\r\\n\"), which ends the file's data: nothing after it is read.\n"
     "The answer file's first line holds more: its 3rd value is at line 1, column 5, offset 4 (\"1 2 \" | "
     "\"3\\r\\n6\\r\\n\").\n"},
    {"empty output", REFERENCE, "", {}, RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds no value: the output is empty.\n"
     "The answer file's first line holds a value, at line 1, column 1, offset 0 (\"\" | \"1 2 3\\r\\n6\\r\\n\").\n"},
    {"empty first line", REFERENCE, "\r\n3 2 1\r\n6\r\n", {}, RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds no value: it ends at its CR at line 1, column 1, offset 0 (\"\" | "
     "\"\\r\\n3 2 1\\r\\n6\").\n"
     "The answer file's first line holds a value, at line 1, column 1, offset 0 (\"\" | \"1 2 3\\r\\n6\\r\\n\").\n"},
    {"a number cut at 32 bytes", "1 2\r\n5\r\n", std::string(32, '0') + "1 2\r\n5\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 2 values (1 2) and ends at its CR at line 1, column 4, offset 3 (\"1 2\" "
     "| \"\\r\\n5\\r\\n\").\n"
     "The output's first line holds 2 values (0 1) and goes on with a 3rd value at line 1, column 35, offset 34 "
     "(\"000000001 \" | \"2\\r\\n5\\r\\n\").\n"
     "The output's number at line 1, column 1, offset 0 is longer than 32 bytes, the most one value holds: its "
     "first 32 bytes, \"00000000000000000000000000000000\", are one value, and what follows them is read apart "
     "from it.\n"},

    // Part (a) wrong, part (b) missing, no integer, wrong and right.
    {"part (a) wrong", REFERENCE, "3 2 4\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 4) and ends at its CR at line 1, column 6, offset 5 (\"3 2 4\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is wrong: value 1 of the answer file's first line, 1, is not on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 7 (\"3 2 4\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"nothing after the first line", REFERENCE, "3 2 1\r\n", {}, RunEndKind::verdict, Verdict::no_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is missing: the output ends right after its first line's line end, at line 2, column 1, offset 7.\n"},
    {"blank lines, then 0x1A", REFERENCE, BYTES("3 2 1\r\n\r\n  \x1A" "6\r\n"), {}, RunEndKind::verdict,
     Verdict::no_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n\\r\\n  \\x1a6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is missing: only blanks and line ends follow the first line, up to a 0x1A at line 3, column 3, "
     "offset 11 (\" 2 1\\r\\n\\r\\n  \" | \"\\x1a6\\r\\n\"), which ends the file's data: the 3 bytes after it are "
     "never read.\n"},
    {"LF line ends without part (b)", REFERENCE, "3 2 1\n", {}, RunEndKind::verdict, Verdict::no_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at the end of the file, at line 2, column 1, offset "
     "6 (\"3 2 1\\n\" | \"\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 6, offset 5 is read as a "
     "blank.\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is missing: the output holds no CR, so all of it is its first line.\n"},
    {"part (b) no integer", REFERENCE, "3 2 1\r\n6x\r\n", {}, RunEndKind::verdict, Verdict::bad_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n6x\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "The output's part (b) answer is not an integer: \"6x\" at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | "
     "\"6x\\r\\n\").\n"
     "Why: it holds \"x\" at line 2, column 2, offset 8, which is no digit.\n"},
    {"part (b) wrong", REFERENCE, "3 2 1\r\n7\r\n", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n7\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where "
     "the answer file gives 6.\n"},
    {"part (b) cut at 32 bytes", REFERENCE, "3 2 1\r\n" + std::string(32, '0') + "6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n00000000\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 0, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"0000000000\"), "
     "where the answer file gives 6.\n"
     "The output's number at line 2, column 1, offset 7 is longer than 32 bytes, the most one value holds: only "
     "its first 32 bytes, \"00000000000000000000000000000000\", are read, as one value, and nothing after them.\n"},
    {"answer file without part (b)", "1 2 3", "3 2 1\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 6, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"6\\r\\n\"), where "
     "the answer file gives 0.\n"
     "The answer file holds nothing after its first line, so its part (b) answer counts as 0.\n"},
    // Right, but read in ways a reader may not expect.
    {"hexadecimal values and a 0x1A after the answer", "7 31\r\n1\r\n", BYTES("+7 $1F\r\n$1\x1A" "2 3\r\n"), {},
     RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 2 values (7 31) and ends at its CR at line 1, column 7, offset 6 (\"+7 $1F\" | "
     "\"\\r\\n$1\\x1a2 3\\r\\n\").\n"
     "The output's \"$1F\" at line 1, column 4, offset 3 is hexadecimal: it is read as 31.\n"
     "Part (a) is right: each of the answer file's 2 values (7 31) is on it.\n"
     "Part (b) is right: the output gives 1, at line 2, column 1, offset 8 (\"+7 $1F\\r\\n\" | "
     "\"$1\\x1a2 3\\r\\n\"), as the answer file does.\n"
     "The output's \"$1\" at line 2, column 1, offset 8 is hexadecimal: it is read as 1.\n"
     "A 0x1A right after the output's answer, at line 2, column 3, offset 10, ends its data: the 5 bytes after it "
     "are never read.\n"},

    // Ends that are no verdict, or a verdict that never went out.
    {"read refused while seeking", REFERENCE, "3 2 1\r\n6\r\n", {fake_host::Fault{fake_host::Call::read, 2, 161}},
     RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the end of the output's first line (0001:0052), with code 161 "
     "(device failure 11).\n"
     "Reading the output failed at line 1, column 1, offset 0: the output could not be read whole, so the grader "
     "gave no verdict on it.\n"},
    {"answer part (b) no integer", "1 2 3\r\nabc\r\n", "3 2 1\r\n6\r\n", {}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while reading the answer file's part (b) answer (0001:0100), with code 106 (a number "
     "that is not a valid integer).\n"
     "The answer file's part (b) answer is not an integer: \"abc\" at line 2, column 1, offset 7 (\"1 2 3\\r\\n\" "
     "| \"abc\\r\\n\").\n"
     "Why: it holds \"a\" at line 2, column 1, offset 7, which is no digit.\n"},
    {"break key", REFERENCE, "3 2 1\r\n6\r\n", {.press_break = true}, RunEndKind::interrupted,
     Verdict::part_b_right,
     "The grading run was interrupted by the break key and gave no verdict.\n"},
    {"verdict lost in its write", REFERENCE, "3 2 1\r\n7\r\n", {fake_host::Fault{fake_host::Call::write, 1, 101}},
     RunEndKind::lost_verdict, Verdict::part_b_wrong,
     "The verdict was never written out: writing standard output failed with code 101 (disk full: a write stored "
     "fewer bytes than asked).\n"
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n7\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where "
     "the answer file gives 6.\n"},

    // Facts that were once stated falsely, each with the bytes that showed it.
    {"a number of exactly 32 bytes is whole", REFERENCE, "00000000000000000000000000000003 2 1\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 37, offset 36 "
     "(\"000003 2 1\" | \"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 38 (\"0003 2 1\\r\\n\" | \"6\\r\\n\"), as "
     "the answer file does.\n"},
    {"32 bytes ending the first block are whole", "21\r\n6\r\n",
     std::string(96, ' ') + "00000000000000000000000000000021\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 1 value (21) and ends at its CR at line 1, column 129, offset 128 (\"\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 1 value (21) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 130 (\"\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"32 bytes ending the file's first block and the file", "21\r\n6\r\n",
     "21\r\n" + std::string(92, ' ') + "00000000000000000000000000000006", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 1 value (21) and ends at its CR at line 1, column 3, offset 2 (\"21\" | "
     "\"\\r\\n        \").\n"
     "Part (a) is right: each of the answer file's 1 value (21) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 93, offset 96 (\"          \" | \"0000000000\"), as "
     "the answer file does.\n"},
    {"a part (b) answer of 32 nines", REFERENCE, "3 2 1\r\n99999999999999999999999999999999\r\n", {},
     RunEndKind::verdict, Verdict::bad_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n99999999\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "The output's part (b) answer is not an integer: \"99999999999999999999999999999999\" at line 2, column 1, "
     "offset 7 (\"3 2 1\\r\\n\" | \"9999999999\").\n"
     "Why: it lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    {"a cut number in the answer file", "1 000000000000000000000000000000002 3\r\n6\r\n", "1 2 3\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "The answer file's first line holds more: its 4th value is at line 1, column 37, offset 36 (\"000000002 \" | "
     "\"3\\r\\n6\\r\\n\").\n"
     "The answer file's number at line 1, column 3, offset 2 is longer than 32 bytes, the most one value holds: "
     "its first 32 bytes, \"00000000000000000000000000000000\", are one value, and what follows them is read apart "
     "from it.\n"},
    {"a cut hexadecimal number in the answer file", "1 $00000000000000000000000000000002 3\r\n6\r\n",
     "1 3 0 2\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 4 values (1 3 0 2) and ends at its CR at line 1, column 8, offset 7 "
     "(\"1 3 0 2\" | \"\\r\\n6\\r\\n\").\n"
     "The answer file's \"$0000000000000000000000000000000\" at line 1, column 3, offset 2 is hexadecimal: it is "
     "read as 0.\n"
     "The answer file's number at line 1, column 3, offset 2 is longer than 32 bytes, the most one value holds: "
     "its first 32 bytes, \"$0000000000000000000000000000000\", are one value, and what follows them is read apart "
     "from it.\n"
     "Part (a) is right: each of the answer file's 4 values (1 0 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 9 (\"1 3 0 2\\r\\n\" | \"6\\r\\n\"), as "
     "the answer file does.\n"},
    {"the first line goes on with a word", REFERENCE, "3 2 1 abc\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 "
     "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with \"abc\" at line 1, column 7, offset 6 "
     "(\"3 2 1 \" | \"abc\\r\\n6\\r\\n\"), which is not an integer.\n"},
    {"an LF that is not why the line runs on", REFERENCE, "\n3 2 1 4\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 "
     "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 2, column 7, offset 7 "
     "(\"\\n3 2 1 \" | \"4\\r\\n6\\r\\n\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 1, offset 0 is read as a "
     "blank.\n"},
    {"a part (b) answer across the first block's end", REFERENCE,
     "3 2 1\r\n" + std::string(118, ' ') + "123456\r\n", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n        \").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 123456, at line 2, column 119, offset 125 (\"          \" | \"123\"), "
     "where the answer file gives 6.\n"},
    {"a 0x1A after the answer file's answer", BYTES("1 2 3\r\n6\x1A" "7"), "3 2 1\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"an 8th value", "1 2 3 4 5 6 7\r\n6\r\n", "1 2 3 4 5 6 7 8\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 7 values (1 2 3 4 5 6 7) and ends at its CR at line 1, column 14, offset "
     "13 (\" 3 4 5 6 7\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 7 values (1 2 3 4 5 6 7) and goes on with an 8th value at line 1, column 15, "
     "offset 14 (\"3 4 5 6 7 \" | \"8\\r\\n6\\r\\n\").\n"},
    {"an 11th value in the answer file", "1 2 3 4 5 6 7 8 9 10 11\r\n6\r\n", "1 2 3 4 5 6 7 8 9 10\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds 10 values (1 2 3 4 5 6 7 8 9 10) and ends at its CR at line 1, column 21, "
     "offset 20 (\"6 7 8 9 10\" | \"\\r\\n6\\r\\n\").\n"
     "The answer file's first line holds more: its 11th value is at line 1, column 22, offset 21 (\" 7 8 9 10 \" | "
     "\"11\\r\\n6\\r\\n\").\n"},
    {"too many digits before a non-digit", REFERENCE, "1 300000000000x 3\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"300000000000x\" at line 1, column 3, offset 2 "
     "(\"1 \" | \"3000000000\").\n"
     "Why: it holds \"x\" at line 1, column 15, offset 14, which is no digit.\n"},
    // A read of the output refused past its first block: the run can go no further.
    {"read refused in the output's second block", REFERENCE, "3 2 1" + std::string(140, ' ') + "\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while checking where the output's first line ends (0001:0062), with code 155 (device "
     "failure 5).\n"
     "Reading the output failed at line 1, column 129, offset 128: the output could not be read whole, so the "
     "grader gave no verdict on it.\n"},
    {"read refused in the output's part (b)", REFERENCE, "3 2 1\r\n" + std::string(200, '\n') + "6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the output's part (b) answer (0001:0090), with code 155 (device "
     "failure 5).\n"
     "Reading the output failed at line 123, column 1, offset 128: the output could not be read whole, so the "
     "grader gave no verdict on it.\n"},
};

// Every position with the line and column an editor shows, wherever the
// run left the bytes before it: far past the blocks it kept, on lines that
// an LF alone or a CR alone ends, across a block's end.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const ExplainCase POSITIONS[] = {
    {"part (b) after 70,000 blank lines", REFERENCE, "3 2 1\r\n" + repeated("\r\n", 70000) + "7\r\n", {},
     RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 70002, column 1, offset 140007 "
     "(\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\" | \"7\\r\\n\"), where the answer file gives 6.\n"},
    {"the answer's values after 70,000 blank lines", repeated("\r\n", 70000) + REFERENCE, "3 2 1 4\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 70001, column 6, offset "
     "140005 (\"\\n\\r\\n\\r\\n1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 1, column 7, offset 6 "
     "(\"3 2 1 \" | \"4\\r\\n6\\r\\n\").\n"},
    {"a first line of LF lines", REFERENCE, "3\n" + repeated("\n", 200) + "$2\n" + repeated("\n", 300) + "1 4\r\n6\r\n",
     {}, RunEndKind::verdict, Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 "
     "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 503, column 3, offset "
     "507 (\"\\n\\n\\n\\n\\n\\n\\n\\n1 \" | \"4\\r\\n6\\r\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 2, offset 1 is read as a "
     "blank.\n"
     "The output's value at line 202, column 1, offset 202 is written in hexadecimal, after \"$\".\n"},
    {"lines ended by a CR alone", REFERENCE, "3 2 1\r\r7\r", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\r7\\r\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 3, column 1, offset 7 (\"3 2 1\\r\\r\" | \"7\\r\"), where the "
     "answer file gives 6.\n"},
    {"a CR LF across the first block's end", REFERENCE, "3 2 1" + std::string(122, ' ') + "\r\n7\r\n", {},
     RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 128, offset 127 "
     "(\"          \" | \"\\r\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 129 (\"\\n\" | \"7\\r\\n\"), where the "
     "answer file gives 6.\n"},
    // The one position without a line: the byte after a CR that was never
    // read, which is on the CR's line if it is an LF and on the next if not.
    {"a read refused right after a CR", REFERENCE, "3 2 1" + std::string(122, ' ') + "\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the output's part (b) answer (0001:0090), with code 155 (device "
     "failure 5).\n"
     "Reading the output failed at offset 128: the output could not be read whole, so the grader gave no verdict "
     "on it.\n"},
};

void PrintTo(const ExplainCase& c, std::ostream* os) { *os << c.label; }

class Explain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Explain, SaysWhyInExactWords)
{
    const ExplainCase& c = GetParam();
    GradedRun run = grade(c.reference, c.contestant, c.setup);
    EXPECT_EQ(end_of_run(run.snapshot), c.end);
    EXPECT_EQ(run.snapshot.grading.verdict, c.verdict);
    // The verdict the run recorded is the one it wrote.
    if (c.end == RunEndKind::verdict) {
        EXPECT_EQ(run.status, 0);
        std::string last = std::string(verdict_text(c.verdict)) + " punctaj final=" +
                           std::to_string(run.snapshot.grading.score) + "\r\n";
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), last.size())), last);
    }
    EXPECT_EQ(explain_run(run.snapshot, run.facts), c.why);
}

std::string case_name(const ::testing::TestParamInfo<ExplainCase>& info)
{
    std::string name;
    for (const char* p = info.param.label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Explain, ::testing::ValuesIn(CASES), case_name);
INSTANTIATE_TEST_SUITE_P(Positions, Explain, ::testing::ValuesIn(POSITIONS), case_name);

// ---------------------------------------------- lines and columns

// The place of a byte however the bytes before it came in blocks: a CR LF
// split between two blocks is still one line end.
TEST(LineCount, PlacesAreTheSameForEveryBlockSize)
{
    const std::string text = BYTES("ab\r\ncd\re\n\nf\r\r\n\x1Ag\r");
    const struct {
        std::size_t offset;
        std::int64_t line;
        std::int64_t column;
    } places[] = {
        {0, 1, 1},  {2, 1, 3},  {3, 1, 4},  // the CR and the LF of a CR LF are on its line
        {4, 2, 1},  {6, 2, 3},  {7, 3, 1},  // a CR alone ends a line
        {8, 3, 2},  {9, 4, 1},  {10, 5, 1}, // an LF alone ends one; so does the next
        {11, 5, 2}, {12, 6, 1}, {13, 6, 2}, // a CR alone, then a CR LF
        {14, 7, 1}, {15, 7, 2}, {16, 7, 3}, // 0x1A is a byte like any other
        {17, 8, 1},                         // the end of the data, after a CR alone
    };
    for (std::size_t block = 1; block <= text.size(); ++block) {
        for (const auto& p : places) {
            SCOPED_TRACE("blocks of " + std::to_string(block) + ", offset " + std::to_string(p.offset));
            LineCount count = LINE_COUNT_START;
            for (std::size_t from = 0; from < p.offset; from += block)
                count_lines(&count, reinterpret_cast<const std::uint8_t*>(text.data()) + from,
                            std::min(block, p.offset - from));
            int next = p.offset < text.size() ? static_cast<std::uint8_t>(text[p.offset]) : NEXT_NONE;
            LinePlace place = place_after(count, next);
            EXPECT_EQ(place.line, p.line);
            EXPECT_EQ(place.column, p.column);
        }
    }
    // Counted a byte at a time or in long blocks, a long text of line ends
    // of every kind comes to the same count.
    std::string mixed;
    for (unsigned i = 0, x = 1; i < 700; ++i, x = x * 1103515245u + 12345u)
        mixed += "\r\nx"[(x >> 16) % 3];
    const auto* data = reinterpret_cast<const std::uint8_t*>(mixed.data());
    LineCount bytewise = LINE_COUNT_START;
    for (std::size_t i = 0; i < mixed.size(); ++i)
        count_lines(&bytewise, data + i, 1);
    for (std::size_t block : {9u, 16u, 128u, 300u, 700u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        LineCount count = LINE_COUNT_START;
        for (std::size_t from = 0; from < mixed.size(); from += block)
            count_lines(&count, data + from, std::min(block, mixed.size() - from));
        EXPECT_EQ(count.line, bytewise.line);
        EXPECT_EQ(count.line_start, bytewise.line_start);
        EXPECT_EQ(count.after_cr, bytewise.after_cr);
    }
    // Right after a CR whose next byte is not known, the line is not known.
    LineCount count = LINE_COUNT_START;
    count_lines(&count, reinterpret_cast<const std::uint8_t*>("ab\r"), 3);
    EXPECT_EQ(place_after(count, NEXT_UNKNOWN).line, 0);
}

// ------------------------------------- the answer file against itself

struct AnswerCase {
    const char* label;
    std::string answer;
    const char* problem; // empty: usable
};

const AnswerCase ANSWERS[] = {
    {"usable", "1 2 3\r\n6\r\n", ""},
    {"usable with blanks around", "  1 2 3  \r\n\r\n 6 7\r\n\x1A", ""},
    {"LF line ends", "1 2 3\n6\n",
     "The answer file's first line ends at the end of the file, at line 3, column 1, offset 8: it holds no CR, so "
     "the whole file is one line, read as 4 values (1 2 3 6), and there is no part (b) answer.\n"
     "LF does not end a line here, only CR does: the answer file's LF at line 1, column 6, offset 5 is read as a "
     "blank.\n"
     "End every line with CR LF.\n"},
    {"one line", "1 2 3",
     "The answer file's first line ends at the end of the file, at line 1, column 6, offset 5: it holds no CR, so "
     "the whole file is one line, read as 3 values (1 2 3), and there is no part (b) answer.\n"},
    {"0x1A ending line 1", BYTES("1 2 3\x1A\r\n6"),
     "The answer file's first line ends at a 0x1A at line 1, column 6, offset 5 (\"1 2 3\" | \"\\x1a\\r\\n6\"), "
     "which ends the file's data: the 3 bytes after it are never read; no part (b) answer comes before it.\n"},
    {"nothing after line 1", "1 2 3\r\n\r\n",
     "The part (b) answer is missing: only blanks and line ends follow the first line (its CR is at line 1, "
     "column 6, offset 5), up to the end of the file, at line 3, column 1, offset 9.\n"},
    {"blank line first", "\r\n1 2 3\r\n6\r\n",
     "The answer file's first line holds no value: it ends at its CR at line 1, column 1, offset 0 (\"\" | "
     "\"\\r\\n1 2 3\\r\\n6\").\n"
     "The grader skips such lines at the start of the answer file only, so an output that copies this file scores "
     "0: remove the lines before the first line of values.\n"},
    {"no integer on line 1", "1 x 3\r\n6\r\n",
     "Value 2 of the answer file's first line is not an integer: \"x\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"x 3\\r\\n6\\r\\n\").\n"
     "Why: it holds \"x\" at line 1, column 3, offset 2, which is no digit.\n"},
    {"part (b) no integer", "1 2 3\r\n0x10\r\n",
     "The answer file's part (b) answer is not an integer: \"0x10\" at line 2, column 1, offset 7 (\"1 2 3\\r\\n\" "
     "| \"0x10\\r\\n\").\n"
     "Why: it holds \"x\" at line 2, column 2, offset 8, which is no digit.\n"},
    {"32 nines on line 1", "1 99999999999999999999999999999999 3\r\n6\r\n",
     "Value 2 of the answer file's first line is not an integer: \"99999999999999999999999999999999\" at line 1, "
     "column 3, offset 2 (\"1 \" | \"9999999999\").\n"
     "Why: it lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    {"a 0x1A inside line 1", BYTES("1 2\x1A 3\r\n6\r\n"),
     "The answer file's first line ends at a 0x1A at line 1, column 4, offset 3 (\"1 2\" | "
     "\"\\x1a 3\\r\\n6\\r\\n\"), which ends the file's data: the 7 bytes after it are never read; no part (b) "
     "answer comes before it.\n"},
    {"empty", "",
     "The answer file holds no value: it is empty.\n"},
    {"blanks only", " \r\n\t\n",
     "The answer file holds no value: it holds only blanks and line ends, up to its end at line 3, column 1, "
     "offset 5.\n"},
};

TEST(AnswerCheck, SaysWhatIsWrongWithTheAnswerFile)
{
    for (const AnswerCase& c : ANSWERS) {
        SCOPED_TRACE(c.label);
        GradedRun run = grade(c.answer, c.answer);
        EXPECT_EQ(explain_answer_check(run.snapshot, run.facts), c.problem);
    }
}

// A usable file whose verdict was lost is not blamed; a broken one still is.
TEST(AnswerCheck, AVerdictLostInItsWrite)
{
    const fake_host::Fault lost{fake_host::Call::write, 1, 101};
    GradedRun usable = grade(REFERENCE, REFERENCE, {lost});
    EXPECT_EQ(explain_answer_check(usable.snapshot, usable.facts),
              "Grading the answer file against itself gave no verdict: writing its output failed with code 101 "
              "(disk full: a write stored fewer bytes than asked).\n");
    GradedRun broken = grade("1 2 3", "1 2 3", {lost});
    EXPECT_EQ(explain_answer_check(broken.snapshot, broken.facts),
              "The answer file's first line ends at the end of the file, at line 1, column 6, offset 5: it holds no "
              "CR, so the whole file is one line, read as 3 values (1 2 3), and there is no part (b) answer.\n");
}

TEST(AnswerCheck, MoreValuesThanTheGraderKeeps)
{
    std::string line;
    for (int i = 1; i <= MAX_VALUES + 1; ++i)
        line += std::to_string(i) + " ";
    GradedRun run = grade(line + "\r\n5\r\n", line + "\r\n5\r\n");
    EXPECT_EQ(explain_answer_check(run.snapshot, run.facts),
              "The answer file's first line holds more than 100 values, the most the grader keeps.\n");
}

// ---------------------------------------- whose file stopped a fatal run

// A judge needs to know whether the contestant's output or the answer file
// could not be read, to tell a contestant's fault from the setter's.
TEST(FailedFile, NamesWhoseFileStoppedTheRun)
{
    using fake_host::Call;
    using fake_host::Fault;
    const std::string right = "3 2 1\r\n6\r\n";
    const struct {
        const char* label;
        Fault fault;
        FailedFile failed;
    } cases[] = {
        {"the answer file's first read", Fault{Call::read, 1, HOST_DEVICE_FAILURE | 1}, FailedFile::answer},
        {"the output's first read", Fault{Call::read, 2, HOST_DEVICE_FAILURE | 1}, FailedFile::output},
        {"closing the output", Fault{Call::close, 1, 6}, FailedFile::output},
        {"nothing", Fault{}, FailedFile::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GradedRun run = grade(REFERENCE, right, {c.fault});
        EXPECT_EQ(failed_file(run.snapshot), c.failed);
        EXPECT_NE(explain_run(run.snapshot, run.facts), "");
    }
}

// ------------------------------------------------ the snapshot, a copy

// The explanation comes from the snapshot alone: a later run that reuses
// the live state leaves an earlier snapshot's explanation as it was.
TEST(Snapshot, ExplainsTheSameAfterAnotherRun)
{
    GradedRun first = grade(REFERENCE, "3 2 1\n6\n");
    const std::string expected = explain_run(first.snapshot, first.facts);
    grade("9\r\n9\r\n", "9\r\n9\r\n");
    EXPECT_EQ(first.snapshot.grading.verdict, Verdict::count_differs);
    EXPECT_EQ(explain_run(first.snapshot, first.facts), expected);
}

} // namespace
