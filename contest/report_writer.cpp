#include "contest/report_writer.h"

#include <cstdio>

#include "contest/report.h"

namespace fs = std::filesystem;

namespace {

bool write_file(const fs::path& path, const std::string& text, std::string* problem)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written)
        *problem = "cannot write '" + path.string() + "'";
    return written;
}

} // namespace

bool begin_report(const ContestOptions& options, ReportInProgress* report, std::string* problem)
{
    report->folder = options.report;
    std::error_code error;
    fs::path outputs = fs::absolute(options.outputs, error).lexically_normal();
    report->setting.outputs = outputs.string();
    while (report->setting.outputs.size() > 1 && report->setting.outputs.back() == '/')
        report->setting.outputs.pop_back();
    report->setting.output_name = options.output_name;
    if (!report_folder_replaceable(options.report, problem))
        return false;
    read_previous_results(options.report, &report->previous);
    if (!make_new_report_folder(options.report, &report->fresh, problem))
        return false;
    if (!fs::create_directory(report->fresh / SHEETS_FOLDER, error)) {
        *problem = "cannot create '" + (report->fresh / SHEETS_FOLDER).string() + "': " + error.message();
        abandon_report(report);
        return false;
    }
    return true;
}

ContestListener report_listener(ReportInProgress* report)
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
        fs::path path =
            report->fresh / SHEETS_FOLDER / sheet_file_name(contestant, results.contestants.size());
        return write_file(path, contestant_sheet(results, contestant, cells, report->before, report->setting),
                          problem);
    };
    return listener;
}

bool finish_report(ReportInProgress* report, const ContestResults& results, std::string* problem)
{
    std::vector<Standing> standings = standings_of(results);
    // Each text is made once and moved, never copied.
    std::vector<ReportFile> files;
    files.push_back(ReportFile{"results.csv", results_csv(results)});
    files.push_back(ReportFile{"standings.csv", standings_csv(results, standings)});
    if (report->before.found)
        files.push_back(ReportFile{"changes.csv", changes_csv(results, standings, report->before)});
    files.push_back(ReportFile{"report.html", report_html(results, standings, report->before, report->setting)});
    bool put = put_report_in_place(report->folder, report->fresh, files, problem);
    report->fresh.clear();
    return put;
}

void abandon_report(ReportInProgress* report)
{
    if (report->fresh.empty())
        return;
    std::error_code error;
    fs::remove_all(report->fresh, error);
    report->fresh.clear();
}
