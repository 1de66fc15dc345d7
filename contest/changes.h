// Regrading: the results of the report that a new one replaces, read back
// from its results.csv before it goes, and what changed since, for the page
// and for changes.csv.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "contest/results.h"

// A cell of the previous report, by the indexes of its names there.
struct PreviousCell {
    std::uint32_t contestant = 0;
    std::uint32_t test = 0;
    std::int16_t score = 0;
    std::uint32_t verdict = 0; // index into PreviousResults::verdicts
};

// A previous report's results.csv as read: names as csv_read_back gives them.
struct PreviousResults {
    bool found = false;
    std::vector<std::string> contestants; // in the order met
    std::vector<std::string> tests;       // in the order met
    std::vector<std::string> verdicts;    // each once
    std::vector<PreviousCell> cells;
};

// Reads the results.csv of the report in folder, when there is one whose
// header is a report's. Anything else leaves previous not found: a
// report that cannot be read back only means no changes are shown.
void read_previous_results(const std::filesystem::path& folder, PreviousResults* previous);

// No cell in the previous report.
constexpr std::uint32_t NO_PREVIOUS = UINT32_MAX;

// The previous results set against the new ones.
struct Before {
    bool found = false;
    std::vector<std::string> verdicts;   // the previous report's
    std::vector<CellMark> cells;         // per new cell; verdict NO_PREVIOUS when there was none
    std::vector<int> totals;             // per new contestant; -1 when new
    std::vector<int> ranks;              // per new contestant; 0 when new
    std::vector<std::string> gone;       // contestants of the previous report only
    std::vector<int> gone_totals;
    std::vector<int> gone_ranks;
    std::vector<std::string> gone_tests; // tests of the previous report only
};

// The previous results set against the new tests and contestants (the
// cells are not needed yet): which previous cell each new one had, and each
// contestant's previous total and rank.
Before before_of(const PreviousResults& previous, const ContestResults& results);

// Whether a cell differs from the previous report's: another score or
// verdict, or none there for a contestant who was there.
bool cell_changed(const ContestResults& results, const Before& before, std::size_t contestant, std::size_t test);

// contestant,test,previous score,score,previous verdict,verdict,previous
// rank,rank: for each contestant in order, a row with an empty test when
// the total or the rank moved (the totals in the score columns), then one
// row per changed cell; last, the contestants who are gone.
std::string changes_csv(const ContestResults& results, const std::vector<Standing>& standings, const Before& before);
