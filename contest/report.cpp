#include "contest/report.h"

#include <algorithm>
#include <cstdio>


namespace {

constexpr char HEX[] = "0123456789ABCDEF";
constexpr int SCORE_SHOWN[] = {10, 6, 4, 0};
// The histogram has at most this many bars.
constexpr int MOST_BARS = 25;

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

const char* score_class(const CellResult& cell)
{
    if (cell.judge_error)
        return "je";
    switch (cell.score) {
    case 10: return "s10";
    case 6: return "s6";
    case 4: return "s4";
    default: return "s0";
    }
}

constexpr char STYLE[] = R"(
:root { font-family: system-ui, sans-serif; color: #1b1b1b; background: #fafafa; }
body { margin: 1.5rem; }
h1 { margin: 0 0 .3rem; font-size: 1.6rem; }
h2 { font-size: 1.2rem; margin: 1.8rem 0 .6rem; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #fff; border: 1px solid #ddd; padding: .5rem;
      margin: .3rem 0; font-size: .85rem; }
table { border-collapse: collapse; background: #fff; }
th, td { border: 1px solid #ccc; padding: .2rem .45rem; text-align: center; font-variant-numeric: tabular-nums; }
thead th { position: sticky; top: 0; background: #eee; z-index: 1; }
th.name, td.name { text-align: left; white-space: pre; font-weight: normal; }
.s10 { background: #7bc67e; }
.s6 { background: #d8e878; }
.s4 { background: #f6c36b; }
.s0 { background: #f08a80; }
.je { background: repeating-linear-gradient(45deg, #bbb, #bbb 4px, #ddd 4px, #ddd 8px); }
#standings td[class] { cursor: pointer; min-width: 1.6rem; }
#standings td.chosen { outline: 3px solid #1a3d8f; outline-offset: -3px; }
.layout { display: flex; gap: 1rem; align-items: flex-start; flex-wrap: wrap; }
.scroll { overflow: auto; max-height: 80vh; max-width: 100%; }
#detail { position: sticky; top: .5rem; flex: 1 1 24rem; min-width: 18rem; background: #fff; border: 1px solid #ccc;
          padding: .6rem .9rem; }
#detail h2 { margin-top: .2rem; }
#detail h3 { font-size: 1rem; margin: .7rem 0 .2rem; }
.legend span { display: inline-block; padding: .05rem .5rem; margin-right: .2rem; border: 1px solid #ccc; }
.problem { border-left: 4px solid #b00020; padding-left: .8rem; margin-bottom: 1rem; }
#unusable h2 { color: #b00020; }
svg text { font-size: 11px; fill: #333; }
svg rect.bar { fill: #4a78c2; }
)";

constexpr char SCRIPT[] = R"(
(function () {
  var data = JSON.parse(document.getElementById('cells').textContent);
  var tests = data.tests.length;
  var chosen = null;
  function set(id, text) { document.getElementById(id).textContent = text; }
  function show(cell) {
    var row = cell.parentNode;
    var contestant = Number(row.getAttribute('data-c'));
    var test = cell.cellIndex - 3;
    var c = data.cells[contestant * tests + test];
    if (chosen) chosen.classList.remove('chosen');
    chosen = cell;
    cell.classList.add('chosen');
    set('d-title', data.contestants[contestant] + ', test ' + data.tests[test]);
    set('d-verdict', c[1] ? 'Judge error: counts 0.' : 'Score ' + c[0] + ' of 10: ' + c[2]);
    set('d-lines', c[3] || '(none: the output was not graded)');
    set('d-why', c[4]);
    document.getElementById('d-hint').hidden = true;
    document.getElementById('d-body').hidden = false;
  }
  document.getElementById('standings').addEventListener('click', function (event) {
    var cell = event.target.closest('td');
    if (cell && cell.cellIndex >= 3) show(cell);
  });
})();
)";

// The bars of the histogram of totals, drawn in SVG.
std::string histogram_svg(const ContestResults& results, const std::vector<Standing>& standings)
{
    int most = 10 * static_cast<int>(results.tests.size());
    // Totals are even: a bar is 2 wide at least, and then a round width.
    static constexpr int WIDTHS[] = {2, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
    int width = WIDTHS[0];
    for (int candidate : WIDTHS) {
        width = candidate;
        if (most / width + 1 <= MOST_BARS)
            break;
    }
    int bars = most / width + 1;
    std::vector<int> counts(static_cast<std::size_t>(bars), 0);
    for (const Standing& standing : standings)
        ++counts[static_cast<std::size_t>(standing.total / width)];
    int highest = std::max(1, *std::max_element(counts.begin(), counts.end()));

    constexpr int BAR = 30, GAP = 4, PLOT = 160, TOP = 18, BOTTOM = 44, LEFT = 8;
    int svg_width = LEFT * 2 + bars * (BAR + GAP);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"histogram\" role=\"img\" width=\"" +
                      std::to_string(svg_width) + "\" height=\"" + std::to_string(TOP + PLOT + BOTTOM) +
                      "\" aria-label=\"Histogram of totals\">\n";
    for (int bar = 0; bar < bars; ++bar) {
        int low = bar * width;
        int high = std::min(most, low + width - 1);
        std::string range =
            width == 2 || low == high ? std::to_string(low) : std::to_string(low) + "\u2013" + std::to_string(high);
        int count = counts[static_cast<std::size_t>(bar)];
        int height = count * PLOT / highest;
        int x = LEFT + bar * (BAR + GAP);
        int y = TOP + PLOT - height;
        svg += "<g><title>total " + range + ": " + std::to_string(count) +
               (count == 1 ? " contestant" : " contestants") + "</title>";
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(BAR) + "\" height=\"" + std::to_string(height) + "\"/>";
        if (count > 0)
            svg += "<text x=\"" + std::to_string(x + BAR / 2) + "\" y=\"" + std::to_string(y - 4) +
                   "\" text-anchor=\"middle\">" + std::to_string(count) + "</text>";
        int label_y = TOP + PLOT + 12;
        svg += "<text x=\"" + std::to_string(x + BAR / 2) + "\" y=\"" + std::to_string(label_y) + "\"";
        if (range.size() > 4)
            svg += " text-anchor=\"end\" transform=\"rotate(-40 " + std::to_string(x + BAR / 2) + " " +
                   std::to_string(label_y) + ")\"";
        else
            svg += " text-anchor=\"middle\"";
        svg += ">" + range + "</text></g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

std::string unusable_section(const ContestResults& results)
{
    std::string html;
    for (const TestResult& test : results.tests) {
        if (test.usable)
            continue;
        if (html.empty())
            html = "<section id=\"unusable\"><h2>Unusable answer files</h2>\n"
                   "<p>Each of these tests is a judge error for every contestant and counts 0.</p>\n";
        html += "<div class=\"problem\"><h3>Test <span class=\"name\">" + html_text(test.name) + "</span></h3><pre>" +
                html_text(test.problem) + "</pre></div>\n";
    }
    if (!html.empty())
        html += "</section>\n";
    return html;
}

std::string standings_table(const ContestResults& results, const std::vector<Standing>& standings)
{
    std::string html = "<table id=\"standings\"><thead><tr><th>Rank</th><th class=\"name\">Contestant</th>"
                       "<th>Total</th>";
    for (const TestResult& test : results.tests)
        html += "<th class=\"test\">" + html_text(test.name) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const Standing& standing : standings) {
        html += "<tr data-c=\"" + std::to_string(standing.contestant) + "\"><td class=\"rank\">" +
                std::to_string(standing.rank) + "</td><td class=\"name\">" +
                html_text(results.contestants[standing.contestant]) + "</td><td class=\"total\">" +
                std::to_string(standing.total) + "</td>";
        for (std::size_t t = 0; t < results.tests.size(); ++t) {
            const CellResult& cell = results.cell(standing.contestant, t);
            html += "<td class=\"";
            html += score_class(cell);
            html += "\">";
            html += cell.judge_error ? "JE" : std::to_string(cell.score);
            html += "</td>";
        }
        html += "</tr>\n";
    }
    html += "</tbody></table>\n";
    return html;
}

std::string by_test_table(const ContestResults& results)
{
    std::string html = "<table id=\"by-test\"><thead><tr><th class=\"name\">Test</th><th class=\"s10\">10</th>"
                       "<th class=\"s6\">6</th><th class=\"s4\">4</th><th class=\"s0\">0</th>"
                       "<th class=\"je\">judge error</th></tr></thead>\n<tbody>\n";
    for (std::size_t t = 0; t < results.tests.size(); ++t) {
        int counts[4] = {0, 0, 0, 0};
        int judge_errors = 0;
        for (std::size_t c = 0; c < results.contestants.size(); ++c) {
            const CellResult& cell = results.cell(c, t);
            if (cell.judge_error) {
                ++judge_errors;
                continue;
            }
            for (int i = 0; i < 4; ++i)
                counts[i] += cell.score == SCORE_SHOWN[i] ? 1 : 0;
        }
        html += "<tr><td class=\"name\">" + html_text(results.tests[t].name) + "</td>";
        for (int count : counts)
            html += "<td>" + std::to_string(count) + "</td>";
        html += "<td>" + std::to_string(judge_errors) + "</td></tr>\n";
    }
    html += "</tbody></table>\n";
    return html;
}

// Every cell's details for the page's script, appended to the page: [score, judge error, verdict,
// the grader's lines, why], contestant by contestant.
void append_cells_json(const ContestResults& results, std::string& json)
{
    json += "{\"tests\":[";
    for (std::size_t t = 0; t < results.tests.size(); ++t) {
        if (t > 0)
            json += ',';
        json += json_string(results.tests[t].name);
    }
    json += "],\n\"contestants\":[";
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        if (c > 0)
            json += ',';
        json += json_string(results.contestants[c]);
    }
    json += "],\n\"cells\":[\n";
    for (std::size_t k = 0; k < results.cells.size(); ++k) {
        const CellResult& cell = results.cells[k];
        json += k > 0 ? ",\n[" : "[";
        json += std::to_string(cell.score) + (cell.judge_error ? ",1," : ",0,") + json_string(cell.verdict) + "," +
                json_string(cell.lines) + "," + json_string(cell.explanation) + "]";
    }
    json += "]}";
}

} // namespace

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
        unsigned code = code_point(sequence);
        // C1 controls too: a terminal may act on one (U+009B starts an
        // escape sequence), and a page shows none.
        if (is_direction_control(code) || (code >= 0x80 && code <= 0x9F)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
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

std::string report_html(const ContestResults& results, const std::vector<Standing>& standings)
{
    std::size_t judge_errors = 0;
    for (const CellResult& cell : results.cells)
        judge_errors += cell.judge_error ? 1 : 0;
    std::string summary = std::to_string(results.contestants.size()) +
                          (results.contestants.size() == 1 ? " contestant, " : " contestants, ") +
                          std::to_string(results.tests.size()) + (results.tests.size() == 1 ? " test, " : " tests, ") +
                          std::to_string(results.cells.size()) + " outputs; " + std::to_string(judge_errors) +
                          (judge_errors == 1 ? " judge error." : " judge errors.");
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing may be fetched: the page is whole as it is.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Contest report</title>\n<style>" +
        std::string(STYLE) + "</style>\n</head>\n<body>\n<h1>Contest report</h1>\n<p id=\"summary\">" +
        html_text(summary) + "</p>\n";
    html += unusable_section(results);
    html += "<section><h2>Standings</h2>\n<p class=\"legend\"><span class=\"s10\">10</span><span class=\"s6\">6"
            "</span><span class=\"s4\">4</span><span class=\"s0\">0</span><span class=\"je\">JE</span> judge "
            "error (counts 0). Choose a cell to see the grader's lines and why.</p>\n"
            "<div class=\"layout\"><div class=\"scroll\">\n";
    html += standings_table(results, standings);
    html += "</div>\n<aside id=\"detail\"><p id=\"d-hint\">Choose a cell of the standings.</p>"
            "<div id=\"d-body\" hidden><h2 id=\"d-title\"></h2><p id=\"d-verdict\"></p>"
            "<h3>The grader's lines</h3><pre id=\"d-lines\"></pre><h3>Why</h3><pre id=\"d-why\"></pre></div>"
            "</aside></div></section>\n";
    html += "<section><h2>Totals</h2>\n" + histogram_svg(results, standings) + "</section>\n";
    html += "<section><h2>Scores by test</h2>\n" + by_test_table(results) + "</section>\n";
    html += "<script type=\"application/json\" id=\"cells\">";
    append_cells_json(results, html);
    html += "</script>\n";
    html += "<script>" + std::string(SCRIPT) + "</script>\n</body>\n</html>\n";
    return html;
}
