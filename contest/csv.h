// The report's spreadsheets: results.csv and standings.csv, RFC 4180 text
// (fields joined by commas, each row ending in CR LF) in valid UTF-8, whose
// cells no spreadsheet takes for a formula. Names come from the contestants'
// and tests' folders, so a folder named =HYPERLINK(...) must stay text.
#pragma once

#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "contest/results.h"

// The end of every row.
constexpr std::string_view CSV_ROW_END = "\r\n";

// One text field: shown as the page shows it (display_text: bytes that are
// no UTF-8 and control characters as \xNN), a ' put in front when it starts
// with =, +, - or @ (a formula to a spreadsheet) or with ' itself (so that
// the name is always the field without one leading '), and quoted, with
// each " doubled, so that no separator inside it starts a cell of its own.
std::string csv_text_field(std::string_view text);

// One row of fields made already (csv_text_field for text, numbers bare),
// joined by commas and ended.
std::string csv_row(std::initializer_list<std::string_view> fields);

// One CSV record from in, its fields unquoted; CR LF or LF ends it, and a
// quoted field may hold either. false at the end of the input.
bool read_csv_record(std::istream& in, std::vector<std::string>* fields);

// The text of a field read back from a text field: without the ' that
// csv_text_field puts in front.
std::string csv_unguarded(std::string_view field);

// What a text written by csv_text_field is once read back and unguarded
// (the text as display_text shows it): how a name is matched with the
// previous report's.
std::string csv_read_back(std::string_view text);

// contestant,test,score,verdict: one row per contestant and test, in order.
std::string results_csv(const ContestResults& results);

// rank,contestant,total, then one column per test: in the standings' order.
std::string standings_csv(const ContestResults& results, const std::vector<Standing>& standings);
