// The contest command in-process: its orderings, arguments, standings, the
// report's texts and escaping, the whole-or-nothing report folder, and
// whole contests on disk graded over one thread and over several.
#include "contest/contest.h"
#include "contest/changes.h"
#include "contest/csv.h"
#include "contest/folder.h"
#include "contest/pages.h"
#include "contest/report_writer.h"
#include "contest/report.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own, removed afterwards.
class TempFolder {
public:
    // The name joins two random_device draws so that runs at the same time are unlikely to share a
    // folder; without an error_code, create_directories throws when it cannot make it.
    TempFolder()
    {
        std::random_device device;
        path_ = fs::temp_directory_path() / ("contest_test." + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(path_);
    }
    // The error_code overload keeps the destructor from throwing; everything the test wrote or
    // published under the folder goes with it.
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Not copyable, so exactly one object removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Parents are made first, so a test writes a deep path in one call; binary mode keeps CR LF bytes
// as given.
void write_file(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file as bytes, with no line-end translation.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder's entries as name: content, for comparing whole folders; the
// mark aside.
std::vector<std::string> folder_contents(const fs::path& folder)
{
    std::vector<std::string> contents;
    // Only the top level is listed; sorting makes two folders compare equal whatever order the
    // directory yields its entries in.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != REPORT_MARK_NAME)
            contents.push_back(entry.path().filename().string() + ": " + read_file(entry.path()));
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Checks that name_before is a strict order over the list: no name before itself, each earlier
// name before every later one and never the reverse. Digit runs compare by value even past 64 bits
// (twenty nines before a 1 with twenty zeros), bytes deciding ties such as 0, 00, 01; elsewhere
// bytes decide, so A (0x41) comes before a (0x61), and a10b2 before a10b10.
TEST(NameOrder, NumbersByValueThenBytes)
{
    // Each name before the next.
    const std::vector<std::string> ordered = {
        "",     "0",   "00",   "01",  "1",      "2",       "9",      "10",  "10a", "11", "100",
        "99999999999999999999", "100000000000000000000", "A", "a", "a1", "a2", "a10", "a10b", "a10b2",
        "a10b10", "b", "test 2", "test 10", "\xC8\x98tefan",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_FALSE(name_before(ordered[i], ordered[i])) << ordered[i];
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_TRUE(name_before(ordered[i], ordered[j])) << ordered[i] << " before " << ordered[j];
            EXPECT_FALSE(name_before(ordered[j], ordered[i])) << ordered[j] << " not before " << ordered[i];
        }
    }
    std::vector<std::string> shuffled = ordered;
    // A fixed seed keeps the shuffle, and so any failure, the same on every run.
    std::mt19937 random(17);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Sorting the shuffled copy with name_before must give back the list as written.
    std::sort(shuffled.begin(), shuffled.end(), name_before);
    EXPECT_EQ(shuffled, ordered);
}

// Every {test} is replaced, more than once when it appears more than once; in {tes{test}t} only
// the exact placeholder is replaced and the stray braces stay.
TEST(OutputName, PlacesTheTestName)
{
    EXPECT_EQ(output_name_for("{test}/tamoret.out", "10"), "10/tamoret.out");
    EXPECT_EQ(output_name_for("tamoret.{test}.out", "a b"), "tamoret.a b.out");
    EXPECT_EQ(output_name_for("{test}/{test}.out", "-x"), "-x/-x.out");
    EXPECT_EQ(output_name_for("{tes{test}t}", "7"), "{tes7t}");
}

// A pattern passes only when it holds {test}, is relative, and has no . or .. component, no empty
// component and no trailing slash; the placeholder's case matters. problem must be empty exactly
// when the pattern passes.
TEST(OutputName, OnlyNamesInsideTheContestantsFolder)
{
    struct Case {
        const char* pattern;
        bool valid;
    };
    const Case cases[] = {
        {"{test}/tamoret.out", true}, {"tamoret.{test}.out", true},  {"out/{test}/x", true},
        {"tamoret.out", false},       {"/abs/{test}", false},        {"../{test}", false},
        {"{test}/../x", false},       {"./{test}", false},           {"{test}//x", false},
        {"{test}/", false},           {"{TEST}", false},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(check_output_name(c.pattern, &problem), c.valid) << c.pattern << ": " << problem;
        EXPECT_EQ(problem.empty(), c.valid) << c.pattern;
    }
}

// words is taken by value so that the char pointers into its strings stay valid through the call;
// argv gets no program name, so the first word is the first argument.
bool parse(std::vector<std::string> words, ContestOptions* options, std::string* problem)
{
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    return parse_contest_args(static_cast<int>(args.size()), args.data(), options, problem);
}

TEST(ContestArgs, ReadsFoldersAndOptions)
{
    ContestOptions options;
    std::string problem;
    // Options stand before, between and after the two folders, in both the --name value and
    // --name=value forms, and a value may hold a space.
    ASSERT_TRUE(parse({"--jobs", "3", "t", "--report=r d", "o", "--output-name", "x.{test}", "--lang", "ro"}, &options,
                      &problem))
        << problem;
    EXPECT_EQ(options.language, Language::ro);
    EXPECT_EQ(options.tests, "t");
    EXPECT_EQ(options.outputs, "o");
    EXPECT_EQ(options.report, "r d");
    EXPECT_EQ(options.jobs, 3u);
    EXPECT_EQ(options.output_name, "x.{test}");

    ContestOptions defaults;
    // After --, -o is read as OUTPUTS and not as an option; the other fields keep their defaults.
    ASSERT_TRUE(parse({"t", "--", "-o"}, &defaults, &problem)) << problem;
    EXPECT_EQ(defaults.outputs, "-o");
    EXPECT_EQ(defaults.report, "tamor-report");
    EXPECT_EQ(defaults.jobs, 0u);
    EXPECT_EQ(defaults.output_name, "{test}/tamoret.out");
    EXPECT_EQ(defaults.language, Language::en);
}

TEST(ContestArgs, RefusesWrongCalls)
{
    // One entry per refusal: too few or too many folders; --jobs missing, zero, negative, with
    // trailing text or too large; an empty --report; an output name without {test}; an unknown
    // option; an unknown or missing language; and a folder that looks like an option without --.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"t"},
        {"t", "o", "x"},
        {"t", "o", "--jobs"},
        {"t", "o", "--jobs", "0"},
        {"t", "o", "--jobs", "-1"},
        {"t", "o", "--jobs", "2x"},
        {"t", "o", "--jobs=99999"},
        {"t", "o", "--report="},
        {"t", "o", "--output-name", "same.out"},
        {"t", "o", "--verbose"},
        {"t", "o", "--lang", "fr"},
        {"t", "o", "--lang"},
        {"t", "-o"},
    };
    for (const std::vector<std::string>& words : wrong) {
        ContestOptions options;
        std::string problem;
        std::string call;
        for (const std::string& word : words)
            call += word + " ";
        EXPECT_FALSE(parse(words, &options, &problem)) << call;
        EXPECT_FALSE(problem.empty()) << call;
        // Each reason must be a single line.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << call << ": one line";
    }
}

// A graded cell whose lines end in the grader's last line: the verdict, then punctaj final= and
// the score.
CellResult verdict_cell(int score, const char* verdict)
{
    CellResult cell;
    cell.score = score;
    cell.verdict = verdict;
    cell.lines = std::string(verdict) + " punctaj final=" + std::to_string(score) + "\n";
    cell.explanation = "why\n";
    return cell;
}

// A judge error keeps score 0, as CellResult requires, and has no grader lines.
CellResult error_cell(const char* why)
{
    CellResult cell;
    cell.judge_error = true;
    cell.verdict = "judge error";
    cell.explanation = why;
    return cell;
}

// Each contestant's whole cells, with the given scores on two tests, the
// second unusable when asked.
std::vector<std::vector<CellResult>> cells_of(const std::vector<std::pair<int, int>>& scores,
                                              bool second_unusable = false)
{
    std::vector<std::vector<CellResult>> cells;
    // Test 1 gets one verdict for 10 and another for any other score; test 2 is a missing file at
    // 0, or a judge error for everyone when it is unusable.
    for (auto [first, second] : scores)
        cells.push_back({verdict_cell(first, first == 10 ? "Cerinta b corecta!" : "Cerinta b gresita!"),
                         second_unusable ? error_cell("unusable\n")
                                         : verdict_cell(second, second == 0 ? "Fisier inexistent"
                                                                            : "Cerinta b corecta!")});
    return cells;
}

// The results the standings keep of such cells.
ContestResults results_of(const std::vector<std::string>& names, const std::vector<std::vector<CellResult>>& cells,
                          bool second_unusable = false)
{
    ContestResults results;
    results.tests = {TestResult{"1", true, "", ""},
                     TestResult{"2", !second_unusable, second_unusable ? "bad\n" : "", ""}};
    results.contestants = names;
    // Sized first because keep_cell writes each mark into its place, cells[c * 2 + t];
    // sort_verdicts then renumbers as the grading does, so the indexes do not depend on the order
    // in which cells were kept.
    results.cells.resize(names.size() * 2);
    for (std::size_t c = 0; c < names.size(); ++c)
        for (std::size_t t = 0; t < 2; ++t)
            keep_cell(&results, c, t, cells[c][t]);
    sort_verdicts(&results);
    return results;
}

ContestResults contest_of(const std::vector<std::string>& names, const std::vector<std::pair<int, int>>& scores,
                          bool second_unusable = false)
{
    return results_of(names, cells_of(scores, second_unusable), second_unusable);
}

// The OUTPUTS folder and output name from which the sheets build their links to outputs.
const PageSetting SETTING = {"/contest/outputs", "{test}/tamoret.out"};

TEST(Standings, EqualTotalsShareARank)
{
    // Totals: a 10, b 20, c 10, d 6, e 10, f 0. b ranks 1; a, c and e share 2 and stay in
    // contestant order; d takes 5 because four contestants stand above it; f takes 6.
    ContestResults results =
        contest_of({"a", "b", "c", "d", "e", "f"}, {{6, 4}, {10, 10}, {10, 0}, {6, 0}, {0, 10}, {0, 0}});
    std::vector<Standing> standings = standings_of(results);
    std::vector<std::tuple<int, std::string, int>> got;
    for (const Standing& s : standings)
        got.emplace_back(s.rank, results.contestants[s.contestant], s.total);
    const std::vector<std::tuple<int, std::string, int>> expected = {
        {1, "b", 20}, {2, "a", 10}, {2, "c", 10}, {2, "e", 10}, {5, "d", 6}, {6, "f", 0},
    };
    EXPECT_EQ(got, expected);
}

TEST(Csv, EveryTextFieldQuotedAndInert)
{
    // Every text field is quoted with its inner quotes doubled, and a newline stays inside the
    // quotes; an = that does not lead, as in a=1, needs no guard.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain name", "\"plain name\""},
        {"\xC8\x98tefan", "\"\xC8\x98tefan\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        // What a spreadsheet would run gets a ' in front; so does a
        // leading ', so that the name is the field less one leading '.
        {"=1+1", "\"'=1+1\""},
        {"=HYPERLINK(\"http://x\";\"click\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"click\"\")\""},
        {"+1", "\"'+1\""},
        {"-dash", "\"'-dash\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"'quoted", "\"''quoted\""},
        {"a=1", "\"a=1\""},
        // Tab and CR, and every other control, show as the page shows them.
        {"\t=1+1", "\"\\x09=1+1\""},
        {"\r=1+1", "\"\\x0D=1+1\""},
        {"esc\x1B[31m", "\"esc\\x1B[31m\""},
        {"c1\xC2\x9B" "31m", "\"c1\\u009B31m\""},
        {"bad\xFF", "\"bad\\xFF\""},
    };
    // The guard is judged after display_text: \t=1+1 becomes \x09=1+1, whose first character is a
    // backslash, so no ' is added.
    for (const auto& [text, field] : cases)
        EXPECT_EQ(csv_text_field(text), field) << text;
}

TEST(Csv, ResultsAndStandings)
{
    // Test 2 is unusable, so each contestant's second row is a judge error scored 0. Rows end in
    // CR LF, numbers stay bare, and -z takes the guard.
    ContestResults results = contest_of({"x, y", "-z"}, {{10, 0}, {6, 0}}, true);
    EXPECT_EQ(results_csv(results), "contestant,test,score,verdict\r\n"
                                    "\"x, y\",\"1\",10,\"Cerinta b corecta!\"\r\n"
                                    "\"x, y\",\"2\",0,\"judge error\"\r\n"
                                    "\"'-z\",\"1\",6,\"Cerinta b gresita!\"\r\n"
                                    "\"'-z\",\"2\",0,\"judge error\"\r\n");
    // The header names each test as a quoted field; x, y ranks 1 on 10 and -z ranks 2 on 6, each
    // row with both test scores.
    EXPECT_EQ(standings_csv(results, standings_of(results)), "rank,contestant,total,\"1\",\"2\"\r\n"
                                                             "1,\"x, y\",10,10,0\r\n"
                                                             "2,\"'-z\",6,6,0\r\n");
}

// The reader takes back what the writer wrote: each name as the page
// shows it, the guard against formulas taken off again.
TEST(Csv, ReadsBackWhatItWrites)
{
    // Includes the empty name and names that need the guard, a doubled quote, a comma or a line
    // break inside their field.
    const std::vector<std::string> names = {"plain", "",  "x, y",  "say \"hi\"", "two\nlines", "-1",
                                            "=1+1",  "'quoted", "@a", "\xC8\x98tefan"};
    std::string csv;
    // Each row also carries a bare number and an empty field, so the reader must keep three
    // fields, the last of them empty.
    for (const std::string& name : names)
        csv += csv_row({csv_text_field(name), "7", ""});
    csv += csv_row({"last"});
    std::istringstream in(csv);
    std::vector<std::string> read;
    for (const std::string& name : names) {
        ASSERT_TRUE(read_csv_record(in, &read));
        ASSERT_EQ(read.size(), 3u);
        // csv_unguarded takes the written guard off again, and csv_read_back gives back unchanged
        // any name that display_text leaves as it is.
        EXPECT_EQ(csv_unguarded(read[0]), name);
        EXPECT_EQ(csv_read_back(name), name);
        EXPECT_EQ(read[1], "7");
        EXPECT_EQ(read[2], "");
    }
    ASSERT_TRUE(read_csv_record(in, &read));
    EXPECT_EQ(read, std::vector<std::string>{"last"});
    // After the last record the reader reports false.
    EXPECT_FALSE(read_csv_record(in, &read));
    // CR LF ends a record as LF does; the last needs no line end.
    std::istringstream crlf("a,\"b\r\nc\"\r\nd,e");
    // Inside quotes, CR LF stays part of the field; outside them it ends the record, and d,e is
    // read even though no line end follows it.
    ASSERT_TRUE(read_csv_record(crlf, &read));
    EXPECT_EQ(read, (std::vector<std::string>{"a", "b\r\nc"}));
    ASSERT_TRUE(read_csv_record(crlf, &read));
    EXPECT_EQ(read, (std::vector<std::string>{"d", "e"}));
    // What cannot be written as it is comes back as the page shows it.
    EXPECT_EQ(csv_read_back("esc\x1B"), "esc\\x1B");
}

TEST(DisplayText, KeepsUtf8AndShowsTheRestAsEscapes)
{
    // Two-, three- and four-byte sequences are kept as they are.
    EXPECT_EQ(display_text("\xC8\x98tefan \xC3\xA9l\xC3\xA8ve \xF0\x9F\x98\x80"),
              "\xC8\x98tefan \xC3\xA9l\xC3\xA8ve \xF0\x9F\x98\x80");
    EXPECT_EQ(display_text("a\nb"), "a\nb");
    // Tab, CR, 0x1A and DEL are each escaped, while the LF above is kept.
    EXPECT_EQ(display_text("tab\there\r\x1A\x7F"), "tab\\x09here\\x0D\\x1A\\x7F");
    // Each byte that starts no valid sequence is escaped alone: FF never leads, C3 is followed by
    // a space, C0 80 is overlong, ED A0 80 is a surrogate, and F4 90 80 80 lies above U+10FFFF.
    EXPECT_EQ(display_text("bad \xFF \xC3 \xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80"),
              "bad \\xFF \\xC3 \\xC0\\x80 \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80");
    // A name that reorders the text after it could pass for another name.
    EXPECT_EQ(display_text("evil\xE2\x80\xAEtxt.exe"), "evil\\u202Etxt.exe");
    EXPECT_EQ(display_text("\xD8\x9C"), "\\u061C");
    // C1 controls: U+009B starts an escape sequence on some terminals.
    EXPECT_EQ(display_text("a\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0"), "a\\u0080\\u009B\\u009F\xC2\xA0");
}

TEST(HtmlText, EscapesMarkupEverywhere)
{
    // Both kinds of quote are escaped, so the result can stand in an attribute quoted either way.
    EXPECT_EQ(html_text("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
    EXPECT_EQ(html_text("\"a\" & 'b'"), "&quot;a&quot; &amp; &#39;b&#39;");
    EXPECT_EQ(json_string("</script><!--\"\\\n"), "\"\\u003c/script\\u003e\\u003c!--\\\"\\\\\\n\"");
    // display_text turns FF into \xFF, and json_string then doubles its backslash, so a reader of
    // the JSON gets back the displayed text.
    EXPECT_EQ(json_string("x\xFFy"), "\"x\\\\xFFy\"");
}

// Every piece of the pages that came from a name or a file, with markup in
// it, appears only escaped: the pages' own tags are the only tags.
TEST(ReportHtml, NoNameOrByteBecomesMarkup)
{
    // The names put markup both in element text and in an attribute; below, the grader lines, the
    // explanation and a test name carry more.
    const std::string script_name = "<script>alert(1)</script>";
    const std::string attribute_name = "\"><img src=x onerror=alert(2)>";
    std::vector<std::string> names = {script_name, attribute_name, "ana maria", "-dash"};
    std::vector<std::vector<CellResult>> cells = cells_of({{10, 10}, {6, 0}, {0, 0}, {10, 0}});
    cells[1][0].lines = "</pre><script>alert(3)</script>\n";
    cells[1][0].explanation = "<!-- & ]]> \xFF\n";
    ContestResults results = results_of(names, cells);
    results.tests[1].name = "</td><b>t</b>";
    std::string html = report_html(results, standings_of(results), Before{}, SETTING);
    std::string sheet = contestant_sheet(results, 1, cells[1], Before{}, SETTING);

    for (const std::string& page : {html, sheet}) {
        // Checked on both pages. The escaped attribute name still holds src=x onerror as text, so
        // the first src= on either page must be that one.
        for (const char* raw : {"<script>alert", "<img", "</td><b>", "</pre><script>", "<!-- &", "onerror=alert(2)>"})
            EXPECT_EQ(page.find(raw), std::string::npos) << raw;
        // Nothing to fetch: no URL but the SVG namespace and the output's file: link.
        EXPECT_EQ(page.find("src="), page.find("src=x onerror"));
        EXPECT_EQ(page.find("https:"), std::string::npos);
        // Each page must carry a content security policy that allows no source by default.
        EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    }
    // The standings page's own script elements: the data and the code, no third.
    std::size_t scripts = 0;
    // Escaped names show as &lt;script, so only the page's own elements are counted here.
    for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1))
        ++scripts;
    EXPECT_EQ(scripts, 2u);
    EXPECT_EQ(sheet.find("<script"), std::string::npos);
    EXPECT_NE(html.find("\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""), std::string::npos);
    EXPECT_NE(html.find("&lt;/td&gt;&lt;b&gt;t&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(sheet.find("<h1 class=\"name\">&quot;&gt;&lt;img src=x onerror=alert(2)&gt;</h1>"), std::string::npos);
    EXPECT_NE(sheet.find("&lt;/pre&gt;&lt;script&gt;alert(3)"), std::string::npos);
    // The explanation's FF byte shows as \xFF. In the link that follows, the path is OUTPUTS, then
    // the contestant's name as its folder, whose quote, >, <, space and = become %22, %3E, %3C,
    // %20 and %3D.
    EXPECT_NE(sheet.find("&lt;!-- &amp; ]]&gt; \\xFF"), std::string::npos);
    // The output's path, its bytes percent-encoded in the link.
    EXPECT_NE(sheet.find("href=\"file:///contest/outputs/%22%3E%3Cimg%20src%3Dx"), std::string::npos);
}

TEST(ReportHtml, UnusableAnswerFilesComeFirst)
{
    ContestResults results = contest_of({"a"}, {{10, 0}}, true);
    results.tests[1].problem = "the answer file 'x' is unusable:\nno part (b)\n";
    std::string html = report_html(results, standings_of(results), Before{}, SETTING);
    // Test 2's answer file is unusable, so its section must come before the standings and show its
    // problem.
    std::size_t unusable = html.find("<section id=\"unusable\">");
    ASSERT_NE(unusable, std::string::npos);
    EXPECT_LT(unusable, html.find("<section id=\"standings-section\">"));
    EXPECT_NE(html.find("no part (b)", unusable), std::string::npos);
    // With every answer file usable, the page has no such section.
    EXPECT_EQ(report_html(contest_of({"a"}, {{10, 0}}), standings_of(contest_of({"a"}, {{10, 0}})), Before{}, SETTING)
                  .find("id=\"unusable\""),
              std::string::npos);
}

std::vector<ReportFile> report_files(const std::string& mark)
{
    // Each file's content carries the mark, so a test can see which publish wrote the folder.
    return {{"results.csv", "results " + mark}, {"standings.csv", "standings " + mark},
            {"report.html", "html " + mark}};
}

// The folders beside the report that a run left behind.
std::vector<std::string> leftovers(const fs::path& parent)
{
    std::vector<std::string> names;
    // Anything in the parent beside the report folder counts, including the temporary folders that
    // a publish or a run makes.
    for (const fs::directory_entry& entry : fs::directory_iterator(parent))
        if (entry.path().filename() != "report")
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(PublishReport, ReplacesAReportWhole)
{
    TempFolder temp;
    fs::path report = temp.path() / "report";
    std::string problem;
    // Publishing into a folder that does not exist yet makes the report.
    ASSERT_TRUE(publish_report(report, report_files("one"), &problem)) << problem;
    EXPECT_EQ(folder_contents(report), (std::vector<std::string>{"report.html: html one", "results.csv: results one",
                                                                 "standings.csv: standings one"}));
    // The same folder, named with a trailing slash, is replaced and not nested or refused.
    ASSERT_TRUE(publish_report(temp.path() / "report/", report_files("two"), &problem)) << problem;
    EXPECT_EQ(folder_contents(report), (std::vector<std::string>{"report.html: html two", "results.csv: results two",
                                                                 "standings.csv: standings two"}));
    // Neither publish leaves a folder behind beside the report.
    EXPECT_TRUE(leftovers(temp.path()).empty());
}

TEST(PublishReport, AFailedWriteLeavesTheOldReportAndSaysWhy)
{
    TempFolder temp;
    fs::path report = temp.path() / "report";
    std::string problem;
    ASSERT_TRUE(publish_report(report, report_files("old"), &problem)) << problem;
    std::vector<std::string> before = folder_contents(report);
    // A file-size limit stands for a full disk: the write fails with a reason.
    os_ignore_file_size_signal();
    // The file-size limit becomes 4096 bytes: results.csv's three bytes fit, standings.csv's 10000
    // do not.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<ReportFile> failing = {{"results.csv", "new"}, {"standings.csv", std::string(10000, 'x')}};
    bool published = publish_report(report, failing, &problem);
    // The old limit comes back straight after the one publish and before any check, so nothing
    // else in the process writes under the 4096-byte limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(published);
    EXPECT_NE(problem.find("cannot write '"), std::string::npos) << problem;
    // The reason names the file and gives the system's text for a file over the size limit.
    EXPECT_NE(problem.find("standings.csv': File too large"), std::string::npos) << problem;
    // The old report stays as it was, and the partly written new folder is removed.
    EXPECT_EQ(folder_contents(report), before);
    EXPECT_TRUE(leftovers(temp.path()).empty());
}

TEST(PublishReport, NeverReplacesAFolderThatIsNoReport)
{
    TempFolder temp;
    // Each folder set up from here on must be refused: a folder of someone's, a file, a link to a
    // folder, then folders that look like a report in one way but not in all.
    write_file(temp.path() / "mine" / "notes.txt", "keep me");
    write_file(temp.path() / "file", "a file");
    fs::create_directories(temp.path() / "real");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
    // A report's names, but not a report's files.
    write_file(temp.path() / "named" / "results.csv" / "notes.txt", "keep me");
    // A report of an earlier version, or anyone's three files: no mark.
    for (const char* name : {"results.csv", "standings.csv", "report.html"})
        write_file(temp.path() / "unmarked" / name, "keep me");
    // A report with a file that its mark does not name.
    fs::path marked = temp.path() / "marked";
    std::string problem;
    ASSERT_TRUE(publish_report(marked, report_files("x"), &problem)) << problem;
    write_file(marked / "notes.txt", "keep me");
    // A report whose sheets folder holds a file its mark does not name, and
    // one whose sheets folder is a link.
    fs::path sheets = temp.path() / "sheets";
    ASSERT_TRUE(publish_report(sheets, {{"results.csv", "x"}, {"contestants/0001.html", "sheet"}}, &problem))
        << problem;
    write_file(sheets / "contestants" / "notes.txt", "keep me");
    // The mark is written by hand here, the mark line followed by the names it lists, one per
    // line, while the sheets folder itself is a link.
    write_file(temp.path() / "linked sheets" / REPORT_MARK_NAME,
               std::string(REPORT_MARK_LINE) + "\ncontestants/0001.html\n");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "linked sheets" / "contestants");
    // A mark that is a link, and one that names a file that is a link.
    write_file(temp.path() / "linked mark" / "results.csv", "keep me");
    fs::create_symlink(marked / REPORT_MARK_NAME, temp.path() / "linked mark" / REPORT_MARK_NAME);
    write_file(temp.path() / "linked file" / REPORT_MARK_NAME, std::string(REPORT_MARK_LINE) + "\nresults.csv\n");
    fs::create_symlink(temp.path() / "mine" / "notes.txt", temp.path() / "linked file" / "results.csv");
    // The two dot names point at the test's own folder and at its parent, and both must be
    // refused.
    for (const char* name : {"mine", "file", "link", "named", "unmarked", "marked", "sheets", "linked sheets",
                             "linked mark", "linked file", ".", ".."}) {
        // The check alone and the publish must both refuse.
        EXPECT_FALSE(report_folder_replaceable(temp.path() / name, &problem)) << name;
        EXPECT_FALSE(publish_report(temp.path() / name, report_files("x"), &problem)) << name;
    }
    // Spot checks that no refused folder lost a file.
    EXPECT_EQ(read_file(temp.path() / "mine" / "notes.txt"), "keep me");
    EXPECT_EQ(read_file(temp.path() / "named" / "results.csv" / "notes.txt"), "keep me");
    EXPECT_EQ(read_file(temp.path() / "unmarked" / "report.html"), "keep me");
    EXPECT_EQ(read_file(marked / "notes.txt"), "keep me");
    EXPECT_EQ(read_file(temp.path() / "file"), "a file");
    EXPECT_EQ(read_file(sheets / "contestants" / "notes.txt"), "keep me");
    EXPECT_EQ(read_file(sheets / "contestants" / "0001.html"), "sheet");
    EXPECT_FALSE(report_folder_replaceable(temp.path() / "named", &problem));
    // The reason names the folder, the file this program did not write, and the missing mark, all
    // on one line.
    EXPECT_EQ(problem, "--report '" + (temp.path() / "named").string() +
                           "' holds 'results.csv', which this program did not write there (and no .tamor-report, "
                           "the mark of a report it wrote): it is not replaced");
    // A whole report with its sheets and changes.csv is replaced, file by file.
    fs::path whole = temp.path() / "report";
    // A report written by this program, with sheets in a subfolder and a changes.csv, may be
    // replaced; the new report has neither, and both are gone afterwards.
    ASSERT_TRUE(publish_report(whole, {{"results.csv", "x"}, {"changes.csv", "x"}, {"contestants/00012.html", "s"}},
                               &problem))
        << problem;
    EXPECT_TRUE(report_folder_replaceable(whole, &problem)) << problem;
    ASSERT_TRUE(publish_report(whole, report_files("y"), &problem)) << problem;
    EXPECT_FALSE(fs::exists(whole / "contestants"));
    EXPECT_FALSE(fs::exists(whole / "changes.csv"));
    // An empty folder and a path that does not exist can both take a report.
    fs::create_directories(temp.path() / "empty");
    EXPECT_TRUE(report_folder_replaceable(temp.path() / "empty", &problem)) << problem;
    EXPECT_TRUE(report_folder_replaceable(temp.path() / "new", &problem)) << problem;
}

// A run killed while it writes: its folder beside the report, with the
// mark's lock gone with the process.
fs::path killed_run(const fs::path& report, const std::string& text)
{
    // begin_report makes the fresh folder and its mark; closing the mark's file lets go of its
    // lock as the death of the process would, and the folder is neither published nor abandoned.
    NewReport run;
    std::vector<std::string> notes;
    std::string problem;
    EXPECT_TRUE(begin_report(report, &run, &notes, &problem)) << problem;
    EXPECT_TRUE(add_report_file(&run, "results.csv", text, &problem)) << problem;
    os_close_file(run.mark);
    return run.fresh;
}

TEST(PublishReport, RemovesWhatKilledRunsLeftAndNothingElse)
{
    TempFolder temp;
    fs::path report = temp.path() / "report";
    // A run still writing holds its mark locked: left alone.
    NewReport running;
    std::vector<std::string> notes;
    std::string problem;
    ASSERT_TRUE(begin_report(temp.path() / "report", &running, &notes, &problem)) << problem;
    fs::path killed = killed_run(report, "partial");
    // Named as a new folder but holding no mark: it must be removed as a run killed before it
    // wrote one.
    fs::path killed_early = temp.path() / ".report.new-0123456789AB"; // before its mark
    fs::create_directories(killed_early);
    // Named as a leftover, but someone's: left alone.
    fs::path foreign = temp.path() / ".report.old-00000000000F";
    write_file(foreign / "notes.txt", "keep me");
    ASSERT_TRUE(fs::exists(killed));
    ASSERT_TRUE(fs::exists(running.fresh));

    NewReport next;
    // The next run's begin_report clears the killed runs, leaves the locked folder and the foreign
    // one, and notes the foreign one, naming the file it holds.
    ASSERT_TRUE(begin_report(report, &next, &notes, &problem)) << problem;
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killed_early));
    EXPECT_EQ(read_file(foreign / "notes.txt"), "keep me");
    // One note over both begin_report calls: the first found nothing beside the report, and the
    // running folder gives none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("holds 'notes.txt'"), std::string::npos) << notes[0];
    EXPECT_TRUE(fs::exists(running.fresh / REPORT_MARK_NAME));
    // A file in a subfolder of the new report is written and then published with its folder.
    ASSERT_TRUE(add_report_file(&next, "pages/1.html", "one", &problem)) << problem;
    ASSERT_TRUE(publish_new_report(&next, &notes, &problem)) << problem;
    EXPECT_EQ(read_file(report / "pages" / "1.html"), "one");
    // abandon_report removes the running folder, so only the foreign folder stays beside the
    // report.
    abandon_report(&running);
    std::vector<std::string> left = leftovers(temp.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>{foreign.filename().string()});
    // A report with a folder of pages is replaced whole, folder and all.
    ASSERT_TRUE(publish_report(report, report_files("two"), &problem)) << problem;
    // Replacing that report with one that has no pages removes the pages folder too.
    EXPECT_FALSE(fs::exists(report / "pages"));
}

// The answer file's bytes, with CR LF line ends; an output with the same bytes scores 10, as b's
// test 10 does in OtherLayouts.
constexpr char ANSWER[] = "1 2 3\r\n5\r\n";

// A contest on disk: tests 1, 2 and 10; contestants with a few outputs.
struct ContestOnDisk {
    TempFolder temp;
    fs::path tests = temp.path() / "tests";
    fs::path outputs = temp.path() / "outputs";
    ContestOnDisk()
    {
        // Tests are written in the order 10, 2, 1, and notes.txt, a plain file, lies beside them;
        // the grading must sort the test folders by value and pass over the file.
        for (const char* test : {"10", "2", "1"})
            write_file(tests / test / "tamor.rez", ANSWER);
        write_file(tests / "notes.txt", "not a test");
        // b answers tests 1 and 2, a 1 answers tests 10 and 2, -c only test 1, and empty none;
        // every other cell is a missing file.
        write_file(outputs / "b" / "1" / "tamoret.out", "3 2 1\r\n5\r\n");
        write_file(outputs / "b" / "2" / "tamoret.out", "3 2 1\r\n4\r\n");
        write_file(outputs / "a 1" / "10" / "tamoret.out", "3 2\r\n5\r\n");
        write_file(outputs / "a 1" / "2" / "tamoret.out", "x\r\n");
        write_file(outputs / "-c" / "1" / "tamoret.out", "1 2 3\r\n");
        fs::create_directories(outputs / "empty");
    }
};

// The results as plain rows, contestant,test,score,verdict, each ending in
// LF: what was graded, apart from how the spreadsheet writes it; and each
// contestant's whole cells as the grading handed them on.
std::string grade_to_csv(const ContestOptions& options, unsigned jobs, ContestResults* results,
                         std::map<std::size_t, std::vector<CellResult>>* whole = nullptr)
{
    std::string problem;
    std::mutex keeping;
    ContestListener listener;
    // graded may run for several contestants at once, so the map is guarded, and each contestant
    // must be handed on exactly once.
    listener.graded = [&](const ContestResults&, std::size_t contestant, const std::vector<CellResult>& cells,
                          std::string*) {
        std::lock_guard<std::mutex> lock(keeping);
        if (whole) {
            EXPECT_TRUE(whole->emplace(contestant, cells).second) << contestant << " handed on twice";
        }
        return true;
    };
    EXPECT_TRUE(grade_contest(options, jobs, false, results, &problem, listener)) << problem;
    // Rows are built only after the grading ends, from the kept marks, since graded may not read
    // cells while other threads fill them.
    std::string rows = "contestant,test,score,verdict\n";
    for (std::size_t c = 0; c < results->contestants.size(); ++c)
        for (std::size_t t = 0; t < results->tests.size(); ++t)
            rows += results->contestants[c] + "," + results->tests[t].name + "," +
                    std::to_string(results->cell(c, t).score) + "," + results->verdict_of(results->cell(c, t)) + "\n";
    return rows;
}

TEST(GradeContest, SameResultsOverAnyNumberOfThreads)
{
    ContestOnDisk contest;
    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    ContestResults one;
    std::map<std::size_t, std::vector<CellResult>> one_cells;
    std::string csv = grade_to_csv(options, 1, &one, &one_cells);
    // "-" (0x2D) comes before letters.
    EXPECT_EQ(csv, "contestant,test,score,verdict\n"
                   "-c,1,6,Lipsa cerinta b!\n"
                   "-c,2,0,Fisier inexistent\n"
                   "-c,10,0,Fisier inexistent\n"
                   "a 1,1,0,Fisier inexistent\n"
                   "a 1,2,0,Date insuficiente\n"
                   "a 1,10,0,Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a!\n"
                   "b,1,10,Cerinta b corecta!\n"
                   "b,2,6,Cerinta b gresita!\n"
                   "b,10,0,Fisier inexistent\n"
                   "empty,1,0,Fisier inexistent\n"
                   "empty,2,0,Fisier inexistent\n"
                   "empty,10,0,Fisier inexistent\n");
    EXPECT_FALSE(has_judge_errors(one));
    ASSERT_EQ(one_cells.size(), one.contestants.size());
    // Up to 64 threads, more than the twelve cells. Each count must give the same rows, the same
    // standings page and the same sheet for every contestant, since sort_verdicts makes the
    // verdict numbers independent of which thread kept a cell first.
    for (unsigned jobs : {2u, 3u, 7u, 64u}) {
        ContestResults many;
        std::map<std::size_t, std::vector<CellResult>> many_cells;
        EXPECT_EQ(grade_to_csv(options, jobs, &many, &many_cells), csv) << jobs << " threads";
        EXPECT_EQ(report_html(many, standings_of(many), Before{}, SETTING),
                  report_html(one, standings_of(one), Before{}, SETTING))
            << jobs << " threads";
        ASSERT_EQ(many_cells.size(), one.contestants.size()) << jobs << " threads";
        for (std::size_t c = 0; c < one.contestants.size(); ++c)
            EXPECT_EQ(contestant_sheet(many, c, many_cells[c], Before{}, SETTING),
                      contestant_sheet(one, c, one_cells[c], Before{}, SETTING))
                << jobs << " threads, contestant " << c;
    }
}

TEST(GradeContest, OtherLayouts)
{
    ContestOnDisk contest;
    // With tamoret.{test}.out, outputs sit at the top of b's folder and b/1/tamoret.out is not
    // looked at, so test 1 is a missing file, while the top-level output for test 10 equals the
    // answer and scores 10.
    write_file(contest.outputs / "b" / "tamoret.10.out", "1 2 3\r\n5\r\n");
    write_file(contest.outputs / "b" / "tamoret.2.out", "1 2 3\r\n4\r\n");
    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    options.output_name = "tamoret.{test}.out";
    ContestResults results;
    std::string csv = grade_to_csv(options, 2, &results);
    EXPECT_NE(csv.find("b,1,0,Fisier inexistent\nb,2,6,Cerinta b gresita!\nb,10,10,Cerinta b corecta!\n"),
              std::string::npos)
        << csv;
}

TEST(GradeContest, LinksAreNotFollowedOutOfTheirFolder)
{
    ContestOnDisk contest;
    TempFolder outside;
    write_file(outside.path() / "10" / "tamoret.out", ANSWER);
    write_file(outside.path() / "tamor.rez", ANSWER);
    write_file(outside.path() / "t" / "tamor.rez", ANSWER);
    // Out of OUTPUTS: a file, a test's folder, a whole contestant.
    fs::create_directories(contest.outputs / "file" / "1");
    fs::create_symlink(outside.path() / "10" / "tamoret.out", contest.outputs / "file" / "1" / "tamoret.out");
    fs::create_directory_symlink(outside.path() / "10", contest.outputs / "file" / "10");
    fs::create_directory_symlink(outside.path(), contest.outputs / "whole");
    // Into another contestant's folder: b's output is b's alone.
    fs::create_directory_symlink(contest.outputs / "b", contest.outputs / "b again");
    fs::create_directories(contest.outputs / "c" / "1");
    // A relative link that stays inside OUTPUTS but reaches b's output is refused as well.
    fs::create_symlink("../../b/1/tamoret.out", contest.outputs / "c" / "1" / "tamoret.out");
    // A loop where an output should be.
    fs::create_directories(contest.outputs / "d" / "1");
    fs::create_symlink("tamoret.out", contest.outputs / "d" / "1" / "tamoret.out");
    // Out of TESTS: an answer file and a test folder; a loop for an answer file.
    fs::create_directories(contest.tests / "3");
    fs::create_symlink(outside.path() / "tamor.rez", contest.tests / "3" / "tamor.rez");
    fs::create_directory_symlink(outside.path() / "t", contest.tests / "4");
    fs::create_directories(contest.tests / "5");
    fs::create_symlink("tamor.rez", contest.tests / "5" / "tamor.rez");

    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    ContestResults results;
    std::map<std::size_t, std::vector<CellResult>> whole;
    std::string csv = grade_to_csv(options, 3, &results, &whole);
    EXPECT_TRUE(has_judge_errors(results));
    // Tests sort as 1, 2, 3, 4, 5, 10, so index 2 is 3, index 3 is 4 and index 4 is 5; the link to
    // an outside answer file, the linked test folder and the loop each make their test unusable.
    ASSERT_EQ(results.tests.size(), 6u);
    EXPECT_EQ(results.tests[2].name, "3");
    EXPECT_FALSE(results.tests[2].usable);
    EXPECT_NE(results.tests[2].problem.find("leads out of TESTS"), std::string::npos) << results.tests[2].problem;
    EXPECT_EQ(results.tests[3].name, "4");
    EXPECT_FALSE(results.tests[3].usable);
    EXPECT_NE(results.tests[4].problem.find("tamor.rez' is a symbolic link loop"), std::string::npos)
        << results.tests[4].problem;
    EXPECT_NE(csv.find("b,1,10,Cerinta b corecta!\n"), std::string::npos) << csv;
    // A linked contestant folder gives judge errors on every test, even though b, its target, is
    // graded normally.
    EXPECT_NE(csv.find("b again,1,0,judge error\nb again,2,0,judge error\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("c,1,0,judge error\nc,2,0,Fisier inexistent\n"), std::string::npos) << csv;
    // An unusable answer file makes its test a judge error for every contestant: file has errors
    // on 3, 4 and 5 beside its own links on 1 and 10, and only test 2, with no output, is a
    // missing file.
    EXPECT_NE(csv.find("file,1,0,judge error\nfile,2,0,Fisier inexistent\nfile,3,0,judge error\n"
                       "file,4,0,judge error\nfile,5,0,judge error\nfile,10,0,judge error\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("whole,1,0,judge error\nwhole,2,0,judge error\n"), std::string::npos) << csv;
    // Test indexes here are positions among the sorted tests: 0 is test 1 and 5 is test 10.
    auto why = [&](const char* contestant, std::size_t test) {
        std::size_t c = std::find(results.contestants.begin(), results.contestants.end(), contestant) -
                        results.contestants.begin();
        return c < results.contestants.size() ? whole[c][test].explanation : std::string("no such contestant");
    };
    const std::string not_followed = ": it is not followed, as a contestant's outputs are graded only from inside "
                                     "their own folder";
    // The explanation quotes the link's target as stored: relative and not resolved.
    EXPECT_EQ(why("c", 0), "'1/tamoret.out' in the contestant's folder is a symbolic link (to "
                           "'../../b/1/tamoret.out')" + not_followed + "\n");
    EXPECT_EQ(why("d", 0), "'1/tamoret.out' in the contestant's folder is a symbolic link loop (to "
                           "'tamoret.out')" + not_followed + "\n");
    EXPECT_NE(why("file", 0).find("'1/tamoret.out' in the contestant's folder is a symbolic link"),
              std::string::npos) << why("file", 0);
    EXPECT_NE(why("file", 5).find("'10' in the contestant's folder is a symbolic link"), std::string::npos)
        << why("file", 5);
    EXPECT_NE(why("b again", 0).find("the contestant's folder 'b again' is a symbolic link"), std::string::npos)
        << why("b again", 0);
}

TEST(GradeContest, LeavesOutHiddenFoldersAndTheReport)
{
    ContestOnDisk contest;
    // Folders whose names begin with a dot are passed over in TESTS and in OUTPUTS, including one
    // named like a run's new folder.
    write_file(contest.tests / ".git" / "tamor.rez", "not a test");
    write_file(contest.outputs / ".git" / "1" / "tamoret.out", ANSWER);
    write_file(contest.outputs / ".report.new-0123456789AB" / "1" / "tamoret.out", ANSWER);
    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    // The report inside OUTPUTS, named as the folder or through another path.
    options.report = contest.outputs / "report";
    std::string problem;
    // The report is published inside OUTPUTS, and it must not be graded as a contestant.
    ASSERT_TRUE(publish_report(options.report, {{"results.csv", "x"}}, &problem)) << problem;
    // The second path reaches the same folder through b/.. with a trailing slash, so the report
    // must be recognised under either spelling.
    for (const fs::path& report : {contest.outputs / "report", contest.outputs / "b" / ".." / "report" / ""}) {
        options.report = report;
        ContestResults results;
        ASSERT_TRUE(grade_contest(options, 2, false, &results, &problem)) << problem;
        EXPECT_EQ(results.contestants, (std::vector<std::string>{"-c", "a 1", "b", "empty"})) << report;
        ASSERT_EQ(results.tests.size(), 3u);
        EXPECT_FALSE(has_judge_errors(results));
    }
}

// The explanations in the language asked for, and a usable answer file's
// warnings in its test's result, none for a plain one.
TEST(GradeContest, RomanianExplanationsAndTheSettersWarnings)
{
    ContestOnDisk contest;
    // Test 2's answer file gets a third line, 6, after the answer; the file stays usable with one
    // warning, while test 1's plain file gets none.
    write_file(contest.tests / "2" / "tamor.rez", "1 2 3\r\n5\r\n6\r\n");
    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    options.language = Language::ro;
    ContestResults results;
    std::map<std::size_t, std::vector<CellResult>> whole;
    grade_to_csv(options, 2, &results, &whole);
    ASSERT_EQ(results.tests.size(), 3u);
    EXPECT_EQ(results.tests[0].warnings, "");
    // The warning's octetul 10 counts the bytes before the 6: seven for 1 2 3 with its CR LF and
    // three for 5 with its CR LF.
    EXPECT_EQ(results.tests[1].warnings,
              "Atentie: dupa raspunsul la cerinta b, fisierul de raspuns continua cu \"6\" la linia 3, coloana 1, "
              "octetul 10 (\"1 2 3\\r\\n5\\r\\n\" | \"6\\r\\n\"), pe care evaluatorul nu il citeste niciodata.\n");
    EXPECT_TRUE(results.tests[1].usable);
    std::size_t b = std::find(results.contestants.begin(), results.contestants.end(), "b") - results.contestants.begin();
    const CellResult& cell = whole[b][1];
    // b's test 2 output has part (a) right and part (b) wrong, so the score is 6 + 0 = 6.
    EXPECT_EQ(cell.score, 6);
    EXPECT_NE(cell.explanation.find("Punctaj: 6 pentru cerinta a + 0 pentru cerinta b = 6.\n"), std::string::npos)
        << cell.explanation;
    // The sheet shows the explanation as it came, marked as Romanian; the
    // standings page lists the answer file with its warnings.
    PageSetting setting;
    setting.language = options.language;
    std::string sheet = contestant_sheet(results, b, whole[b], Before{}, setting);
    EXPECT_NE(sheet.find("<pre class=\"why\" lang=\"ro\">"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("Punctaj: 6 pentru cerinta a + 0 pentru cerinta b = 6."), std::string::npos) << sheet;
    std::string page = report_html(results, standings_of(results), Before{}, setting);
    std::size_t warnings = page.find("<section id=\"warnings\"><h2>Answer files with warnings</h2>");
    ASSERT_NE(warnings, std::string::npos);
    EXPECT_NE(page.find("Atentie: dupa raspunsul la cerinta b", warnings), std::string::npos);
    // Test 1 has no warnings, so it gets no heading in that section.
    EXPECT_EQ(page.find("<h3>Test <span class=\"name\">1</span>", warnings), std::string::npos);
}

// A sheet that cannot be written stops the grading with why.
TEST(GradeContest, AListenerStopsIt)
{
    ContestOnDisk contest;
    ContestOptions options;
    options.tests = contest.tests;
    options.outputs = contest.outputs;
    ContestResults results;
    std::string problem;
    std::size_t handed = 0;
    ContestListener listener;
    // The listener refuses the first contestant it is given.
    listener.graded = [&](const ContestResults&, std::size_t, const std::vector<CellResult>&, std::string* why) {
        ++handed;
        *why = "cannot write 'sheet'";
        return false;
    };
    // With one job the grading stops there: graded runs once, and its reason becomes problem as
    // written.
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem, listener));
    EXPECT_EQ(problem, "cannot write 'sheet'");
    EXPECT_EQ(handed, 1u);
}

// The command run twice as a jury regrades: after an output is fixed and a
// contestant added, the new report says what changed, on its page, on
// the sheets and in changes.csv, and it has one sheet per contestant.
TEST(RunContest, ARegradeSaysWhatChanged)
{
    ContestOnDisk contest;
    // A contestant whose name holds a comma and quotes, with a perfect test 2: 10 in all.
    write_file(contest.outputs / "x, \"y\"" / "2" / "tamoret.out", "1 2 3\r\n5\r\n");
    fs::path report = contest.temp.path() / "report";
    std::vector<std::string> words = {"contest", contest.tests.string(), contest.outputs.string(), "--report",
                                      report.string(), "--jobs", "2"};
    // run_contest gets only the words after contest, the command's own name.
    auto run = [&] {
        std::vector<char*> args;
        for (std::string& word : words)
            args.push_back(word.data());
        return run_contest(static_cast<int>(args.size()) - 1, args.data() + 1);
    };
    // The first run has no previous report, so there is no changes.csv.
    ASSERT_EQ(run(), CONTEST_ALL_USABLE);
    EXPECT_FALSE(fs::exists(report / "changes.csv"));
    // b's part (b) of test 2 fixed, a's test 1 added, "x, y" withdrawn, d new.
    write_file(contest.outputs / "b" / "2" / "tamoret.out", "3 2 1\r\n5\r\n");
    write_file(contest.outputs / "a 1" / "1" / "tamoret.out", "1 2 3\r\n5\r\n");
    fs::remove_all(contest.outputs / "x, \"y\"");
    write_file(contest.outputs / "d" / "1" / "tamoret.out", "1 2 3\r\n4\r\n");
    ASSERT_EQ(run(), CONTEST_ALL_USABLE);

    // First run totals: b 16, x 10, -c 6, a 1 and empty 0, ranked 1, 2, 3, 4, 4. Second run: b 20,
    // a 1 10, -c and d 6, empty 0, ranked 1, 2, 3, 3, 5. -c is unchanged and has no row; empty's
    // total stays but its rank moves; d has no previous values and the withdrawn contestant no new
    // ones. Each total row leaves test and verdicts empty and comes before its changed cells.
    EXPECT_EQ(read_file(report / "changes.csv"),
              "contestant,test,previous score,score,previous verdict,verdict,previous rank,rank\r\n"
              "\"a 1\",,0,10,,,4,2\r\n"
              "\"a 1\",\"1\",0,10,\"Fisier inexistent\",\"Cerinta b corecta!\",,\r\n"
              "\"b\",,16,20,,,1,1\r\n"
              "\"b\",\"2\",6,10,\"Cerinta b gresita!\",\"Cerinta b corecta!\",,\r\n"
              "\"d\",,,6,,,,3\r\n"
              "\"empty\",,0,0,,,4,5\r\n"
              "\"x, \"\"y\"\"\",,10,,,,2,\r\n");
    std::vector<std::string> sheets;
    for (const fs::directory_entry& entry : fs::directory_iterator(report / "contestants"))
        sheets.push_back(entry.path().filename().string());
    std::sort(sheets.begin(), sheets.end());
    // One sheet per contestant of this run, in the order -c, a 1, b, d, empty, so b's sheet is the
    // third.
    EXPECT_EQ(sheets, (std::vector<std::string>{"0001.html", "0002.html", "0003.html", "0004.html", "0005.html"}));
    std::string b_sheet = read_file(report / "contestants" / "0003.html");
    EXPECT_NE(b_sheet.find("<h1 class=\"name\">b</h1>"), std::string::npos);
    // b's sheet shows test 2's previous score and verdict beside the new grader line.
    EXPECT_NE(b_sheet.find("Before: 6 of 10: Cerinta b gresita!"), std::string::npos) << b_sheet;
    EXPECT_NE(b_sheet.find("Cerinta b corecta! punctaj final=10"), std::string::npos) << b_sheet;
    std::string page = read_file(report / "report.html");
    // Two cells changed (a 1 test 1, b test 2), two totals (a 1, b) and two ranks (a 1, empty); b
    // stays first.
    EXPECT_NE(page.find("2 cells changed score or verdict; 2 totals and 2 ranks moved; 1 new contestant; "
                        "1 contestant no longer graded."),
              std::string::npos);
}

TEST(GradeContest, WrongFolders)
{
    TempFolder temp;
    fs::create_directories(temp.path() / "empty");
    write_file(temp.path() / "file", "x");
    ContestOptions options;
    std::string problem;
    ContestResults results;
    options.tests = temp.path() / "missing";
    options.outputs = temp.path() / "empty";
    // A missing TESTS folder gives a reason that names TESTS.
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem));
    EXPECT_NE(problem.find("TESTS"), std::string::npos) << problem;
    options.tests = temp.path() / "empty";
    // An OUTPUTS that is a file gives a reason that names OUTPUTS.
    options.outputs = temp.path() / "file";
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem));
    EXPECT_NE(problem.find("OUTPUTS"), std::string::npos) << problem;
    fs::create_symlink("loop", temp.path() / "loop");
    options.outputs = temp.path() / "loop";
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem));
    // A link to itself is a loop, reported with the path as given.
    EXPECT_EQ(problem, "OUTPUTS '" + options.outputs.string() + "' is a symbolic link loop");
    options.outputs = temp.path() / "empty";
    // An empty TESTS has no test folder; once it has one test, OUTPUTS must still hold a
    // contestant's folder.
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem));
    EXPECT_NE(problem.find("no test folder"), std::string::npos) << problem;
    write_file(temp.path() / "tests" / "1" / "tamor.rez", ANSWER);
    options.tests = temp.path() / "tests";
    EXPECT_FALSE(grade_contest(options, 1, false, &results, &problem));
    EXPECT_NE(problem.find("holds no contestant's folder"), std::string::npos) << problem;
}

} // namespace
