/*
 * Turns contest results into the report's CSV text and reads that text back. Each text field goes
 * through display_text, gets a leading ' when it would start a formula, and is quoted with its
 * quotes doubled. Each row ends in CSV_ROW_END. read_csv_record is a small reader for exactly that
 * form. csv_read_back runs a text through the writer and the reader together, so a name can be
 * matched against a previous report's file. results_csv and standings_csv take their cells from
 * ContestResults and leave the scores bare.
 */
#include "contest/csv.h"

#include <sstream>

#include "contest/report.h"

std::string csv_text_field(std::string_view text)
{
    // display_text leaves no tab or CR, the other two starts that spreadsheets
    // act on: they show as \x09 and \x0D.
    std::string shown = display_text(text);
    std::string field = "\"";
    // The guard goes inside the quotes, so the cell's text itself starts with it. csv_unguarded
    // drops exactly one ', which is why a name that already starts with ' gets a second one: 'x is
    // written as "''x" and read back as 'x.
    if (!shown.empty() && (shown[0] == '=' || shown[0] == '+' || shown[0] == '-' || shown[0] == '@' ||
                           shown[0] == '\''))
        field += '\'';
    for (char c : shown) {
        // Each quote is doubled: a"b becomes "a""b", which read_csv_record turns back into a"b.
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string csv_row(std::initializer_list<std::string_view> fields)
{
    std::string row;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            row += ',';
        row += field;
        first = false;
    }
    row += CSV_ROW_END;
    return row;
}

bool read_csv_record(std::istream& in, std::vector<std::string>* fields)
{
    fields->clear();
    std::string field;
    // quoted tells whether the reader is inside quotes, where commas, CR and LF are plain text.
    // Outside quotes a lone CR stays in the field, and only CR followed by LF ends the record.
    bool quoted = false;
    bool any = false;
    for (int next = in.get(); next != std::char_traits<char>::eof(); next = in.get()) {
        char c = static_cast<char>(next);
        any = true;
        if (quoted) {
            if (c != '"')
                field += c;
            else if (in.peek() == '"') {
                field += '"';
                in.get();
            } else
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == ',') {
            fields->push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            fields->push_back(std::move(field));
            return true;
        } else if (c == '\r' && in.peek() == '\n') {
            in.get();
            fields->push_back(std::move(field));
            return true;
        } else
            field += c;
    }
    // Input that ends without a line end still gives its last record. false comes only when not
    // one character was read.
    if (any)
        fields->push_back(std::move(field));
    return any;
}

std::string csv_unguarded(std::string_view field)
{
    if (!field.empty() && field[0] == '\'')
        field.remove_prefix(1);
    return std::string(field);
}

std::string csv_read_back(std::string_view text)
{
    // The same writer and reader are used, so the result is what a later run reads for this name
    // from this run's CSV.
    std::istringstream in(csv_text_field(text) + std::string(CSV_ROW_END));
    std::vector<std::string> fields;
    read_csv_record(in, &fields);
    return fields.empty() ? std::string() : csv_unguarded(fields[0]);
}

std::string results_csv(const ContestResults& results)
{
    std::string csv = "contestant,test,score,verdict";
    csv += CSV_ROW_END;
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        std::string contestant = csv_text_field(results.contestants[c]);
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            // Cells are looked up by contestant and test index, so the rows come out contestant by
            // contestant in the results' own order.
            const CellMark& cell = results.cell(c, t);
            // The score bare, so that it stays a number in the spreadsheet.
            csv += contestant + "," + csv_text_field(results.tests[t].name) + "," + std::to_string(cell.score) + "," +
                   csv_text_field(results.verdict_of(cell));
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
    // Rows follow the order that the standings give. Each score is fetched by the standing's
    // contestant index, so the columns stay in the header's test order.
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
