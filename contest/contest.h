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

#include "contest/results.h"
#include "explain/explain.h"

constexpr char CONTEST_USAGE_LINE[] =
    "tamor-judge contest TESTS OUTPUTS [--report DIR] [--jobs N] [--output-name PATTERN] [--lang en|ro]   (a whole "
    "contest)";

// What --help adds to the usage line.
constexpr char CONTEST_HELP[] =
    "\nGrades every contestant's output in OUTPUTS (a folder per contestant) for every\n"
    "test in TESTS (a folder per test with its tamor.rez) and writes results.csv,\n"
    "standings.csv, report.html and a sheet per contestant in contestants/ (and\n"
    "changes.csv after a regrade) into the report folder (default tamor-report).\n"
    "Hidden folders and the report folder are left out. Exit status: 0 all graded,\n"
    "1 after a judge error, 2 for a wrong call or a report that cannot be written.\n"
    "See tamor-judge(1).\n";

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

// The verdict of a verdict line: what comes before " punctaj final=".
std::string verdict_of_line(std::string_view verdict_line);

// Highest total first, then the contestants' own order.
std::vector<Standing> standings_of(const ContestResults& results);

// Whether any answer file was unusable or any output could not be graded.
bool has_judge_errors(const ContestResults& results);

// The whole command: finds the tests and contestants, grades every output
// over options.jobs threads, writes the report; the exit status. Messages
// go to standard error, a progress bar too when it is a terminal.
int run_contest(int count, char** args);

// What the grading met besides the results.
struct GradingFacts {
    unsigned threads = 0;          // fewer than asked when the system would make no more
    std::size_t outputs_found = 0; // outputs there to grade, for tests with a usable answer file
    std::size_t usable_tests = 0;
};

// Finds the tests and contestants and grades every output over up to jobs
// threads (the same results for any number), contestant by contestant,
// handing each contestant's cells to the listener; false with a one-line
// reason when TESTS or OUTPUTS is no folder, or holds no test or no
// contestant, or when the listener stops it. Hidden folders are no test or
// contestant, nor is the report folder.
bool grade_contest(const ContestOptions& options, unsigned jobs, bool show_progress, ContestResults* results,
                   std::string* problem, const ContestListener& listener = {}, GradingFacts* facts = nullptr);
