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

// The answer file of most cases: part (a)'s values 1 2 3 on the first line, part (b)'s answer 6 on
// the second, and every line ended by CR LF. The cases' outputs that reorder its first line, such
// as "3 2 1", get part (a) right.
const std::string REFERENCE = "1 2 3\r\n6\r\n";

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }
// Takes the literal's size less its terminating NUL, so every byte of it is kept. Literals are
// split after a \x escape, as in "\x1A" "1", because a hex digit right after the escape would join
// it and make "\x1A1" a single byte.
#define BYTES(text) bytes(text, sizeof(text) - 1)

// What one grading leaves behind: the status the host's run returned, the bytes the grader wrote,
// a snapshot of the run taken with both files' line keepers, and the file sizes handed to the
// explanation.
struct GradedRun {
    int status;
    std::string output;
    RunSnapshot snapshot;
    ExplainFacts facts;
};

// fault is one host call made to fail with a code, and press_break presses the break key before
// the run. With sizes_known false, the sizes in the facts are left as ExplainFacts starts them, so
// the pipe case says "nothing after it is read" where the others count the bytes after a 0x1A.
struct Setup {
    fake_host::Fault fault{};
    bool press_break = false;
    bool sizes_known = true; // false: as for a pipe
};

// Grades on a fresh host; contestant nullopt: no such file.
GradedRun grade(const std::string& reference, const std::optional<std::string>& contestant, const Setup& setup = {})
{
    // Each call starts from an emptied host, so the files and faults of an earlier grading do not
    // carry over into this one.
    fake_host::reset();
    fake_host::add_file(REFERENCE_FILE_NAME, reference);
    if (contestant)
        fake_host::add_file(CONTESTANT_FILE_NAME, *contestant);
    fake_host::set_fault(setup.fault);
    // Told of every block, as the adapter's host is.
    static RunLines lines;
    start_keeping_lines(&lines);
    // keep_lines sees each block the run reads, with that file's keeper as its context. Each new
    // block first gets the places in the block before it noted and its line ends counted, then
    // replaces it.
    fake_host::watch_blocks(REFERENCE_FILE_NAME, keep_lines, &lines.answer);
    fake_host::watch_blocks(CONTESTANT_FILE_NAME, keep_lines, &lines.output);
    if (setup.press_break)
        fake_host::press_break();
    // The run's whole life happens inside the host. The status it returns is what the Explain test
    // expects to be 0 whenever a verdict was written.
    int status = fake_host::run([] {
        start_run();
        run_grading();
    });
    ExplainFacts facts;
    // The sizes let the explanation tell how many bytes follow a 0x1A and whether the last kept
    // block ends the file. A missing output has no size and is given -1, the value place_in_book
    // reads as not known.
    if (setup.sizes_known) {
        facts.answer_size = static_cast<std::int64_t>(reference.size());
        facts.output_size = contestant ? static_cast<std::int64_t>(contestant->size()) : -1;
    }
    // The snapshot is taken after the run ends, together with the keepers' books, so explaining it
    // needs neither the live run nor the host afterwards.
    return GradedRun{status, fake_host::output(), take_run_snapshot(&lines), facts};
}

// The explanation without its last line when that is the score's.
std::string without_score(const std::string& why)
{
    // The search for the line end before the last line starts one byte before the final '\n', so
    // that '\n' is skipped. For "A\nScore: 6\n" it finds the '\n' after A, so the score line
    // starts two bytes in. A text of a single line finds none, and start stays 0.
    std::size_t last = why.rfind('\n', why.size() >= 2 ? why.size() - 2 : 0);
    std::size_t start = last == std::string::npos ? 0 : last + 1;
    // A text whose last line does not begin with "Score: " comes back whole.
    return why.compare(start, 7, "Score: ") == 0 ? why.substr(0, start) : why;
}

// One parameter of the Explain suite: the two files graded, the run's setup, the end and verdict
// the snapshot must record, and the exact English explanation with the score's line cut off.
struct ExplainCase {
    const char* label;
    std::string reference;
    std::optional<std::string> contestant;
    Setup setup;
    RunEndKind end;
    Verdict verdict;
    const char* why;
};

