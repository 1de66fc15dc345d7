// The report written while the contest is graded: begun before the first
// output, each contestant's sheet written as soon as that contestant is
// graded (so that only scores and verdicts stay in memory), and finished
// with the standings, the CSV files and the changes since the previous
// report, then put in place whole. The folder's lifecycle is folder.h's.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "contest/changes.h"
#include "contest/contest.h"
#include "contest/folder.h"
#include "contest/pages.h"

struct ReportInProgress {
    NewReport report;         // the new folder, written meanwhile
    std::mutex writing;       // sheets come from several threads
    std::string failure;      // why a sheet could not be written, once one could not
    PreviousResults previous; // read from the report it replaces
    Before before;            // set against the contestants once listed
    PageSetting setting;
};

// Checks that the report folder can take a report, makes the folder the
// new one is written in (notes gets a line for each leftover of a killed
// run that was left alone), and reads back the results of the report it
// replaces; false and why.
bool begin_contest_report(const ContestOptions& options, ReportInProgress* report, std::vector<std::string>* notes,
                          std::string* problem);

// What the grading hands on: the contestants' sheets, written into the new
// folder as they come.
ContestListener contest_report_listener(ReportInProgress* report);

// The standings page, the CSV files and changes.csv written, and the new
// report put in place; notes gets a line when the old report could not be
// removed whole. false and why.
bool finish_contest_report(ReportInProgress* report, const ContestResults& results, std::vector<std::string>* notes,
                           std::string* problem);

// Removes the new folder of a report that is not to be finished.
void abandon_contest_report(ReportInProgress* report);
