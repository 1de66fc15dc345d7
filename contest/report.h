// The report of a whole contest: results.csv, standings.csv, changes.csv,
// the standings page report.html and one sheet per contestant in
// contestants/, put in place whole or not at all. The pages are made in
// contest/pages.h; this holds the texts' escaping and the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "contest/contest.h"

struct ReportFile {
    std::string name;
    std::string text;
};

// The files a report folder holds, and nothing else.
constexpr std::string_view REPORT_FILE_NAMES[] = {"results.csv", "standings.csv", "report.html", "changes.csv"};
// The folder of the contestants' sheets in a report folder: it holds
// nothing but sheets, named as sheet_file_name names them.
constexpr std::string_view SHEETS_FOLDER = "contestants";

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

// Whether the folder can take a new report: it does not exist, or it is a
// folder that holds only a report's files. false and why otherwise, so that
// no folder of the user's is ever replaced.
bool report_folder_replaceable(const std::filesystem::path& folder, std::string* problem);

// Makes the new folder beside the report folder that a report is written
// into before it is put in place; false and why.
bool make_new_report_folder(const std::filesystem::path& folder, std::filesystem::path* fresh,
                            std::string* problem);

// Writes the files into fresh, made by make_new_report_folder, then puts it
// in the report folder's place; the old report is removed only once the new
// one is in place. On failure the report folder is as it was and fresh is
// gone; false and why.
bool put_report_in_place(const std::filesystem::path& folder, const std::filesystem::path& fresh,
                         const std::vector<ReportFile>& files, std::string* problem);

// make_new_report_folder and put_report_in_place in one.
// Writes the files into a new folder beside the report folder, then puts it
// in the report folder's place; the old report is removed only once the new
// one is in place. On failure the report folder is as it was and the new
// folder is gone; false and why.
bool publish_report(const std::filesystem::path& folder, const std::vector<ReportFile>& files,
                    std::string* problem);