// The cases are grouped by outcome. Every position in the expected texts gives the editor's line,
// a column counted from 1 and the offset counted from 0. The quoted context shows at most ten
// bytes on each side, and only bytes the run still held, so after a block's end the before side
// can be short or empty. In "32 bytes ending the first block are whole", the CR at offset 128 has
// "" before it.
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
     "Value 2 of the output's first line is not an integer: \"11111111111111111111111111111111\" at line 1, column 3, "
     "offset 2 (\"1 \" | \"1111111111\").\n"
     "Why: the number written there is longer than 32 bytes, the most one value holds; its first 32 bytes are read as "
     "one value, which lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    // The output's second block is refused in the middle of "12": the code is taken as the verdict.
    {"read refused inside a value", REFERENCE, std::string(127, ' ') + "12 2 3\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 11}}, RunEndKind::verdict,
     Verdict::bad_value,
     "Reading the output failed with code 161 (device failure 11) while value 1 of the output's first line was being "
     "read, at line 1, column 129, offset 128, after its first bytes \"1\".\n"},

    // First lines that hold different numbers of values.
    {"LF line ends", REFERENCE, "3 2 1\n6\n", {}, RunEndKind::verdict, Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" "
     "| \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 2, column 1, offset 6 "
     "(\"3 2 1\\n\" | \"6\\n\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 6, offset 5 is read as a blank, so "
     "the first line runs on into the line after it.\n"},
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
     "The answer file's first line holds 2 values (1 2) and ends at its CR at line 1, column 4, offset 3 (\"1 2\" | "
     "\"\\r\\n5\\r\\n\").\n"
     "The output's first line holds 2 values (0 1) and goes on with a 3rd value at line 1, column 35, offset 34 "
     "(\"000000001 \" | \"2\\r\\n5\\r\\n\").\n"
     "The output's number at line 1, column 1, offset 0 is longer than 32 bytes, the most one value holds: its first "
     "32 bytes, \"00000000000000000000000000000000\", are one value, and what follows them is read apart from it.\n"},

    // Part (a) wrong, part (b) missing, no integer, wrong and right.
    {"part (a) wrong", REFERENCE, "3 2 4\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 4) and ends at its CR at line 1, column 6, offset 5 (\"3 2 4\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is wrong: 1 of the answer file's 3 values is not on it: 1 (value 1).\n"
     "The output's first line holds 1 value that the answer file's does not: 4 (value 3).\n"
     "The answer file's first line holds 3 values (1 2 3).\n"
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
     "Part (b) is missing: only blanks and line ends follow the first line, up to a 0x1A at line 3, column 3, offset "
     "11 (\" 2 1\\r\\n\\r\\n  \" | \"\\x1a6\\r\\n\"), which ends the file's data: the 3 bytes after it are never "
     "read.\n"},
    {"LF line ends without part (b)", REFERENCE, "3 2 1\n", {}, RunEndKind::verdict, Verdict::no_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at the end of the file, at line 2, column 1, offset 6 "
     "(\"3 2 1\\n\" | \"\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 6, offset 5 is read as a blank.\n"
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
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where the "
     "answer file gives 6.\n"},
    {"part (b) cut at 32 bytes", REFERENCE, "3 2 1\r\n" + std::string(32, '0') + "6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n00000000\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 0, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"0000000000\"), where "
     "the answer file gives 6.\n"
     "The output's number at line 2, column 1, offset 7 is longer than 32 bytes, the most one value holds: only its "
     "first 32 bytes, \"00000000000000000000000000000000\", are read, as one value, and nothing after them.\n"},
    {"answer file without part (b)", "1 2 3", "3 2 1\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 6, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"6\\r\\n\"), where the "
     "answer file gives 0.\n"
     "The answer file holds nothing after its first line, so its part (b) answer counts as 0.\n"},
    // Right, but read in ways a reader may not expect.
    {"hexadecimal values and a 0x1A after the answer", "7 31\r\n1\r\n", BYTES("+7 $1F\r\n$1\x1A" "2 3\r\n"), {},
     RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 2 values (7 31) and ends at its CR at line 1, column 7, offset 6 (\"+7 $1F\" | "
     "\"\\r\\n$1\\x1a2 3\\r\\n\").\n"
     "The output's \"$1F\" at line 1, column 4, offset 3 is hexadecimal: it is read as 31.\n"
     "Part (a) is right: each of the answer file's 2 values (7 31) is on it.\n"
     "Part (b) is right: the output gives 1, at line 2, column 1, offset 8 (\"+7 $1F\\r\\n\" | \"$1\\x1a2 3\\r\\n\"), "
     "as the answer file does.\n"
     "The output's \"$1\" at line 2, column 1, offset 8 is hexadecimal: it is read as 1.\n"
     "A 0x1A right after the output's answer, at line 2, column 3, offset 10, ends its data: the 5 bytes after it are "
     "never read.\n"},

    // Ends that are no verdict, or a verdict that never went out.
    {"read refused while seeking", REFERENCE, "3 2 1\r\n6\r\n", {fake_host::Fault{fake_host::Call::read, 2, 161}},
     RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the end of the output's first line (0001:0052), with code 161 (device "
     "failure 11).\n"
     "Reading the output failed at line 1, column 1, offset 0: the output could not be read whole, so the grader gave "
     "no verdict on it.\n"},
    {"answer part (b) no integer", "1 2 3\r\nabc\r\n", "3 2 1\r\n6\r\n", {}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while reading the answer file's part (b) answer (0001:0100), with code 106 (a number that "
     "is not a valid integer).\n"
     "The answer file's part (b) answer is not an integer: \"abc\" at line 2, column 1, offset 7 (\"1 2 3\\r\\n\" | "
     "\"abc\\r\\n\").\n"
     "Why: it holds \"a\" at line 2, column 1, offset 7, which is no digit.\n"},
    {"break key", REFERENCE, "3 2 1\r\n6\r\n", {.press_break = true}, RunEndKind::interrupted,
     Verdict::part_b_right,
     "The grading run was interrupted by the break key and gave no verdict.\n"},
    {"verdict lost in its write", REFERENCE, "3 2 1\r\n7\r\n", {fake_host::Fault{fake_host::Call::write, 1, 101}},
     RunEndKind::lost_verdict, Verdict::part_b_wrong,
     "The verdict was never written out: writing standard output failed with code 101 (disk full: a write stored fewer "
     "bytes than asked).\n"
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n7\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where the "
     "answer file gives 6.\n"},

    // Facts that were once stated falsely, each with the bytes that showed it.
    {"a number of exactly 32 bytes is whole", REFERENCE, "00000000000000000000000000000003 2 1\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 37, offset 36 "
     "(\"000003 2 1\" | \"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 38 (\"0003 2 1\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"32 bytes ending the first block are whole", "21\r\n6\r\n",
     std::string(96, ' ') + "00000000000000000000000000000021\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 1 value (21) and ends at its CR at line 1, column 129, offset 128 (\"\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 1 value (21) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 130 (\"\\r\\n\" | \"6\\r\\n\"), as the answer "
     "file does.\n"},
    {"32 bytes ending the file's first block and the file", "21\r\n6\r\n",
     "21\r\n" + std::string(92, ' ') + "00000000000000000000000000000006", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 1 value (21) and ends at its CR at line 1, column 3, offset 2 (\"21\" | "
     "\"\\r\\n        \").\n"
     "Part (a) is right: each of the answer file's 1 value (21) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 93, offset 96 (\"          \" | \"0000000000\"), as the "
     "answer file does.\n"},
    {"a part (b) answer of 32 nines", REFERENCE, "3 2 1\r\n99999999999999999999999999999999\r\n", {},
     RunEndKind::verdict, Verdict::bad_part_b,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n99999999\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "The output's part (b) answer is not an integer: \"99999999999999999999999999999999\" at line 2, column 1, offset "
     "7 (\"3 2 1\\r\\n\" | \"9999999999\").\n"
     "Why: it lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    {"a cut number in the answer file", "1 000000000000000000000000000000002 3\r\n6\r\n", "1 2 3\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "The answer file's first line holds more: its 4th value is at line 1, column 37, offset 36 (\"000000002 \" | "
     "\"3\\r\\n6\\r\\n\").\n"
     "The answer file's number at line 1, column 3, offset 2 is longer than 32 bytes, the most one value holds: its "
     "first 32 bytes, \"00000000000000000000000000000000\", are one value, and what follows them is read apart from "
     "it.\n"},
    {"a cut hexadecimal number in the answer file", "1 $00000000000000000000000000000002 3\r\n6\r\n",
     "1 3 0 2\r\n6\r\n", {}, RunEndKind::verdict, Verdict::part_b_right,
     "The output's first line holds 4 values (1 3 0 2) and ends at its CR at line 1, column 8, offset 7 (\"1 3 0 2\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "The answer file's \"$0000000000000000000000000000000\" at line 1, column 3, offset 2 is hexadecimal: it is read "
     "as 0.\n"
     "The answer file's number at line 1, column 3, offset 2 is longer than 32 bytes, the most one value holds: its "
     "first 32 bytes, \"$0000000000000000000000000000000\", are one value, and what follows them is read apart from "
     "it.\n"
     "Part (a) is right: each of the answer file's 4 values (1 0 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 9 (\"1 3 0 2\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"the first line goes on with a word", REFERENCE, "3 2 1 abc\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" "
     "| \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with \"abc\" at line 1, column 7, offset 6 "
     "(\"3 2 1 \" | \"abc\\r\\n6\\r\\n\"), which is not an integer.\n"},
    {"an LF that is not why the line runs on", REFERENCE, "\n3 2 1 4\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" "
     "| \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 2, column 7, offset 7 "
     "(\"\\n3 2 1 \" | \"4\\r\\n6\\r\\n\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 1, offset 0 is read as a blank.\n"},
    {"a part (b) answer across the first block's end", REFERENCE,
     "3 2 1\r\n" + std::string(118, ' ') + "123456\r\n", {}, RunEndKind::verdict, Verdict::part_b_wrong,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n        \").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is wrong: the output gives 123456, at line 2, column 119, offset 125 (\"          \" | \"123\"), where "
     "the answer file gives 6.\n"},
    {"a 0x1A after the answer file's answer", BYTES("1 2 3\r\n6\x1A" "7"), "3 2 1\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::part_b_right,
     "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
     "\"\\r\\n6\\r\\n\").\n"
     "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
     "Part (b) is right: the output gives 6, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"6\\r\\n\"), as the "
     "answer file does.\n"},
    {"an 8th value", "1 2 3 4 5 6 7\r\n6\r\n", "1 2 3 4 5 6 7 8\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::count_differs,
     "The answer file's first line holds 7 values (1 2 3 4 5 6 7) and ends at its CR at line 1, column 14, offset 13 "
     "(\" 3 4 5 6 7\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 7 values (1 2 3 4 5 6 7) and goes on with an 8th value at line 1, column 15, "
     "offset 14 (\"3 4 5 6 7 \" | \"8\\r\\n6\\r\\n\").\n"},
    {"an 11th value in the answer file", "1 2 3 4 5 6 7 8 9 10 11\r\n6\r\n", "1 2 3 4 5 6 7 8 9 10\r\n6\r\n", {},
     RunEndKind::verdict, Verdict::count_differs,
     "The output's first line holds 10 values (1 2 3 4 5 6 7 8 9 10) and ends at its CR at line 1, column 21, offset "
     "20 (\"6 7 8 9 10\" | \"\\r\\n6\\r\\n\").\n"
     "The answer file's first line holds more: its 11th value is at line 1, column 22, offset 21 (\" 7 8 9 10 \" | "
     "\"11\\r\\n6\\r\\n\").\n"},
    {"too many digits before a non-digit", REFERENCE, "1 300000000000x 3\r\n6\r\n", {}, RunEndKind::verdict,
     Verdict::bad_value,
     "Value 2 of the output's first line is not an integer: \"300000000000x\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"3000000000\").\n"
     "Why: it holds \"x\" at line 1, column 15, offset 14, which is no digit.\n"},
    // A read of the output refused past its first block: the run can go no further.
    {"read refused in the output's second block", REFERENCE, "3 2 1" + std::string(140, ' ') + "\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while checking where the output's first line ends (0001:0062), with code 155 (device "
     "failure 5).\n"
     "Reading the output failed at line 1, column 129, offset 128: the output could not be read whole, so the grader "
     "gave no verdict on it.\n"},
    {"read refused in the output's part (b)", REFERENCE, "3 2 1\r\n" + std::string(200, '\n') + "6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the output's part (b) answer (0001:0090), with code 155 (device failure "
     "5).\n"
     "Reading the output failed at line 123, column 1, offset 128: the output could not be read whole, so the grader "
     "gave no verdict on it.\n"},
};

// Every position with the line and column an editor shows, wherever the
// run left the bytes before it: far past the blocks it kept, on lines that
// an LF alone or a CR alone ends, across a block's end.
std::string repeated(const std::string& piece, int times)
{
    // Concatenates times copies of piece; zero or fewer times gives the empty string.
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
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 70001, column 6, offset 140005 "
     "(\"\\n\\r\\n\\r\\n1 2 3\" | \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 1, column 7, offset 6 "
     "(\"3 2 1 \" | \"4\\r\\n6\\r\\n\").\n"},
    {"a first line of LF lines", REFERENCE, "3\n" + repeated("\n", 200) + "$2\n" + repeated("\n", 300) + "1 4\r\n6\r\n",
     {}, RunEndKind::verdict, Verdict::count_differs,
     "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 (\"1 2 3\" "
     "| \"\\r\\n6\\r\\n\").\n"
     "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 503, column 3, offset 507 "
     "(\"\\n\\n\\n\\n\\n\\n\\n\\n1 \" | \"4\\r\\n6\\r\").\n"
     "LF does not end a line here, only CR does: the output's LF at line 1, column 2, offset 1 is read as a blank.\n"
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
     "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 129 (\"\\n\" | \"7\\r\\n\"), where the answer "
     "file gives 6.\n"},
    // The one position without a line: the byte after a CR that was never
    // read, which is on the CR's line if it is an LF and on the next if not.
    {"a read refused right after a CR", REFERENCE, "3 2 1" + std::string(122, ' ') + "\r\n6\r\n",
     {fake_host::Fault{fake_host::Call::read, 3, HOST_DEVICE_FAILURE | 5}}, RunEndKind::fatal, Verdict::none,
     "The grading run failed while looking for the output's part (b) answer (0001:0090), with code 155 (device "
     "failure 5).\n"
     "Reading the output failed at offset 128: the output could not be read whole, so the grader gave no verdict "
     "on it.\n"},
};

