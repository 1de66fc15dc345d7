/*
 * Reads the results.csv of a report about to be replaced, maps its names onto the new run's tests
 * and contestants, and lists what changed. read_previous_results interns contestant, test and
 * verdict texts into tables and keeps each row as a PreviousCell of indexes. before_of matches
 * those names by their CSV text and builds a Before: per new cell the old score and verdict, per
 * new contestant the old total and rank, and the contestants and tests that are gone. cell_changed
 * and changes_csv then compare that Before with the filled results and standings, so they must run
 * after grading.
 */
#include "contest/changes.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "contest/csv.h"

namespace fs = std::filesystem;

namespace {

// Compared with each previous verdict's text, so that a cell which was a judge error keeps that
// mark in Before.
constexpr std::string_view JUDGE_ERROR_VERDICT = "judge error";

// The index of a text in a table, added when new.
std::uint32_t index_of(std::unordered_map<std::string, std::uint32_t>* known, std::vector<std::string>* table,
                       const std::string& text)
{
    // known and table are kept in step: table[known[text]] == text. For example, "a", "b", "a" get
    // 0, 1, 0 and leave table as {"a","b"}.
    auto found = known->find(text);
    if (found != known->end())
        return found->second;
    std::uint32_t index = static_cast<std::uint32_t>(table->size());
    known->emplace(text, index);
    table->push_back(text);
    return index;
}

bool whole_number(const std::string& text, int* value)
{
    // At most four digits, so the value is at most 9999 and fits the int16_t score it is cast to;
    // a sign or any other character rejects the field.
    if (text.empty() || text.size() > 4)
        return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

// Equal totals share a rank, as in the standings: one more than the
// number of higher totals.
std::vector<int> ranks_of(const std::vector<int>& totals)
{
    std::vector<int> sorted = totals;
    // lower_bound in the descending copy finds the first total not above this one, which is the
    // count of higher totals. For example, totals {10,7,10} sort to {10,10,7} and get ranks
    // {1,3,1}.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    std::vector<int> ranks(totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i)
        ranks[i] = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), totals[i], std::greater<int>()) -
                                    sorted.begin()) +
                   1;
    return ranks;
}

std::string number_or_empty(int value, bool present) { return present ? std::to_string(value) : std::string(); }

} // namespace

void read_previous_results(const fs::path& folder, PreviousResults* previous)
{
    *previous = PreviousResults{};
    std::ifstream in(folder / "results.csv", std::ios::binary);
    std::vector<std::string> fields;
    if (!in || !read_csv_record(in, &fields))
        return;
    // The columns by their names, so that columns added later do not matter.
    auto column = [&](std::string_view name) {
        // A missing name gives fields.size(), so the check on needed below catches any absent
        // column.
        return static_cast<std::size_t>(std::find(fields.begin(), fields.end(), name) - fields.begin());
    };
    std::size_t at_contestant = column("contestant");
    std::size_t at_test = column("test");
    std::size_t at_score = column("score");
    std::size_t at_verdict = column("verdict");
    std::size_t needed = std::max({at_contestant, at_test, at_score, at_verdict});
    if (needed >= fields.size())
        return;
    std::unordered_map<std::string, std::uint32_t> contestants;
    std::unordered_map<std::string, std::uint32_t> tests;
    std::unordered_map<std::string, std::uint32_t> verdicts;
    while (read_csv_record(in, &fields)) {
        int score = 0;
        // found stays false on this return, so before_of ignores the rows already read.
        if (fields.size() <= needed || !whole_number(fields[at_score], &score))
            return; // not a report's results: nothing to compare with
        PreviousCell cell;
        cell.contestant = index_of(&contestants, &previous->contestants, csv_unguarded(fields[at_contestant]));
        cell.test = index_of(&tests, &previous->tests, csv_unguarded(fields[at_test]));
        cell.score = static_cast<std::int16_t>(score);
        cell.verdict = index_of(&verdicts, &previous->verdicts, csv_unguarded(fields[at_verdict]));
        previous->cells.push_back(cell);
    }
    previous->found = true;
}

