// The report of a whole contest: results.csv, standings.csv and a
// self-contained report.html, made as text from the results alone, and
// put in place whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "contest/results.h"

struct ReportFile {
    std::string name;
    std::string text;
};

// The files a report folder holds, and nothing else.
constexpr std::string_view REPORT_FILE_NAMES[] = {"results.csv", "standings.csv", "report.html"};

// One CSV field: quoted when it holds a comma, a quote or a line end, its
// bytes otherwise as they are.
std::string csv_field(std::string_view text);

// contestant,test,score,verdict: one row per contestant and test, in order.
std::string results_csv(const ContestResults& results);

// rank,contestant,total, then one column per test: in the standings' order.
std::string standings_csv(const ContestResults& results, const std::vector<Standing>& standings);

// Text fit to show: valid UTF-8 as it is, except line-direction controls;
// those, invalid bytes and control bytes other than LF as \xNN (or \uNNNN).
std::string display_text(std::string_view text);

// display_text with the characters that mean something in HTML escaped:
// safe inside an element and inside a quoted attribute.
std::string html_text(std::string_view text);

// A JSON string of display_text, with <, > and & escaped too, so that it can
// stand inside a script element.
std::string json_string(std::string_view text);

// The whole page: the unusable answer files, the standings with every cell
// coloured by its score and its details on a click, the histogram of totals
// and each test's counts of 10, 6, 4 and 0. Needs no network.
std::string report_html(const ContestResults& results, const std::vector<Standing>& standings);

// Whether the folder can take a new report: it does not exist, or it is a
// folder that holds only a report's files. false and why otherwise, so that
// no folder of the user's is ever replaced.
bool report_folder_replaceable(const std::filesystem::path& folder, std::string* problem);

// Writes the files into a new folder beside the report folder, then puts it
// in the report folder's place; the old report is removed only once the new
// one is in place. On failure the report folder is as it was and the new
// folder is gone; false and why.
bool publish_report(const std::filesystem::path& folder, const std::vector<ReportFile>& files,
                    std::string* problem);