// gtest prints a failing parameter through this, showing its label rather than its raw bytes.
void PrintTo(const ExplainCase& c, std::ostream* os) { *os << c.label; }

// Parameterised by ExplainCase; CASES and POSITIONS each instantiate it below.
class Explain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Explain, SaysWhyInExactWords)
{
    const ExplainCase& c = GetParam();
    GradedRun run = grade(c.reference, c.contestant, c.setup);
    // end_of_run tells from the snapshot alone whether the run gave a verdict, failed, was
    // interrupted, or lost its verdict in the write.
    EXPECT_EQ(end_of_run(run.snapshot), c.end);
    // The verdict is compared even when the run's end is no verdict. The break-key case expects
    // part_b_right, and the lost-verdict case expects part_b_wrong, so the snapshot keeps the
    // verdict the grading reached even when it never went out.
    EXPECT_EQ(run.snapshot.grading.verdict, c.verdict);
    // The verdict the run recorded is the one it wrote.
    if (c.end == RunEndKind::verdict) {
        // A run that wrote its verdict must return status 0.
        EXPECT_EQ(run.status, 0);
        // The grader's own last line is the verdict's text, " punctaj final=", the score and CR
        // LF. The output's tail is compared with it, and the min keeps substr in range when the
        // output is shorter than that line.
        std::string last = std::string(verdict_text(c.verdict)) + " punctaj final=" +
                           std::to_string(run.snapshot.grading.score) + "\r\n";
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), last.size())), last);
    }
    // The score's line, last after every verdict, has a table of its own.
    EXPECT_EQ(without_score(explain_run(run.snapshot, run.facts)), c.why);
}

