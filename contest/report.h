// The report of a whole contest: results.csv, standings.csv, changes.csv,
// the standings page report.html and one sheet per contestant in
// contestants/. Its pages are pages.h's, its spreadsheets csv.h's, its
// folder folder.h's; this holds the escaping of what they show.
#pragma once

#include <string>
#include <string_view>

// The folder of the contestants' sheets in a report folder: it holds
// nothing but sheets, named as sheet_file_name names them.
constexpr std::string_view SHEETS_FOLDER = "contestants";

// Text fit to show: valid UTF-8 as it is, except line-direction controls
// and C1 controls as \uNNNN; invalid bytes and control bytes other than LF
// as \xNN.
std::string display_text(std::string_view text);

// display_text with the characters that mean something in HTML escaped:
// safe inside an element and inside a quoted attribute.
std::string html_text(std::string_view text);

// A JSON string of display_text, with <, > and & escaped too, so that it can
// stand inside a script element.
std::string json_string(std::string_view text);
