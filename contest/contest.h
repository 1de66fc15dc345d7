// A whole contest graded in one command: every contestant's output for
// every test, against answer files checked once each, with the standings.
// Nothing here calls the operating system beyond the C++ standard library
// and host/os.h; the grading is judge/grade.h's, in this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr char CONTEST_USAGE_LINE[] =
    "tamor-judge contest TESTS OUTPUTS [--report DIR] [--jobs N] [--output-name PATTERN]   (a whole contest)";

// What `tamor-judge contest` was asked to do.
struct ContestOptions {
    std::filesystem::path tests;
    std::filesystem::path outputs;
    std::filesystem::path report = "tamor-report";
    unsigned jobs = 0; // 0: as many as the CPUs the process may use
    // Where a contestant's output for a test lies, from the contestant's
    // folder; {test} stands for the test's name.
    std::string output_name = "{test}/tamoret.out";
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
};

// A cell as graded, whole: kept only until its contestant's sheet is
// written, so that the grader's lines and the explanations of a contest
// are never all in memory at once.
struct CellResult {
    bool judge_error = false;
    int score = 0;           // 0 for a judge error
    std::string verdict;     // the grader's last line without its score, or "judge error"
    std::string lines;       // the grader's lines, each ending in LF
    std::string explanation; // why, or for a judge error what went wrong
};

// What the standings keep of a cell: its score and its verdict as an
// index into ContestResults::verdicts.
struct CellMark {
    std::int16_t score = 0;
    bool judge_error = false;
    std::uint32_t verdict = 0;
};

struct ContestResults {
    std::vector<TestResult> tests;      // in order
    std::vector<std::string> contestants; // in order
    // Every verdict met, once each, sorted by bytes.
    std::vector<std::string> verdicts;
    // One per contestant and test, contestant by contestant:
    // cells[contestant * tests.size() + test].
    std::vector<CellMark> cells;

    const CellMark& cell(std::size_t contestant, std::size_t test) const
    {
        return cells[contestant * tests.size() + test];
    }
    const std::string& verdict_of(const CellMark& mark) const { return verdicts[mark.verdict]; }
};

// Puts a whole cell's score and verdict in its place, the verdict added to
// the table when it is new. Not safe across threads by itself.
void keep_cell(ContestResults* results, std::size_t contestant, std::size_t test, const CellResult& cell);

// Sorts the verdicts by bytes and renumbers the cells to match, so that
// the results do not depend on the order in which cells were kept.
void sort_verdicts(ContestResults* results);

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

// What the grading hands on, from its threads, while it goes: ready once the
// tests are checked and the contestants listed, before any output is
// graded; graded once for each contestant, as soon as all of that
// contestant's outputs are graded, for several contestants at once on
// different threads: graded may read the results' tests and contestants,
// which stay as they are, but not its cells and verdicts, which other
// threads fill meanwhile. Either returns false with a one-line reason to
// stop the grading.
struct ContestListener {
    std::function<bool(const ContestResults& results, std::string* problem)> ready;
    std::function<bool(const ContestResults& results, std::size_t contestant, const std::vector<CellResult>& cells,
                       std::string* problem)>
        graded;
};

// Finds the tests and contestants and grades every output over jobs
// threads (the same results for any number), contestant by contestant;
// false with a one-line reason when TESTS or OUTPUTS is no folder or holds
// no test, or when the listener stops it.
bool grade_contest(const ContestOptions& options, unsigned jobs, bool show_progress, ContestResults* results,
                   std::string* problem, const ContestListener& listener = {});