// gtest accepts only letters, digits and '_' in a parameter's name, so every other byte becomes
// '_', and "part (a) wrong" becomes "part__a__wrong". Labels must stay distinct after this
// mapping, because gtest refuses two parameters with one name.
std::string case_name(const ::testing::TestParamInfo<ExplainCase>& info)
{
    std::string name;
    for (const char* p = info.param.label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// The outcome cases and the position cases run as two instantiations of the same test, with names
// built from their labels.
INSTANTIATE_TEST_SUITE_P(Outcomes, Explain, ::testing::ValuesIn(CASES), case_name);
INSTANTIATE_TEST_SUITE_P(Positions, Explain, ::testing::ValuesIn(POSITIONS), case_name);

// ---------------------------------------------- lines and columns

// The place of a byte however the bytes before it came in blocks: a CR LF
// split between two blocks is still one line end.
TEST(LineCount, PlacesAreTheSameForEveryBlockSize)
{
    // Offsets: a CR LF at 2-3, a CR alone at 6, LFs alone at 8 and 9, a CR alone at 11, a CR LF at
    // 12-13, 0x1A at 14, and a CR alone at 16, 17 bytes in all. BYTES keeps each of them.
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
    // Tries every block size from 1 to the whole text. Some size splits each CR LF across two
    // blocks, and sizes from 9 up also send bytes through the counting's eight-byte word loop as
    // well as its byte-by-byte tail.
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
    // A fixed linear congruential sequence chooses among CR, LF and 'x' from bits 16 and up. Every
    // run therefore counts the same 700 bytes, with lone CRs, lone LFs and CR LFs among them.
    for (unsigned i = 0, x = 1; i < 700; ++i, x = x * 1103515245u + 12345u)
        mixed += "\r\nx"[(x >> 16) % 3];
    const auto* data = reinterpret_cast<const std::uint8_t*>(mixed.data());
    LineCount bytewise = LINE_COUNT_START;
    // The reference count, one byte per call, where each trailing CR is settled by the next call's
    // first byte.
    for (std::size_t i = 0; i < mixed.size(); ++i)
        count_lines(&bytewise, data + i, 1);
    // 9 is the fewest bytes the word loop takes, since it needs a word plus the byte after it. 16,
    // 128 and 300 mix many words with short tails, and 700 counts the whole text in one call.
    for (std::size_t block : {9u, 16u, 128u, 300u, 700u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        LineCount count = LINE_COUNT_START;
        for (std::size_t from = 0; from < mixed.size(); from += block)
            count_lines(&count, data + from, std::min(block, mixed.size() - from));
        // offset is not compared, since it grows by each call's length and comes to 700 every way.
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
     "The answer file's first line ends at the end of the file, at line 3, column 1, offset 8: it holds no CR, so the "
     "whole file is one line, read as 4 values (1 2 3 6), and there is no part (b) answer.\n"
     "LF does not end a line here, only CR does: the answer file's LF at line 1, column 6, offset 5 is read as a "
     "blank.\n"
     "End every line with CR LF.\n"},
    {"one line", "1 2 3",
     "The answer file's first line ends at the end of the file, at line 1, column 6, offset 5: it holds no CR, so the "
     "whole file is one line, read as 3 values (1 2 3), and there is no part (b) answer.\n"},
    {"0x1A ending line 1", BYTES("1 2 3\x1A\r\n6"),
     "The answer file's first line ends at a 0x1A at line 1, column 6, offset 5 (\"1 2 3\" | \"\\x1a\\r\\n6\"), which "
     "ends the file's data: the 3 bytes after it are never read; no part (b) answer comes before it.\n"},
    {"nothing after line 1", "1 2 3\r\n\r\n",
     "The part (b) answer is missing: only blanks and line ends follow the first line (its CR is at line 1, column 6, "
     "offset 5), up to the end of the file, at line 3, column 1, offset 9.\n"},
    {"blank line first", "\r\n1 2 3\r\n6\r\n",
     "The answer file's first line holds no value: it ends at its CR at line 1, column 1, offset 0 (\"\" | "
     "\"\\r\\n1 2 3\\r\\n6\").\n"
     "The grader skips such lines at the start of the answer file only, so an output that copies this file scores 0: "
     "remove the lines before the first line of values.\n"},
    {"no integer on line 1", "1 x 3\r\n6\r\n",
     "Value 2 of the answer file's first line is not an integer: \"x\" at line 1, column 3, offset 2 (\"1 \" | "
     "\"x 3\\r\\n6\\r\\n\").\n"
     "Why: it holds \"x\" at line 1, column 3, offset 2, which is no digit.\n"},
    {"part (b) no integer", "1 2 3\r\n0x10\r\n",
     "The answer file's part (b) answer is not an integer: \"0x10\" at line 2, column 1, offset 7 (\"1 2 3\\r\\n\" | "
     "\"0x10\\r\\n\").\n"
     "Why: it holds \"x\" at line 2, column 2, offset 8, which is no digit.\n"},
    {"32 nines on line 1", "1 99999999999999999999999999999999 3\r\n6\r\n",
     "Value 2 of the answer file's first line is not an integer: \"99999999999999999999999999999999\" at line 1, "
     "column 3, offset 2 (\"1 \" | \"9999999999\").\n"
     "Why: it lies outside the 32-bit range, -2147483648 to 2147483647.\n"},
    {"a 0x1A inside line 1", BYTES("1 2\x1A 3\r\n6\r\n"),
     "The answer file's first line ends at a 0x1A at line 1, column 4, offset 3 (\"1 2\" | \"\\x1a 3\\r\\n6\\r\\n\"), "
     "which ends the file's data: the 7 bytes after it are never read; no part (b) answer comes before it.\n"},
    {"empty", "",
     "The answer file holds no value: it is empty.\n"},
    {"blanks only", " \r\n\t\n",
     "The answer file holds no value: it holds only blanks and line ends, up to its end at line 3, column 1, offset "
     "5.\n"},
};

TEST(AnswerCheck, SaysWhatIsWrongWithTheAnswerFile)
{
    for (const AnswerCase& c : ANSWERS) {
        SCOPED_TRACE(c.label);
        // The same bytes serve as answer and output, so a usable file leaves nothing to say and
        // its expected text is empty.
        GradedRun run = grade(c.answer, c.answer);
        EXPECT_EQ(explain_answer_check(run.snapshot, run.facts), c.problem);
    }
}

// A usable file whose verdict was lost is not blamed; a broken one still is.
TEST(AnswerCheck, AVerdictLostInItsWrite)
{
    // The first write fails with 101, so no verdict goes out. The usable file's text names only
    // that loss, while the one-line file is still blamed for holding no CR.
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
    // MAX_VALUES + 1 values, each followed by a blank. The expected sentence names 100, so this
    // case holds only while MAX_VALUES is 100.
    for (int i = 1; i <= MAX_VALUES + 1; ++i)
        line += std::to_string(i) + " ";
    // The same bytes serve as answer and output, so the only thing left to report is the number of
    // values.
    GradedRun run = grade(line + "\r\n5\r\n", line + "\r\n5\r\n");
    EXPECT_EQ(explain_answer_check(run.snapshot, run.facts),
              "The answer file's first line holds more than 100 values, the most the grader keeps.\n");
}

// ---------------------------------------------- part (a), the whole of it

// The lines from "Part (a)" up to the part (b) line or the score's.
std::string part_a_lines(const std::string& why)
{
    // When "Part (a)" is absent the result is empty. When neither "Part (b)" nor "Score: " follows
    // it, to is npos and the rest of the text is kept.
    std::size_t from = why.find("Part (a)");
    std::size_t to = std::min(why.find("Part (b)", from), why.find("Score: ", from));
    return from == std::string::npos ? "" : why.substr(from, to - from);
}

// Gives from through to, a blank apart and with no trailing blank: numbers(1, 3) is "1 2 3", and
// from > to gives "".
std::string numbers(int from, int to)
{
    std::string line;
    for (int i = from; i <= to; ++i)
        line += std::to_string(i) + (i < to ? " " : "");
    return line;
}

struct PartACase {
    const char* label;
    std::string answer;
    std::string output;
    const char* lines;
};

// The lists show the wording's rules: two items are joined by "and", three or more take commas and
// a final ", and", and at most ten are shown with the rest counted, as "and 90 more" of 100. The
// answer's own values are listed up to ten and then "...". Repeats are reported apart from missing
// and extra values, as with 20 twice in place of 30.
const PartACase PART_A[] = {
    {"values missing and values extra", "5 6 7 8\r\n3\r\n", "8 9 10 5\r\n3\r\n",
     "Part (a) is wrong: 2 of the answer file's 4 values are not on it: 6 (value 2) and 7 (value 3).\n"
     "The output's first line holds 2 values that the answer file's does not: 9 (value 2) and 10 (value 3).\n"
     "The answer file's first line holds 4 values (5 6 7 8).\n"},
    {"a value twice in place of another", "10 20 30 40\r\n3\r\n", "10 20 20 40\r\n3\r\n",
     "Part (a) is wrong: 1 of the answer file's 4 values is not on it: 30 (value 3).\n"
     "The output's first line repeats values: 20 stands there 2 times (first as value 2), on the answer file's "
     "once.\n"
     "The answer file's first line holds 4 values (10 20 30 40).\n"},
    {"three missing, the answer's own repeats", "5 5 6 1\r\n3\r\n", "6 6 7 1\r\n3\r\n",
     "Part (a) is wrong: 2 of the answer file's 4 values are not on it: 5 (value 1) and 5 (value 2).\n"
     "The output's first line holds 1 value that the answer file's does not: 7 (value 3).\n"
     "The output's first line repeats values: 6 stands there 2 times (first as value 1), on the answer file's "
     "once.\n"
     "The answer file's first line holds 4 values (5 5 6 1).\n"},
    {"three in a list", "1 2 3 4\r\n3\r\n", "5 6 7 4\r\n3\r\n",
     "Part (a) is wrong: 3 of the answer file's 4 values are not on it: 1 (value 1), 2 (value 2), and 3 "
     "(value 3).\n"
     "The output's first line holds 3 values that the answer file's does not: 5 (value 1), 6 (value 2), and 7 "
     "(value 3).\n"
     "The answer file's first line holds 4 values (1 2 3 4).\n"},
    // A hundred values each: counted and cut short, the first (where the
    // grader's search stopped) always shown.
    {"a hundred missing", numbers(1, 100) + "\r\n3\r\n", numbers(101, 200) + "\r\n3\r\n",
     "Part (a) is wrong: 100 of the answer file's 100 values are not on it: 1 (value 1), 2 (value 2), 3 (value 3), "
     "4 (value 4), 5 (value 5), 6 (value 6), 7 (value 7), 8 (value 8), 9 (value 9), 10 (value 10), and 90 more.\n"
     "The output's first line holds 100 values that the answer file's does not: 101 (value 1), 102 (value 2), 103 "
     "(value 3), 104 (value 4), 105 (value 5), 106 (value 6), 107 (value 7), 108 (value 8), 109 (value 9), 110 "
     "(value 10), and 90 more.\n"
     "The answer file's first line holds 100 values (1 2 3 4 5 6 7 8 9 10 ...).\n"},
    {"the last of a hundred", numbers(1, 100) + "\r\n3\r\n", numbers(1, 99) + " 1000\r\n3\r\n",
     "Part (a) is wrong: 1 of the answer file's 100 values is not on it: 100 (value 100).\n"
     "The output's first line holds 1 value that the answer file's does not: 1000 (value 100).\n"
     "The answer file's first line holds 100 values (1 2 3 4 5 6 7 8 9 10 ...).\n"},
};

TEST(PartA, SaysAllOfIt)
{
    for (const PartACase& c : PART_A) {
        SCOPED_TRACE(c.label);
        GradedRun run = grade(c.answer, c.output);
        // ASSERT ends the whole test at the first case whose part (a) is not wrong, before that
        // case's text is compared.
        ASSERT_EQ(run.snapshot.grading.part_a, PartA::wrong);
        // Only the part (a) lines are compared, so a change in the first-line or part (b)
        // sentences does not touch these cases.
        EXPECT_EQ(part_a_lines(explain_run(run.snapshot, run.facts)), c.lines);
    }
}

// ------------------------------------------------ the score, part by part

TEST(Score, PointByPoint)
{
    // Part (a) is worth 6 and part (b) 4, each all or nothing, as the expected lines show. A
    // missing file and a first line with a different number of values score 0 for both, and "3 1
    // 4" loses part (a) but keeps part (b).
    const struct {
        const char* label;
        std::optional<std::string> output;
        const char* last_line;
    } cases[] = {
        {"both right", "3 1 2\r\n6\r\n", "Score: 6 for part (a) + 4 for part (b) = 10.\n"},
        {"part (a) right", "3 1 2\r\n7\r\n", "Score: 6 for part (a) + 0 for part (b) = 6.\n"},
        {"part (b) right", "3 1 4\r\n6\r\n", "Score: 0 for part (a) + 4 for part (b) = 4.\n"},
        {"no part (b)", "3 1 2\r\n", "Score: 6 for part (a) + 0 for part (b) = 6.\n"},
        {"counts differ", "3 1\r\n6\r\n", "Score: 0 for part (a) + 0 for part (b) = 0.\n"},
        {"no file", std::nullopt, "Score: 0 for part (a) + 0 for part (b) = 0.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GradedRun run = grade(REFERENCE, c.output);
        std::string why = explain_run(run.snapshot, run.facts);
        // Takes the last line: the search starts one byte before the final '\n', so it finds the
        // '\n' before it.
        std::string last = why.substr(why.rfind('\n', why.size() - 2) + 1);
        EXPECT_EQ(last, c.last_line);
    }
}

// ------------------------------------------------- the setter's warnings

// count numbers of 33 bytes, each 32 zeros and a 1, a blank apart.
std::string long_numbers(int count)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ' ';
        line.append(32, '0');
        line += '1';
    }
    return line;
}

std::string warnings(const std::string& answer)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.data());
    // Warnings come from the answer file's bytes alone, with no grading run. render_facts is
    // called without a language, and the expected texts are English.
    return render_facts(warnings_of_answer_file(bytes, answer.size()));
}

