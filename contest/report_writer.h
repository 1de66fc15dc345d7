// The report written while the contest is graded: begun before the first
// output, each contestant's sheet written as soon as that contestant is
// graded (so that only scores and verdicts stay in memory), and finished
// with the standings, the CSV files and the changes since the previous
// report, then put in place whole.
#pragma once

#include <filesystem>
#include <string>

#include "contest/changes.h"
#include "contest/contest.h"
#include "contest/pages.h"

struct ReportInProgress {
    std::filesystem::path folder; // where the report goes
    std::filesystem::path fresh;  // where it is written meanwhile
    PreviousResults previous;     // read from the report it replaces
    Before before;                // set against the contestants once listed
    PageSetting setting;
};

// Checks that the report folder can take a report, reads back the results
// of the report it holds, and makes the folder the new one is written in;
// false and why.
bool begin_report(const ContestOptions& options, ReportInProgress* report, std::string* problem);

// What the grading hands on: the contestants' sheets, written into the new
// folder as they come.
ContestListener report_listener(ReportInProgress* report);

// The standings page, the CSV files and changes.csv written, and the new
// report put in place; false and why.
bool finish_report(ReportInProgress* report, const ContestResults& results, std::string* problem);

// Removes the new folder of a report that is not to be finished.
void abandon_report(ReportInProgress* report);
