// A whole contest graded in one command: every contestant's output for
// every test, against answer files checked once each, with the standings.
// Nothing here calls the operating system beyond the C++ standard library
// and host/os.h; the grading is judge/grade.h's, in this process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explain.h"

constexpr char CONTEST_USAGE_LINE[] =
    "tamor-judge contest TESTS OUTPUTS [--report DIR] [--jobs N] [--output-name PATTERN] [--lang en|ro]   (a whole "
    "contest)";

// What `tamor-judge contest` was asked to do.
struct ContestOptions {
    std::filesystem::path tests;
    std::filesystem::path outputs;
    std::filesystem::path report = "tamor-report";
    unsigned jobs = 0; // 0: as many as the CPUs the process may use
    // Where a contestant's output for a test lies, from the contestant's
    // folder; {test} stands for the test's name.
    std::string output_name = "{test}/tamoret.out";
    Language language = Language::en; // the explanations'
};

// The mark in an output name that stands for the test's name.
constexpr std::string_view TEST_MARK = "{test}";

// Exit statuses of the command.
constexpr int CONTEST_ALL_USABLE = 0;
constexpr int CONTEST_JUDGE_ERRORS = 1;
constexpr int CONTEST_WRONG_CALL = 2;

// Reads the command's arguments (after the word contest); false with a
// one-line reason when they are wrong.
bool parse_contest_args(int count, char** args, ContestOptions* options, std::string* problem);

// Whether an output name can name a file inside the contestant's folder:
// relative, {test} in it, no empty, . or .. part. The reason when not.
bool check_output_name(std::string_view pattern, std::string* problem);

// The output name with every {test} replaced by the test's name.
std::string output_name_for(std::string_view pattern, std::string_view test);

// The order of tests and of contestants: by bytes, except that runs of
// digits compare by their value (2 before 10); names of equal value (1 and
// 01) then by their bytes, so that no two names tie.
bool name_before(std::string_view a, std::string_view b);

struct TestResult {
    std::string name;
    bool usable = false;   // the answer file scored 10 against itself
    std::string problem;   // when not: what is wrong with it
    std::string warnings;  // when it is: the setter's warnings, each line ending in LF
};

struct CellResult {
    bool judge_error = false;
    int score = 0;           // 0 for a judge error
    std::string verdict;     // the grader's last line without its score, or "judge error"
    std::string lines;       // the grader's lines, each ending in LF
    std::string explanation; // why, or for a judge error what went wrong
};

struct ContestResults {
    std::vector<TestResult> tests;      // in order
    std::vector<std::string> contestants; // in order
    // One per contestant and test, contestant by contestant:
    // cells[contestant * tests.size() + test].
    std::vector<CellResult> cells;

    const CellResult& cell(std::size_t contestant, std::size_t test) const
    {
        return cells[contestant * tests.size() + test];
    }
};

// The verdict of a verdict line: what comes before " punctaj final=".
std::string verdict_of_line(std::string_view verdict_line);

struct Standing {
    int rank;               // equal totals share a rank: 1, 1, 3
    std::size_t contestant; // index into ContestResults::contestants
    int total;
};

// Highest total first, then the contestants' own order.
std::vector<Standing> standings_of(const ContestResults& results);

// Whether any answer file was unusable or any output could not be graded.
bool has_judge_errors(const ContestResults& results);

// The whole command: finds the tests and contestants, grades every output
// over options.jobs threads, writes the report; the exit status. Messages
// go to standard error, a progress bar too when it is a terminal.
int run_contest(int count, char** args);

// Finds the tests and contestants and grades every output over jobs
// threads (the same results for any number); false with a one-line reason
// when TESTS or OUTPUTS is no folder or holds no test.
bool grade_contest(const ContestOptions& options, unsigned jobs, bool show_progress, ContestResults* results,
                   std::string* problem);
