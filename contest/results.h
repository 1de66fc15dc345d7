// The results of a whole contest, as the grading makes them and the report
// reads them: the one header both see, so that neither needs the other's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TestResult {
    std::string name;
    bool usable = false;   // the answer file scored 10 against itself
    std::string problem;   // when not: what is wrong with it
    std::string warnings;  // when it is: the setter's warnings, each line ending in LF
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

struct Standing {
    int rank;               // equal totals share a rank: 1, 1, 3
    std::size_t contestant; // index into ContestResults::contestants
    int total;
};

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
