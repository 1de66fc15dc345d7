// The report of a whole contest: a self-contained report.html, made as
// text from the results alone, and the escaping of what it shows. Its
// spreadsheets are csv.h's; its folder is folder.h's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "contest/results.h"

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

// The whole page: the unusable answer files, the standings with every cell
// coloured by its score and its details on a click, the histogram of totals
// and each test's counts of 10, 6, 4 and 0. Needs no network.
std::string report_html(const ContestResults& results, const std::vector<Standing>& standings);
