// The results of a whole contest, as the grading makes them and the report
// reads them: the one header both see, so that neither needs the other's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

struct Standing {
    int rank;               // equal totals share a rank: 1, 1, 3
    std::size_t contestant; // index into ContestResults::contestants
    int total;
};