TEST(Warnings, WhereTheGraderReadsOtherwise)
{
    // Each case expects its exact warnings in order, or none at all. Words after part (b), as in
    // "see the notes", bring no warning, while a "4" there does. In "each kind once", only the
    // first of the thirty long numbers is warned about.
    const struct {
        const char* label;
        std::string answer;
        const char* said;
    } cases[] = {
        {"none", "1 2 3\r\n6\r\n\x1A", ""},
        {"no warning for words after the answer", "1 2 3\r\n6\r\nsee the notes\r\n", ""},
        {"33-byte part (b)", "1 2\r\n" + std::string(32, '0') + "3\r\n",
         "Warning: the answer file's number at line 2, column 1, offset 5 (\"1 2\\r\\n\" | \"0000000000\") is 33 bytes "
         "long, but the grader reads at most 32 bytes as one value: it reads \"00000000000000000000000000000000\", as "
         "0, and nothing after them.\n"},
        {"long number on the first line", "1 " + std::string(34, '1') + " 3\r\n6\r\n",
         "Warning: the answer file's number at line 1, column 3, offset 2 (\"1 \" | \"1111111111\") is 34 bytes long, "
         "but the grader reads at most 32 bytes as one value: it reads \"11111111111111111111111111111111\", which is "
         "no integer, and the bytes after them as more values of the first line.\n"},
        {"hexadecimal", "1 $1F 3\r\n-$10\r\n",
         "Warning: the answer file's \"$1F\" at line 1, column 3, offset 2 (\"1 \" | \"$1F 3\\r\\n-$1\") begins with "
         "\"$\": the grader reads it as hexadecimal, 31.\n"
         "Warning: the answer file's \"-$10\" at line 2, column 1, offset 9 (\"1 $1F 3\\r\\n\" | \"-$10\\r\\n\") "
         "begins with \"$\": the grader reads it as hexadecimal, -16.\n"},
        {"values repeated", "20 10 20 30 10 20\r\n6\r\n",
         "Warning: the answer file's first line holds values more than once: 20 (3 times, first as value 1) and 10 "
         "(2 times, first as value 2). Part (a) asks only that each value of this line be on the output's first line, "
         "with as many values in all, so an output that holds them a different number of times is right too.\n"},
        {"a 0x1A before the end", BYTES("1 2\r\n3\r\n\x1A" "4\r\n"),
         "Warning: the answer file's 0x1A at line 3, column 1, offset 8 (\"1 2\\r\\n3\\r\\n\" | \"\\x1a4\\r\\n\") ends "
         "its data for the grader: the 3 bytes after it are never read.\n"},
        {"CR LF and LF alone", "1 2\r\n3\n",
         "Warning: the answer file's lines end both with CR LF (the first at line 1, column 4, offset 3) and with LF "
         "alone (the first at line 2, column 2, offset 6): the grader ends a line at a CR only and reads an LF alone "
         "as a blank.\n"},
        // Thirty numbers of 33 bytes: the first is warned about, and room
        // is left for the rest.
        {"each kind once", long_numbers(30) + "\r\n5\r\n\x1Ax",
         "Warning: the answer file's number at line 1, column 1, offset 0 (\"\" | \"0000000000\") is 33 bytes long, "
         "but the grader reads at most 32 bytes as one value: it reads \"00000000000000000000000000000000\", as 0, and "
         "the bytes after them as more values of the first line.\n"
         "Warning: the answer file's first line holds values more than once: 0 (30 times, first as value 1) and 1 (30 "
         "times, first as value 2). Part (a) asks only that each value of this line be on the output's first line, "
         "with as many values in all, so an output that holds them a different number of times is right too.\n"
         "Warning: the answer file's 0x1A at line 3, column 1, offset 1024 (\"00001\\r\\n5\\r\\n\" | \"\\x1ax\") ends "
         "its data for the grader: the 1 byte after it is never read.\n"},
        {"more answers after part (b)", "1 2\r\n3\r\n4\r\n",
         "Warning: after the part (b) answer, the answer file goes on with \"4\" at line 3, column 1, offset 8 "
         "(\"1 2\\r\\n3\\r\\n\" | \"4\\r\\n\"), which the grader never reads.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(warnings(c.answer), c.said);
    }
}

TEST(Warnings, InRomanian)
{
    // The same warnings, worded from the Romanian table. The positions, counts and values are the
    // same ones the English cases give for these bytes.
    const struct {
        std::string answer;
        const char* said;
    } cases[] = {
        {"1 2\r\n" + std::string(32, '0') + "3\r\n",
         "Atentie: numarul fisierului de raspuns de la linia 2, coloana 1, octetul 5 (\"1 2\\r\\n\" | \"0000000000\") "
         "are 33 de octeti, dar evaluatorul citeste cel mult 32 de octeti ca o valoare: citeste "
         "\"00000000000000000000000000000000\", ca 0, si nimic dupa ei.\n"},
        {"1 $1F 3\r\n6\r\n",
         "Atentie: \"$1F\" al fisierului de raspuns de la linia 1, coloana 3, octetul 2 (\"1 \" | "
         "\"$1F 3\\r\\n6\\r\\n\") incepe cu \"$\": evaluatorul il citeste ca numar hexazecimal, 31.\n"},
        {"20 10 20 30 10 20\r\n6\r\n",
         "Atentie: prima linie a fisierului de raspuns contine valori de mai multe ori: 20 (de 3 ori, prima data ca "
         "valoarea 1) si 10 (de 2 ori, prima data ca valoarea 2). Cerinta a cere doar ca fiecare valoare a acestei "
         "linii sa fie pe prima linie a fisierului de iesire, cu tot atatea valori in total, asa ca este corect si un "
         "fisier de iesire care le contine de alt numar de ori.\n"},
        {BYTES("1 2\r\n3\r\n\x1A" "4\r\n"),
         "Atentie: 0x1A-ul fisierului de raspuns de la linia 3, coloana 1, octetul 8 (\"1 2\\r\\n3\\r\\n\" | "
         "\"\\x1a4\\r\\n\") ii incheie datele pentru evaluator: cei 3 octeti de dupa el nu se citesc niciodata.\n"},
        {"1 2\r\n3\n",
         "Atentie: liniile fisierului de raspuns se termina si cu CR LF (primul la linia 1, coloana 4, octetul 3), si "
         "cu LF singur (primul la linia 2, coloana 2, octetul 6): evaluatorul incheie o linie doar la CR si citeste un "
         "LF singur ca spatiu.\n"},
        {"1 2\r\n3\r\n4\r\n",
         "Atentie: dupa raspunsul la cerinta b, fisierul de raspuns continua cu \"4\" la linia 3, coloana 1, octetul 8 "
         "(\"1 2\\r\\n3\\r\\n\" | \"4\\r\\n\"), pe care evaluatorul nu il citeste niciodata.\n"},
    };
    for (const auto& c : cases) {
        // These cases have no label, so the answer bytes themselves identify a failure.
        SCOPED_TRACE(c.answer);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.answer.data());
        EXPECT_EQ(render_facts(warnings_of_answer_file(bytes, c.answer.size()), Language::ro), c.said);
    }
}

