#include "contest/csv.h"

#include "contest/report.h"

std::string csv_text_field(std::string_view text)
{
    // display_text leaves no tab or CR, the other two starts that spreadsheets
    // act on: they show as \x09 and \x0D.
    std::string shown = display_text(text);
    std::string field = "\"";
    if (!shown.empty() && (shown[0] == '=' || shown[0] == '+' || shown[0] == '-' || shown[0] == '@' ||
                           shown[0] == '\''))
        field += '\'';
    for (char c : shown) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string results_csv(const ContestResults& results)
{
    std::string csv = "contestant,test,score,verdict";
    csv += CSV_ROW_END;
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        std::string contestant = csv_text_field(results.contestants[c]);
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            const CellResult& cell = results.cell(c, t);
            // The score bare, so that it stays a number in the spreadsheet.
            csv += contestant + "," + csv_text_field(results.tests[t].name) + "," + std::to_string(cell.score) + "," +
                   csv_text_field(cell.verdict);
            csv += CSV_ROW_END;
        }
    }
    return csv;
}

std::string standings_csv(const ContestResults& results, const std::vector<Standing>& standings)
{
    std::string csv = "rank,contestant,total";
    for (const TestResult& test : results.tests) {
        csv += ',';
        csv += csv_text_field(test.name);
    }
    csv += CSV_ROW_END;
    for (const Standing& standing : standings) {
        csv += std::to_string(standing.rank) + "," + csv_text_field(results.contestants[standing.contestant]) + "," +
               std::to_string(standing.total);
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            csv += ',';
            csv += std::to_string(results.cell(standing.contestant, t).score);
        }
        csv += CSV_ROW_END;
    }
    return csv;
}