Before before_of(const PreviousResults& previous, const ContestResults& results)
{
    Before before;
    before.found = previous.found;
    if (!previous.found)
        return before;
    before.verdicts = previous.verdicts;
    std::size_t tests = results.tests.size();
    std::size_t contestants = results.contestants.size();
    // Where each previous name is now, by the text its CSV cell holds.
    std::unordered_map<std::string, std::uint32_t> test_now;
    for (std::size_t t = 0; t < tests; ++t)
        test_now.emplace(csv_read_back(results.tests[t].name), static_cast<std::uint32_t>(t));
    std::unordered_map<std::string, std::uint32_t> contestant_now;
    for (std::size_t c = 0; c < contestants; ++c)
        contestant_now.emplace(csv_read_back(results.contestants[c]), static_cast<std::uint32_t>(c));
    auto now_of = [](const std::unordered_map<std::string, std::uint32_t>& now, const std::string& name) {
        auto found = now.find(name);
        return found == now.end() ? NO_PREVIOUS : found->second;
    };
    std::vector<std::uint32_t> test_at(previous.tests.size());
    for (std::size_t t = 0; t < previous.tests.size(); ++t) {
        test_at[t] = now_of(test_now, previous.tests[t]);
        if (test_at[t] == NO_PREVIOUS)
            before.gone_tests.push_back(previous.tests[t]);
    }
    std::vector<std::uint32_t> contestant_at(previous.contestants.size());
    for (std::size_t c = 0; c < previous.contestants.size(); ++c)
        contestant_at[c] = now_of(contestant_now, previous.contestants[c]);

    CellMark none;
    none.verdict = NO_PREVIOUS;
    // Row-major, one row per new contestant, in the same layout as results.cells.
    before.cells.assign(contestants * tests, none);
    std::vector<int> previous_totals(previous.contestants.size(), 0);
    for (const PreviousCell& cell : previous.cells) {
        // Summed before the skip below, so a previous total still counts the cells of tests that
        // are gone now.
        previous_totals[cell.contestant] += cell.score;
        std::uint32_t c = contestant_at[cell.contestant];
        std::uint32_t t = test_at[cell.test];
        if (c == NO_PREVIOUS || t == NO_PREVIOUS)
            continue;
        CellMark& mark = before.cells[c * tests + t];
        mark.score = cell.score;
        mark.verdict = cell.verdict;
        // Indexes into previous.verdicts, not the new verdict table: the two index spaces differ.
        mark.judge_error = previous.verdicts[cell.verdict] == JUDGE_ERROR_VERDICT;
    }
    std::vector<int> previous_ranks = ranks_of(previous_totals);
    // -1 marks a contestant new to this run; cell_changed and changes_csv test for it.
    before.totals.assign(contestants, -1);
    before.ranks.assign(contestants, 0);
    for (std::size_t c = 0; c < previous.contestants.size(); ++c) {
        if (contestant_at[c] == NO_PREVIOUS) {
            before.gone.push_back(previous.contestants[c]);
            before.gone_totals.push_back(previous_totals[c]);
            before.gone_ranks.push_back(previous_ranks[c]);
            continue;
        }
        before.totals[contestant_at[c]] = previous_totals[c];
        before.ranks[contestant_at[c]] = previous_ranks[c];
    }
    return before;
}

bool cell_changed(const ContestResults& results, const Before& before, std::size_t contestant, std::size_t test)
{
    // A new contestant has no cell rows; the total row in changes_csv shows them instead.
    if (!before.found || before.totals[contestant] < 0)
        return false;
    const CellMark& now = results.cell(contestant, test);
    const CellMark& then = before.cells[contestant * results.tests.size() + test];
    // Verdicts are compared as text, because the old and new tables number them differently.
    return then.verdict == NO_PREVIOUS || then.score != now.score ||
           before.verdicts[then.verdict] != csv_read_back(results.verdict_of(now));
}

std::string changes_csv(const ContestResults& results, const std::vector<Standing>& standings, const Before& before)
{
    // Filled by contestant index from the standings; a contestant missing from them would keep 0.
    std::vector<int> rank(results.contestants.size(), 0);
    std::vector<int> total(results.contestants.size(), 0);
    for (const Standing& standing : standings) {
        rank[standing.contestant] = standing.rank;
        total[standing.contestant] = standing.total;
    }
    // Names and verdicts as text fields, numbers bare, as in results.csv.
    std::string csv = csv_row({"contestant", "test", "previous score", "score", "previous verdict", "verdict",
                               "previous rank", "rank"});
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        std::string name = csv_text_field(results.contestants[c]);
        bool was_there = before.totals[c] >= 0;
        // A new contestant always gets this row, with the previous columns empty.
        if (!was_there || before.totals[c] != total[c] || before.ranks[c] != rank[c])
            csv += csv_row({name, "", number_or_empty(before.totals[c], was_there), std::to_string(total[c]), "", "",
                            number_or_empty(before.ranks[c], was_there), std::to_string(rank[c])});
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            if (!cell_changed(results, before, c, t))
                continue;
            const CellMark& now = results.cell(c, t);
            const CellMark& then = before.cells[c * results.tests.size() + t];
            bool had = then.verdict != NO_PREVIOUS;
            // A cell with no previous verdict leaves the previous score and verdict empty.
            csv += csv_row({name, csv_text_field(results.tests[t].name), number_or_empty(then.score, had),
                            std::to_string(now.score), had ? csv_text_field(before.verdicts[then.verdict]) : "",
                            csv_text_field(results.verdict_of(now)), "", ""});
        }
    }
    // Contestants who are gone come last, with only their previous total and rank.
    for (std::size_t g = 0; g < before.gone.size(); ++g)
        csv += csv_row({csv_text_field(before.gone[g]), "", std::to_string(before.gone_totals[g]), "", "", "",
                        std::to_string(before.gone_ranks[g]), ""});
    return csv;
}
