// The report folder: a report this program wrote, recognised beyond doubt;
// a new one made beside it, its files flushed, and put in its place whole.
//
// Every report folder holds a mark, REPORT_MARK_NAME: its first line is
// REPORT_MARK_LINE, and every further line names a file the program put in
// the folder, written before the file is made. A folder is taken for a
// report, and so replaced, only when it is a real folder (no link) and
// everything in it is the mark, a regular file the mark names, or a
// folder on the way to one. Only the named files are removed, one by one,
// and then the emptied folders: nothing is removed recursively, so that a
// file of anyone else's stops the removal instead of going with it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/contest_os.h"

constexpr std::string_view REPORT_MARK_NAME = ".tamor-report";
constexpr std::string_view REPORT_MARK_LINE = "tamor-judge contest report, format 1";

struct ReportFile {
    std::string name;
    std::string text;
};

// A report being written into a new folder beside the report folder.
struct NewReport {
    std::filesystem::path folder; // the report folder, as given
    std::filesystem::path fresh;  // the new folder, .NAME.new-XXXXXXXXXXXX beside it
    OsFile mark = -1;             // open and locked while the run lasts
    std::vector<std::string> names;
};

// A file of the new report written in parts, for pages too big to hold.
struct ReportFileWriter {
    NewReport* report = nullptr;
    OsFile file = -1;
    std::string path;
};

// Whether the folder can take a new report: it does not exist, or it is an
// empty folder or a report this program wrote. false and why otherwise,
// so that nothing of anyone else's is ever replaced.
bool report_folder_replaceable(const std::filesystem::path& folder, std::string* problem);

// Whether the folder is a report this program wrote (and not an empty
// folder): no contestant or test, wherever it lies.
bool is_own_report_folder(const std::filesystem::path& folder);

// Begins a report: checks that the folder can take it, removes what killed
// runs left beside it (their .NAME.new-* and .NAME.old-* folders, each
// recognised as a report and unlocked), and makes the new folder with its
// mark, locked. Made before the grading, so that a run that cannot write
// its report says so at once. notes gets a line for each leftover that was
// left alone. false and why.
bool begin_report(const std::filesystem::path& folder, NewReport* report, std::vector<std::string>* notes,
                  std::string* problem);

// A file of the report written whole and flushed; the name is relative and
// may hold folders ("pages/7.html"), which are made. After any false from
// these, the new report is abandoned (see abandon_report).
bool add_report_file(NewReport* report, std::string_view name, std::string_view text, std::string* problem);

// The same in parts: open, write any number of times, close (which flushes).
bool open_report_file(NewReport* report, std::string_view name, ReportFileWriter* writer, std::string* problem);
bool write_report_file(ReportFileWriter* writer, std::string_view text, std::string* problem);
bool close_report_file(ReportFileWriter* writer, std::string* problem);

// Flushes the new folder, puts it in the report folder's place (in one
// step where the system can, else the old report moved aside first and
// back on failure), flushes the folder around it, and then removes the old
// report. On failure the report folder is as it was and the new folder is
// gone; false and why. notes gets a line when the old report could not be
// removed whole, and where it lies.
bool publish_new_report(NewReport* report, std::vector<std::string>* notes, std::string* problem);

// Removes the new folder, the files it wrote only; closes the mark.
void abandon_report(NewReport* report);

// All of it for files already made: begin, write each, publish.
bool publish_report(const std::filesystem::path& folder, const std::vector<ReportFile>& files,
                    std::string* problem);
