// The built grader on whole test cases: every verdict and every fatal end
// that plain files can provoke, with the exact bytes on standard output and
// the exit status. Nothing here depends on the platform, so the same table
// runs a build for another system through TAMOR_RUNNER.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "tests/e2e/cases.h"
#include "tests/e2e/runner.h"

namespace e2e {
namespace {

// One whole test case: what tamor.rez and tamoret.out hold (given to put_case, which writes a
// file, makes a folder or leaves the name absent), and the exact standard output and exit status
// the grader must end with.
struct GradingCase {
    const char* name;
    Entry reference;
    Entry contestant;
    // Compared byte for byte, CR LF included; an empty string means nothing may be written.
    std::string out;
    int status;
};

// Part (a)'s values 1 2 3 on the first line, part (b)'s answer 6 on the next: the reference most
// cases are graded against.
const std::string REF_123_6 = "1 2 3\r\n6\r\n";

// Every verdict ends with status 0, whatever the score. The full_score bytes are 21 for the part
// (a) line, 2 for the empty line and 37 for the part (b) line: 60 in all. A case whose part (a) is
// wrong prints the empty line only when part (b) is right, as the PART_B_RIGHT_4 cases show.
const std::vector<GradingCase> VERDICTS = {
    // The part (a) values in any order, the right part (b): all 60 bytes.
    {"full_score", file(REF_123_6), file("3 2 1\r\n6\r\n"), FULL_SCORE, 0},
    {"no_contestant_file", file(REF_123_6), missing(), NO_FILE, 0},
    {"no_contestant_file_and_empty_reference", file(""), missing(), NO_FILE, 0},
    {"contestant_file_is_a_folder", file(REF_123_6), folder(), NO_FILE, 0},
    {"empty_reference", file(""), file("1 2 3\r\n6\r\n"), EMPTY_REFERENCE, 0},
    {"reference_of_blanks_and_line_ends", file(" \t\r\n\r\n \n"), file("1\r\n"), EMPTY_REFERENCE, 0},
    {"reference_starting_with_end_mark", file("\x1a" "1 2 3\r\n6\r\n"), file(""), EMPTY_REFERENCE, 0},
    {"contestant_word_in_first_line", file(REF_123_6), file("1 abc 3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_digits_then_letters", file(REF_123_6), file("12abc 2 3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_commas", file(REF_123_6), file("1,2,3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_lone_minus", file(REF_123_6), file("1 - 3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_beyond_32_bits", file(REF_123_6), file("1 2147483648 3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_high_byte_in_token", file(REF_123_6), file("1 2\x80 3\r\n6\r\n"), BAD_VALUE, 0},
    {"contestant_one_value_more", file(REF_123_6), file("1 2 3 4\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"contestant_extra_token_not_a_number", file(REF_123_6), file("1 2 3 x\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"contestant_one_value_fewer", file(REF_123_6), file("1 2\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"contestant_empty", file(REF_123_6), file(""), COUNT_DIFFERS, 0},
    {"contestant_blanks_only", file(REF_123_6), file("   \t "), COUNT_DIFFERS, 0},
    {"contestant_empty_first_line", file(REF_123_6), file("\r\n1 2 3\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"contestant_blank_first_line", file(REF_123_6), file("  \t\r\n1 2 3\r\n6\r\n"), COUNT_DIFFERS, 0},
    // An LF ends no line: the part (b) answer joins the first line.
    {"contestant_lf_only", file(REF_123_6), file("3 2 1\n6\n"), COUNT_DIFFERS, 0},
    {"contestant_lf_only_without_part_b", file(REF_123_6), file("3 2 1\n"), PART_A_RIGHT + NO_PART_B_6, 0},
    {"contestant_cr_only", file(REF_123_6), file("3 2 1\r6\r"), FULL_SCORE, 0},
    {"contestant_end_mark_inside_first_line", file(REF_123_6), file("1 2\x1a 3\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"reference_leading_blank_lines", file("\r\n  \r\n\t\r\n1 2 3\r\n6\r\n"), file("1 2 3\r\n6\r\n"), FULL_SCORE, 0},
    {"zero_padded_plus_and_hex_forms", file("7 8 10\r\n255\r\n"), file("$7 +8 0010\r\n$ff\r\n"), FULL_SCORE, 0},
    {"minus_zero_is_zero", file("0 5\r\n-1\r\n"), file("-0 5\r\n-$1\r\n"), FULL_SCORE, 0},
    {"extreme_values", file("-2147483648 2147483647\r\n-1\r\n"), file("$7FFFFFFF $80000000\r\n$FFFFFFFF\r\n"),
     FULL_SCORE, 0},
    {"thirty_two_zeros_then_one_are_two_values", file("0 1\r\n5\r\n"),
     file(std::string(32, '0') + "1\r\n5\r\n"), FULL_SCORE, 0},
    {"duplicate_reference_values_found", file("5 5\r\n9\r\n"), file("5 7\r\n9\r\n"), FULL_SCORE, 0},
    {"duplicate_contestant_values_miss_one", file(REF_123_6), file("1 2 2\r\n6\r\n"),
     PART_A_WRONG + EMPTY_LINE + PART_B_RIGHT_4, 0},
    {"all_32_bits_compared_in_part_a", file("65536\r\n6\r\n"), file("0\r\n6\r\n"),
     PART_A_WRONG + EMPTY_LINE + PART_B_RIGHT_4, 0},
    {"all_32_bits_compared_in_part_b", file("1\r\n65536\r\n"), file("1\r\n0\r\n"), PART_A_RIGHT + PART_B_WRONG_6, 0},
    {"nothing_after_first_line", file(REF_123_6), file("1 2 3\r\n"), PART_A_RIGHT + NO_PART_B_6, 0},
    {"only_blank_lines_after_first_line", file(REF_123_6), file("1 2 3\r\n\r\n  \r\n\r\n"),
     PART_A_RIGHT + NO_PART_B_6, 0},
    {"end_mark_after_first_line", file(REF_123_6), file("1 2 3\r\n\x1a" "6\r\n"), PART_A_RIGHT + NO_PART_B_6, 0},
    {"no_part_b_with_part_a_wrong", file(REF_123_6), file("1 2 4\r\n"), PART_A_WRONG + NO_PART_B_0, 0},
    {"part_b_a_word", file(REF_123_6), file("1 2 3\r\nabc\r\n"), PART_A_RIGHT + BAD_PART_B_6, 0},
    {"part_b_digit_then_letter", file(REF_123_6), file("1 2 4\r\n6x\r\n"), PART_A_WRONG + BAD_PART_B_0, 0},
    {"part_b_wrong", file(REF_123_6), file("1 2 3\r\n7\r\n"), PART_A_RIGHT + PART_B_WRONG_6, 0},
    {"both_parts_wrong", file(REF_123_6), file("1 2 4\r\n7\r\n"), PART_A_WRONG + PART_B_WRONG_0, 0},
    {"part_a_wrong_part_b_right", file(REF_123_6), file("1 2 4\r\n6\r\n"), PART_A_WRONG + EMPTY_LINE + PART_B_RIGHT_4,
     0},
    {"part_b_after_blank_lines", file(REF_123_6), file("1 2 3\r\n\r\n   \r\n\r\n6\r\n"), FULL_SCORE, 0},
    {"trailing_garbage_after_part_b", file(REF_123_6), file("1 2 3\r\n6 7 8 word\r\nmore text\r\n"), FULL_SCORE, 0},
    {"reference_without_part_b_answer_is_zero", file("1 2 3\r\n"), file("1 2 3\r\n0\r\n"), FULL_SCORE, 0},
    {"reference_without_part_b_other_answer", file("1 2 3\r\n"), file("1 2 3\r\n5\r\n"),
     PART_A_RIGHT + PART_B_WRONG_6, 0},
    // An invalid reference token past the pair loop's reach is never read.
    {"reference_invalid_token_never_read", file("1 2 3 x\r\n6\r\n"), file("1 2 3\r\n6\r\n"), COUNT_DIFFERS, 0},
    {"hundred_values_each", file(counting_line(100) + "6\r\n"), file(counting_line(100) + "6\r\n"), FULL_SCORE, 0},
    {"reference_hundred_contestant_hundred_and_one", file(counting_line(100) + "6\r\n"),
     file(counting_line(101) + "6\r\n"), COUNT_DIFFERS, 0},
};

// Runs that end in a report instead of a verdict: in each row the status equals the report's
// three-digit code (002 gives 2, 201 gives 201). A part (a) line already decided is printed before
// the report, as in reference_part_b_invalid.
const std::vector<GradingCase> FATAL_ENDS = {
    {"reference_missing", missing(), file("1 2 3\r\n6\r\n"), "Runtime error 002 at 0001:0020.\r\n", 2},
    {"both_missing", missing(), missing(), "Runtime error 002 at 0001:0020.\r\n", 2},
    {"reference_a_folder", folder(), file("1 2 3\r\n6\r\n"), "Runtime error 005 at 0001:0020.\r\n", 5},
    {"reference_a_folder_contestant_missing", folder(), missing(), "Runtime error 005 at 0001:0020.\r\n", 5},
    {"reference_first_token_invalid", file("x 2 3\r\n6\r\n"), file("1 2 3\r\n6\r\n"),
     "Runtime error 106 at 0001:0054.\r\n", 106},
    // The reference is read first in a pair, so this is not a verdict.
    {"both_tokens_of_a_pair_invalid", file("1 x 3\r\n6\r\n"), file("1 x 3\r\n6\r\n"),
     "Runtime error 106 at 0001:0054.\r\n", 106},
    {"reference_part_b_invalid", file("1 2 3\r\nsix\r\n"), file("1 2 3\r\n6\r\n"),
     PART_A_RIGHT + "Runtime error 106 at 0001:0100.\r\n", 106},
    {"reference_part_b_invalid_part_a_wrong", file("1 2 3\r\n6y\r\n"), file("1 2 4\r\n6\r\n"),
     PART_A_WRONG + "Runtime error 106 at 0001:0100.\r\n", 106},
    {"hundred_and_one_values_each", file(counting_line(101) + "6\r\n"), file(counting_line(101) + "6\r\n"),
     "Runtime error 201 at 0001:0053.\r\n", 201},
};

// Found by googletest through argument lookup, so a failing parameter is printed by its name alone
// instead of the Entry bytes it holds.
void PrintTo(const GradingCase& c, std::ostream* os) { *os << c.name; }

using Param = std::tuple<GradingCase, StdoutKind>;

// Builds each instance's name from the case and where standard output goes: "full_score" with a
// pipe becomes "full_score_to_pipe". Names must be unique within a suite, so two rows sharing a
// name would clash.
std::string param_name(const ::testing::TestParamInfo<Param>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == StdoutKind::pipe ? "_to_pipe" : "_to_file");
}

// No members of its own: everything a test needs comes from the Param tuple.
class Grading : public ::testing::TestWithParam<Param> {};

TEST_P(Grading, WritesExactBytesAndStatus)
{
    // Bound by reference into the parameter googletest holds for this instance.
    const auto& [c, kind] = GetParam();
    // Each instance builds its own Workdir, so no case sees another's files.
    Workdir dir;
    put_case(dir, c.reference, c.contestant);
    // Only the standard output kind is set; every other option keeps its default.
    RunOptions options;
    options.out = kind;
    // The same expected bytes serve both kinds, so the grader must write identical output to a
    // pipe and to a regular file.
    EXPECT_TRUE(ended_with(run_grader(dir, options), c.out, c.status));
}

// Every verdict runs twice, once per standard output kind, under the prefix Verdicts.
INSTANTIATE_TEST_SUITE_P(Verdicts, Grading,
                         ::testing::Combine(::testing::ValuesIn(VERDICTS),
                                            ::testing::Values(StdoutKind::pipe, StdoutKind::file)),
                         param_name);
// The fatal ends share the same test body and the same pipe and file split, under the prefix
// FatalEnds.
INSTANTIATE_TEST_SUITE_P(FatalEnds, Grading,
                         ::testing::Combine(::testing::ValuesIn(FATAL_ENDS),
                                            ::testing::Values(StdoutKind::pipe, StdoutKind::file)),
                         param_name);

// The fixture files are only read: a run leaves its folder as it found it.
TEST(GradingFolder, RunLeavesFilesUntouched)
{
    // A plain full-score case, so the run reaches the verdict's end before the folder is listed.
    Workdir dir;
    put_case(dir, file(REF_123_6), file("3 2 1\r\n6\r\n"));
    // ASSERT rather than EXPECT: when the run itself fails, the listing below would prove nothing
    // and is skipped.
    ASSERT_TRUE(ended_with(run_grader(dir), FULL_SCORE, 0));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.case_dir()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    // Exactly the two fixture names: any file the run created or renamed in the folder fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"tamor.rez", "tamoret.out"}));
}

} // namespace
} // namespace e2e
