#include "contest/report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "contest/pages.h"
#include "host/os.h"

namespace fs = std::filesystem;

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

void append_hex_byte(std::string* text, unsigned char byte)
{
    *text += "\\x";
    *text += HEX[byte >> 4];
    *text += HEX[byte & 0xF];
}

// The length of the valid UTF-8 sequence at the start of text; 0 if none.
std::size_t utf8_length(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else
        return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The code point of a valid sequence.
unsigned code_point(std::string_view sequence)
{
    static constexpr unsigned LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned code = static_cast<unsigned char>(sequence[0]) & LEAD_BITS[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

// The characters that reorder the text around them: a name holding one
// could show as another name.
bool is_direction_control(unsigned code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

std::string random_suffix()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string suffix;
    for (int i = 0; i < 12; ++i)
        suffix += HEX[digit(device)];
    return suffix;
}

// The report folder's name, as the last part of its path.
fs::path folder_named(const fs::path& folder)
{
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    return normal;
}

// Whether a report's folder of sheets is that and nothing more: a real
// folder of files named as sheets are.
bool holds_only_sheets(const fs::path& sheets)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(sheets, error)))
        return false;
    fs::directory_iterator it(sheets, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!is_sheet_file_name(name) || !fs::is_regular_file(fs::symlink_status(it->path(), error)))
            return false;
    }
    return !error;
}

} // namespace

std::string csv_field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string results_csv(const ContestResults& results)
{
    std::string csv = "contestant,test,score,verdict\n";
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            const CellMark& cell = results.cell(c, t);
            csv += csv_field(results.contestants[c]) + "," + csv_field(results.tests[t].name) + "," +
                   std::to_string(cell.score) + "," + csv_field(results.verdict_of(cell)) + "\n";
        }
    }
    return csv;
}

std::string standings_csv(const ContestResults& results, const std::vector<Standing>& standings)
{
    std::string csv = "rank,contestant,total";
    for (const TestResult& test : results.tests) {
        csv += ',';
        csv += csv_field(test.name);
    }
    csv += "\n";
    for (const Standing& standing : standings) {
        csv += std::to_string(standing.rank) + "," + csv_field(results.contestants[standing.contestant]) + "," +
               std::to_string(standing.total);
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            csv += ',';
            csv += std::to_string(results.cell(standing.contestant, t).score);
        }
        csv += "\n";
    }
    return csv;
}

std::string display_text(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8_length(text.substr(i));
        if (length == 0 || (length == 1 && ((byte < 0x20 && byte != '\n') || byte == 0x7F))) {
            append_hex_byte(&shown, byte);
            ++i;
            continue;
        }
        std::string_view sequence = text.substr(i, length);
        if (is_direction_control(code_point(sequence))) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code_point(sequence));
            shown += escaped;
        } else
            shown += sequence;
        i += length;
    }
    return shown;
}

std::string html_text(std::string_view text)
{
    std::string html;
    for (char c : display_text(text)) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c; break;
        }
    }
    return html;
}

std::string json_string(std::string_view text)
{
    std::string json = "\"";
    for (char c : display_text(text)) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '<': json += "\\u003c"; break;
        case '>': json += "\\u003e"; break;
        case '&': json += "\\u0026"; break;
        default: json += c; break;
        }
    }
    json += '"';
    return json;
}

bool report_folder_replaceable(const fs::path& folder, std::string* problem)
{
    fs::path named = folder_named(folder);
    if (named.empty() || named.filename() == "." || named.filename() == "..") {
        *problem = "--report '" + folder.string() + "' names no folder of its own";
        return false;
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(named, error);
    if (!fs::exists(status))
        return true;
    if (!fs::is_directory(status)) {
        *problem = "--report '" + folder.string() + "' exists and is not a folder" +
                   (fs::is_symlink(status) ? " (a symbolic link)" : "");
        return false;
    }
    fs::directory_iterator it(named, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name == SHEETS_FOLDER) {
            if (!holds_only_sheets(it->path())) {
                *problem = "--report '" + folder.string() + "' holds a folder '" + name +
                           "' with more than a report's sheets: it is not replaced";
                return false;
            }
            continue;
        }
        if (std::find(std::begin(REPORT_FILE_NAMES), std::end(REPORT_FILE_NAMES), name) ==
            std::end(REPORT_FILE_NAMES)) {
            *problem = "--report '" + folder.string() + "' holds '" + name +
                       "', which no report has: it is not replaced";
            return false;
        }
    }
    if (error) {
        *problem = "cannot list --report '" + folder.string() + "': " + error.message();
        return false;
    }
    return true;
}

bool make_new_report_folder(const fs::path& folder, fs::path* fresh, std::string* problem)
{
    if (!report_folder_replaceable(folder, problem))
        return false;
    fs::path named = folder_named(folder);
    fs::path parent = named.parent_path();
    std::string base = named.filename().string();
    std::error_code error;
    fresh->clear();
    for (int attempt = 0; attempt < 100 && fresh->empty(); ++attempt) {
        fs::path candidate = parent / ("." + base + ".new-" + random_suffix());
        if (fs::create_directory(candidate, error))
            *fresh = candidate;
        else if (error) {
            *problem = "cannot create a folder beside '" + named.string() + "': " + error.message();
            return false;
        }
    }
    if (fresh->empty()) {
        *problem = "cannot find a free name for a folder beside '" + named.string() + "'";
        return false;
    }
    return true;
}

bool publish_report(const fs::path& folder, const std::vector<ReportFile>& files, std::string* problem)
{
    fs::path fresh;
    return make_new_report_folder(folder, &fresh, problem) && put_report_in_place(folder, fresh, files, problem);
}

bool put_report_in_place(const fs::path& folder, const fs::path& fresh, const std::vector<ReportFile>& files,
                         std::string* problem)
{
    std::error_code error;
    // Looked at again: the folder may have changed while the contest was graded.
    if (!report_folder_replaceable(folder, problem)) {
        fs::remove_all(fresh, error);
        return false;
    }
    fs::path named = folder_named(folder);
    fs::path parent = named.parent_path();
    std::string base = named.filename().string();
    for (const ReportFile& file : files) {
        fs::path path = fresh / file.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.text.data(), static_cast<std::streamsize>(file.text.size()));
        out.close();
        if (!out) {
            *problem = "cannot write '" + path.string() + "'";
            fs::remove_all(fresh, error);
            return false;
        }
    }
    if (!fs::exists(fs::symlink_status(named, error))) {
        fs::rename(fresh, named, error);
        if (error) {
            *problem = "cannot move the report into '" + named.string() + "': " + error.message();
            fs::remove_all(fresh, error);
            return false;
        }
        return true;
    }
    // The new report takes the old one's place in one step where the system
    // can; elsewhere the old one is moved aside first, and back on failure.
    if (os_exchange_paths(fresh.string().c_str(), named.string().c_str())) {
        fs::remove_all(fresh, error);
        return true;
    }
    fs::path old = parent / ("." + base + ".old-" + random_suffix());
    fs::rename(named, old, error);
    if (error) {
        *problem = "cannot move the old report '" + named.string() + "' aside: " + error.message();
        fs::remove_all(fresh, error);
        return false;
    }
    fs::rename(fresh, named, error);
    if (error) {
        *problem = "cannot move the report into '" + named.string() + "': " + error.message();
        std::error_code ignored;
        fs::rename(old, named, ignored);
        fs::remove_all(fresh, ignored);
        return false;
    }
    fs::remove_all(old, error);
    return true;
}
