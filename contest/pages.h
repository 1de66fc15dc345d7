// The report's pages: report.html, the standings of a contest of any size
// (the scores and verdicts as compact data, drawn by its script a screenful
// at a time), and one sheet per contestant with every cell's grader lines
// and explanation, linked from the standings. No page needs a network or
// a server, and each fetches nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contest/changes.h"
#include "contest/results.h"
#include "explain/explain.h"

// What the pages say beyond the results: where the outputs lie.
struct PageSetting {
    std::string outputs;     // the OUTPUTS folder, absolute
    std::string output_name; // the output name, {test} for the test's name
    Language language = Language::en; // the explanations'
};

// The name of a contestant's sheet in the report's sheets folder: the
// contestant's place in the contestants' order from 1, at least four
// digits and as many as the last one needs, and .html.
std::string sheet_file_name(std::size_t contestant, std::size_t contestants);

// Where a contestant's output for a test lies.
std::string output_path(const PageSetting& setting, std::string_view contestant, std::string_view test);

// The standings page: the unusable answer files and those with the
// setter's warnings, the changes since the
// previous report, the standings with a search, sorting, a view per test,
// keyboard moves, the details of a cell beside it and a link to the sheet,
// the histogram of totals and each test's counts.
std::string report_html(const ContestResults& results, const std::vector<Standing>& standings, const Before& before,
                        const PageSetting& setting);

// A contestant's sheet: the total, every test's score and verdict, and for
// each its output's path, the grader's lines and why, with what the
// previous report said where it differs. Needs only the tests and the
// contestants of the results, and the contestant's cells.
std::string contestant_sheet(const ContestResults& results, std::size_t contestant,
                             const std::vector<CellResult>& cells, const Before& before, const PageSetting& setting);
