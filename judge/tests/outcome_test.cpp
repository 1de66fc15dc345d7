/*
 * Checks outcome_of_run and plain_lines. outcome_of_run takes how the grading run ended, its raw
 * output and whether that output was cut, and returns either a verdict or a judge error message. A
 * verdict holds the score, the last line and the output as plain lines. plain_lines turns CRLF
 * lines into LF text and shows every other control byte as an escape. Each table row runs under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "judge/outcome.h"

#include <gtest/gtest.h>

namespace {

// A normal exit with status 0; a first field of false makes the second a signal number, as the
// signal case shows.
constexpr RunEnd EXIT_0{true, 0};

struct VerdictCase {
    const char* name;
    const char* output;
    int score;
    const char* verdict_line;
    const char* lines;
};

// Each output ends its lines in CRLF. verdict_line is the last line without its CR, and lines is
// the whole output with each CRLF turned into LF. The four rows score 10, 6, 4 and 0.
const VerdictCase VERDICTS[] = {
    {"both parts", "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n", 10,
     "Cerinta b corecta! punctaj final=10", "Cerinta a corecta!6\n\nCerinta b corecta! punctaj final=10\n"},
    {"part a", "Cerinta a corecta!6\r\nCerinta b gresita! punctaj final=6\r\n", 6,
     "Cerinta b gresita! punctaj final=6", "Cerinta a corecta!6\nCerinta b gresita! punctaj final=6\n"},
    {"part b", "Cerinta a incorecta!0\r\n\r\nCerinta b corecta! punctaj final=4\r\n", 4,
     "Cerinta b corecta! punctaj final=4", "Cerinta a incorecta!0\n\nCerinta b corecta! punctaj final=4\n"},
    {"no file", "Fisier inexistent punctaj final=0\r\n", 0, "Fisier inexistent punctaj final=0",
     "Fisier inexistent punctaj final=0\n"},
};

TEST(OutcomeOfRun, ReadsTheGradersVerdicts)
{
    for (const VerdictCase& c : VERDICTS) {
        SCOPED_TRACE(c.name);
        Outcome outcome = outcome_of_run(EXIT_0, c.output, false);
        ASSERT_TRUE(outcome.is_verdict) << outcome.problem;
        EXPECT_EQ(outcome.score, c.score);
        EXPECT_EQ(outcome.verdict_line, c.verdict_line);
        EXPECT_EQ(outcome.lines, c.lines);
    }
}

struct ErrorCase {
    const char* name;
    RunEnd end;
    const char* output;
    bool cut;
    const char* shown; // must appear in the message
};

// Only a substring of each message is checked. For example, the stray byte case expects the 0x01
// byte to appear as the four characters \x01.
const ErrorCase ERRORS[] = {
    {"fatal report", {true, 2}, "Runtime error 002 at 0001:0020.\r\n", false,
     "exit status 2\nRuntime error 002 at 0001:0020.\n"},
    {"report after the part a line", {true, 106}, "Cerinta a corecta!6\r\nRuntime error 106 at 0001:0100.\r\n", false,
     "Cerinta a corecta!6\nRuntime error 106 at 0001:0100.\n"},
    // A failed write of the verdict ends with that write's code: the text
    // that did arrive must not count.
    {"verdict with a failed write", {true, 101}, "Cerinta b corecta! punctaj final=10\r\n", false, "exit status 101"},
    {"break key", {true, 255}, "", false, "exit status 255\n(the grading run wrote nothing)"},
    {"signal", {false, 9}, "Cerinta b corecta! punctaj final=10\r\n", false, "signal 9"},
    {"no output", EXIT_0, "", false, "wrote nothing"},
    {"score not the grader's", EXIT_0, "Cerinta b gresita! punctaj final=5\r\n", false, "no final score"},
    {"score with a digit more", EXIT_0, "Cerinta b corecta! punctaj final=100\r\n", false, "no final score"},
    {"score with a leading zero", EXIT_0, "Cerinta b corecta! punctaj final=010\r\n", false, "no final score"},
    {"negative score", EXIT_0, "Cerinta b corecta! punctaj final=-4\r\n", false, "no final score"},
    {"label alone", EXIT_0, " punctaj final=10\r\n", false, "no final score"},
    {"unfinished line", EXIT_0, "Cerinta b corecta! punctaj final=10", false, "complete line"},
    {"lines ending in LF", EXIT_0, "Cerinta b corecta! punctaj final=10\n", false, "complete line"},
    {"verdict not last", EXIT_0, "Fisier vid punctaj final=0\r\nsomething else\r\n", false, "no final score"},
    {"stray byte", EXIT_0, "Cerinta\x01 b corecta! punctaj final=10\r\n", false, "Cerinta\\x01 b"},
    {"lone CR inside", EXIT_0, "x\rCerinta b corecta! punctaj final=10\r\n", false, "x\\x0DCerinta"},
    {"output cut", EXIT_0, "Cerinta b corecta! punctaj final=10\r\n", true, "output cut here"},
};

TEST(OutcomeOfRun, AnythingElseIsAJudgeErrorShowingTheOutput)
{
    for (const ErrorCase& c : ERRORS) {
        SCOPED_TRACE(c.name);
        Outcome outcome = outcome_of_run(c.end, c.output, c.cut);
        EXPECT_FALSE(outcome.is_verdict);
        // Every error message, whatever its case, must start with this prefix and end with a
        // newline.
        EXPECT_EQ(outcome.problem.rfind("tamor-judge: judge error: ", 0), 0u) << outcome.problem;
        EXPECT_NE(outcome.problem.find(c.shown), std::string::npos) << outcome.problem;
        EXPECT_EQ(outcome.problem.back(), '\n');
    }
}

TEST(PlainLines, TurnsTheGradersLinesIntoPlainText)
{
    EXPECT_EQ(plain_lines("a\r\n\r\nb\r\n"), "a\n\nb\n");
    // A last line without its line end still gets an LF: "a\r\nb" becomes "a\nb\n".
    EXPECT_EQ(plain_lines("a\r\nb"), "a\nb\n");
    // A CR with no LF after it is not a line end, so it is escaped in upper-case hex as \x0D.
    EXPECT_EQ(plain_lines("a\rb\r"), "a\\x0Db\\x0D\n");
    EXPECT_EQ(plain_lines(std::string_view("\x00\xFF", 2)), "\\x00\\xFF\n");
    // Empty input stays empty: no newline is added.
    EXPECT_EQ(plain_lines(""), "");
}

} // namespace