// ----------------------------------------------------- in Romanian as well

// One run per verdict, in Romanian: the same facts as in English.
TEST(Romanian, OneRunPerVerdict)
{
    // Unlike the Explain suite, the score's line is kept, so the Romanian table's score sentence
    // is checked too. The verdict is asserted first, so a run that ends otherwise stops the test
    // before its text is compared.
    const struct {
        Verdict verdict;
        std::string reference;
        std::optional<std::string> output;
        const char* why;
    } cases[] = {
        {Verdict::no_file, REFERENCE, std::nullopt,
         "Fisierul de iesire nu a putut fi deschis: codul 2 (fisier inexistent).\n"
         "Punctaj: 0 pentru cerinta a + 0 pentru cerinta b = 0.\n"},
        {Verdict::empty_reference, "\r\n\r\n", "1 2 3\r\n6\r\n",
         "Fisierul de raspuns nu contine nicio valoare: are doar spatii si sfarsituri de linie, pana la sfarsitul lui, "
         "la linia 3, coloana 1, octetul 4.\n"
         "Punctaj: 0 pentru cerinta a + 0 pentru cerinta b = 0.\n"},
        {Verdict::bad_value, REFERENCE, "1 x 3\r\n6\r\n",
         "Valoarea 2 de pe prima linie a fisierului de iesire nu este un numar intreg: \"x\" la linia 1, coloana 3, "
         "octetul 2 (\"1 \" | \"x 3\\r\\n6\\r\\n\").\n"
         "De ce: contine \"x\" la linia 1, coloana 3, octetul 2, care nu este cifra.\n"
         "Punctaj: 0 pentru cerinta a + 0 pentru cerinta b = 0.\n"},
        {Verdict::count_differs, REFERENCE, "1 2\r\n6\r\n",
         "Prima linie a fisierului de iesire contine 2 valori (1 2) si se termina la CR-ul de la linia 1, coloana 4, "
         "octetul 3 (\"1 2\" | \"\\r\\n6\\r\\n\").\n"
         "Prima linie a fisierului de raspuns contine mai multe: a 3-a ei valoare este la linia 1, coloana 5, octetul "
         "4 (\"1 2 \" | \"3\\r\\n6\\r\\n\").\n"
         "Punctaj: 0 pentru cerinta a + 0 pentru cerinta b = 0.\n"},
        {Verdict::no_part_b, REFERENCE, "3 2 1\r\n",
         "Prima linie a fisierului de iesire contine 3 valori (3 2 1) si se termina la CR-ul de la linia 1, coloana 6, "
         "octetul 5 (\"3 2 1\" | \"\\r\\n\").\n"
         "Cerinta a este corecta: fiecare dintre cele 3 valori (1 2 3) ale fisierului de raspuns este pe ea.\n"
         "Cerinta b lipseste: fisierul de iesire se termina imediat dupa sfarsitul primei lui linii, la linia 2, "
         "coloana 1, octetul 7.\n"
         "Punctaj: 6 pentru cerinta a + 0 pentru cerinta b = 6.\n"},
        {Verdict::bad_part_b, REFERENCE, "3 2 1\r\n6a\r\n",
         "Prima linie a fisierului de iesire contine 3 valori (3 2 1) si se termina la CR-ul de la linia 1, coloana 6, "
         "octetul 5 (\"3 2 1\" | \"\\r\\n6a\\r\\n\").\n"
         "Cerinta a este corecta: fiecare dintre cele 3 valori (1 2 3) ale fisierului de raspuns este pe ea.\n"
         "Raspunsul la cerinta b al fisierului de iesire nu este un numar intreg: \"6a\" la linia 2, coloana 1, "
         "octetul 7 (\"3 2 1\\r\\n\" | \"6a\\r\\n\").\n"
         "De ce: contine \"a\" la linia 2, coloana 2, octetul 8, care nu este cifra.\n"
         "Punctaj: 6 pentru cerinta a + 0 pentru cerinta b = 6.\n"},
        {Verdict::part_b_wrong, "5 6 7 8\r\n3\r\n", "8 9 10 5\r\n4\r\n",
         "Prima linie a fisierului de iesire contine 4 valori (8 9 10 5) si se termina la CR-ul de la linia 1, coloana "
         "9, octetul 8 (\"8 9 10 5\" | \"\\r\\n4\\r\\n\").\n"
         "Cerinta a este gresita: 2 din cele 4 valori ale fisierului de raspuns lipsesc de pe ea: 6 (valoarea 2) si 7 "
         "(valoarea 3).\n"
         "Prima linie a fisierului de iesire contine 2 valori pe care prima linie a fisierului de raspuns nu le are: 9 "
         "(valoarea 2) si 10 (valoarea 3).\n"
         "Prima linie a fisierului de raspuns contine 4 valori (5 6 7 8).\n"
         "Cerinta b este gresita: fisierul de iesire da 4, la linia 2, coloana 1, octetul 10 (\"8 9 10 5\\r\\n\" | "
         "\"4\\r\\n\"), iar fisierul de raspuns da 3.\n"
         "Punctaj: 0 pentru cerinta a + 0 pentru cerinta b = 0.\n"},
        {Verdict::part_b_right, "10 20 30 40\r\n3\r\n", "10 20 20 40\r\n3\r\n",
         "Prima linie a fisierului de iesire contine 4 valori (10 20 20 40) si se termina la CR-ul de la linia 1, "
         "coloana 12, octetul 11 (\"0 20 20 40\" | \"\\r\\n3\\r\\n\").\n"
         "Cerinta a este gresita: 1 din cele 4 valori ale fisierului de raspuns lipseste de pe ea: 30 (valoarea 3).\n"
         "Prima linie a fisierului de iesire repeta valori: 20 apare pe ea de 2 ori (prima data ca valoarea 2), pe cea "
         "a fisierului de raspuns o data.\n"
         "Prima linie a fisierului de raspuns contine 4 valori (10 20 30 40).\n"
         "Cerinta b este corecta: fisierul de iesire da 3, la linia 2, coloana 1, octetul 13 (\"20 20 40\\r\\n\" | "
         "\"3\\r\\n\"), ca si fisierul de raspuns.\n"
         "Punctaj: 0 pentru cerinta a + 4 pentru cerinta b = 4.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(verdict_text(c.verdict)));
        GradedRun run = grade(c.reference, c.output);
        ASSERT_EQ(run.snapshot.grading.verdict, c.verdict);
        EXPECT_EQ(explain_run(run.snapshot, run.facts, Language::ro), c.why);
    }
}

// Every table words every kind of fact, each piece of its sentence filled
// in: a new fact with no sentence in one language fails here.
TEST(Tables, WordEveryFact)
{
    for (Language language : {Language::en, Language::ro}) {
        for (int kind = 0; kind < FACT_KINDS; ++kind) {
            SCOPED_TRACE(kind);
            // FactList{} starts every field at zero, so each fact has only its id set and one
            // entry. The check needs only that every sentence renders, not that it reads well with
            // these values.
            FactList list{};
            list.count = 1;
            list.fact[0].id = static_cast<FactId>(kind);
            list.fact[0].entry_count = 1;
            std::string text = render_facts(list, language);
            // A kind with no sentence renders as '\n' alone, one byte, which fails here.
            EXPECT_GT(text.size(), 1u);
            // A '{' with no closing '}' in a pattern stays in the text. The text is printed on
            // failure so the unfilled piece can be seen.
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
        }
    }
}

// The language of --lang and of the locale.
TEST(Languages, FromTheirNamesAndTheLocale)
{
    Language language = Language::en;
    EXPECT_TRUE(language_named("ro", &language));
    EXPECT_EQ(language, Language::ro);
    EXPECT_TRUE(language_named("en", &language));
    EXPECT_EQ(language, Language::en);
    // Only the two exact names are accepted: an empty name, capitals, a region suffix or a longer
    // word is refused.
    for (const char* wrong : {"", "RO", "ro_RO", "fr", "english"})
        EXPECT_FALSE(language_named(wrong, &language)) << wrong;
    // The rows follow the variables' precedence: the first one set and not empty decides. Empty
    // LC_ALL and LC_MESSAGES pass on to LANG, a "C" in LC_ALL gives English whatever LANG says,
    // and "rof_TZ" is not Romanian because 'f' follows "ro".
    const struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language language;
    } locales[] = {
        {nullptr, nullptr, nullptr, Language::en},
        {nullptr, nullptr, "ro_RO.UTF-8", Language::ro},
        {nullptr, nullptr, "ro", Language::ro},
        {nullptr, nullptr, "ro_MD@latin", Language::ro},
        {nullptr, nullptr, "rof_TZ", Language::en},
        {nullptr, "ro_RO", "en_US.UTF-8", Language::ro},
        {"", "", "ro_RO.UTF-8", Language::ro},
        {"C", nullptr, "ro_RO.UTF-8", Language::en},
        {"ro_RO.UTF-8", "en_GB", nullptr, Language::ro},
    };
    // Null variables are printed as "-" in the failure message.
    for (const auto& l : locales)
        EXPECT_EQ(language_of_locale(l.lc_all, l.lc_messages, l.lang), l.language)
            << (l.lc_all ? l.lc_all : "-") << " " << (l.lc_messages ? l.lc_messages : "-") << " "
            << (l.lang ? l.lang : "-");
}

