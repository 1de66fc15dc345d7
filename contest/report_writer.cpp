#include "contest/report_writer.h"

#include "contest/csv.h"
#include "contest/report.h"

namespace fs = std::filesystem;

bool begin_contest_report(const ContestOptions& options, ReportInProgress* report, std::vector<std::string>* notes,
                          std::string* problem)
{
    std::error_code error;
    fs::path outputs = fs::absolute(options.outputs, error).lexically_normal();
    report->setting.outputs = outputs.string();
    while (report->setting.outputs.size() > 1 && report->setting.outputs.back() == '/')
        report->setting.outputs.pop_back();
    report->setting.output_name = options.output_name;
    report->setting.language = options.language;
    if (!begin_report(options.report, &report->report, notes, problem))
        return false;
    // Read only once the folder is known to be a report of this program's.
    read_previous_results(options.report, &report->previous);
    return true;
}

ContestListener contest_report_listener(ReportInProgress* report)
{
    ContestListener listener;
    listener.ready = [report](const ContestResults& results, std::string*) {
        report->before = before_of(report->previous, results);
        // What was read is set against the new names now and no longer needed.
        report->previous = PreviousResults{};
        return true;
    };
    listener.graded = [report](const ContestResults& results, std::size_t contestant,
                               const std::vector<CellResult>& cells, std::string* problem) {
        // The sheet is made on the grading thread; only its writing, which
        // adds its name to the mark, takes turns.
        std::string sheet = contestant_sheet(results, contestant, cells, report->before, report->setting);
        std::string name =
            std::string(SHEETS_FOLDER) + "/" + sheet_file_name(contestant, results.contestants.size());
        std::lock_guard<std::mutex> lock(report->writing);
        // After a failed write the new folder is gone: every later sheet
        // gives the reason of the first.
        if (!report->failure.empty()) {
            *problem = report->failure;
            return false;
        }
        if (add_report_file(&report->report, name, sheet, problem))
            return true;
        report->failure = *problem;
        return false;
    };
    return listener;
}

bool finish_contest_report(ReportInProgress* report, const ContestResults& results, std::vector<std::string>* notes,
                           std::string* problem)
{
    std::vector<Standing> standings = standings_of(results);
    // Each text is made, written and let go before the next.
    if (!add_report_file(&report->report, "results.csv", results_csv(results), problem) ||
        !add_report_file(&report->report, "standings.csv", standings_csv(results, standings), problem))
        return false;
    if (report->before.found &&
        !add_report_file(&report->report, "changes.csv", changes_csv(results, standings, report->before), problem))
        return false;
    if (!add_report_file(&report->report, "report.html",
                         report_html(results, standings, report->before, report->setting), problem))
        return false;
    return publish_new_report(&report->report, notes, problem);
}

void abandon_contest_report(ReportInProgress* report)
{
    std::lock_guard<std::mutex> lock(report->writing);
    abandon_report(&report->report);
}