// ---------------------------------------- whose file stopped a fatal run

// A judge needs to know whether the contestant's output or the answer file
// could not be read, to tell a contestant's fault from the setter's.
TEST(FailedFile, NamesWhoseFileStoppedTheRun)
{
    using fake_host::Call;
    using fake_host::Fault;
    // A right output for REFERENCE, so only the injected fault decides how the run ends.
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
        // failed_file works from the snapshot alone, as the explanation does.
        EXPECT_EQ(failed_file(run.snapshot), c.failed);
        // Whichever file failed, the explanation must not be empty.
        EXPECT_NE(explain_run(run.snapshot, run.facts), "");
    }
}

// ------------------------------------------------ the snapshot, a copy

// The explanation comes from the snapshot alone: a later run that reuses
// the live state leaves an earlier snapshot's explanation as it was.
TEST(Snapshot, ExplainsTheSameAfterAnotherRun)
{
    // LF line ends make this run count_differs. The second grading below reuses the static keepers
    // and the live grading state.
    GradedRun first = grade(REFERENCE, "3 2 1\n6\n");
    const std::string expected = explain_run(first.snapshot, first.facts);
    grade("9\r\n9\r\n", "9\r\n9\r\n");
    EXPECT_EQ(first.snapshot.grading.verdict, Verdict::count_differs);
    // The copy keeps its verdict and still gives the same text after the other run.
    EXPECT_EQ(explain_run(first.snapshot, first.facts), expected);
}

} // namespace
