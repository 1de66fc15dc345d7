#include "contest/contest.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "contest/csv.h"
#include "contest/folder.h"
#include "contest/report.h"
#include "grader/grading.h"
#include "contest/report_writer.h"
#include "host/contest_os.h"
#include "host/os.h"
#include "judge/grade.h"
#include "textio/codes.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NAME_OF_ANSWER = "tamor.rez";
constexpr std::string_view CELL_JUDGE_ERROR = "judge error";
// The most threads asked for that is still taken as meant.
constexpr unsigned MOST_JOBS = 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits that starts at from.
std::size_t digits_end(std::string_view text, std::size_t from)
{
    while (from < text.size() && is_digit(text[from]))
        ++from;
    return from;
}

// An option's value, from --name=value or from the next argument.
bool option_value(std::string_view arg, std::string_view name, int count, char** args, int* at,
                  std::string* value, bool* matched, std::string* problem)
{
    *matched = false;
    if (arg == name) {
        *matched = true;
        if (*at + 1 >= count) {
            *problem = std::string(name) + " needs a value";
            return false;
        }
        *value = args[++*at];
        return true;
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        *matched = true;
        *value = std::string(arg.substr(name.size() + 1));
    }
    return true;
}

bool parse_jobs(const std::string& text, unsigned* jobs, std::string* problem)
{
    unsigned value = 0;
    bool valid = !text.empty() && text.size() <= 4;
    for (char c : text) {
        valid = valid && is_digit(c);
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || value == 0 || value > MOST_JOBS) {
        *problem = "--jobs '" + text + "' is not a whole number from 1 to " + std::to_string(MOST_JOBS);
        return false;
    }
    *jobs = value;
    return true;
}

// The message of a judge error, without the adapter's name and the words
// "judge error", which the report shows its own way.
std::string problem_text(const std::string& problem)
{
    std::string prefix = std::string(JUDGE_NAME) + ": judge error: ";
    if (problem.compare(0, prefix.size(), prefix) == 0)
        return problem.substr(prefix.size());
    return problem;
}

CellResult judge_error_cell(std::string why)
{
    CellResult cell;
    cell.judge_error = true;
    cell.verdict = CELL_JUDGE_ERROR;
    cell.explanation = std::move(why);
    if (!cell.explanation.empty() && cell.explanation.back() != '\n')
        cell.explanation += '\n';
    return cell;
}

// Whether a path, with the links in it followed, still lies under root
// (itself with its links followed). A path that does not resolve (missing,
// a dangling link) leads nowhere, and so not out.
bool stays_under(const fs::path& real_root, const fs::path& path)
{
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error)
        return true;
    auto [in_root, in_path] = std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end());
    (void)in_path;
    return in_root == real_root.end();
}

// The folders directly in root, each as its name, whether it is a link,
// whether it stays under root and whether it is a loop of links; anything
// else in root is left aside, and so are hidden folders (.git, the new
// folders of a report being written), the report folder itself and any
// other report of this program's. Links are listed, so that the report can
// say why they were not followed.
struct Folder {
    std::string name;
    bool inside = true;
    bool link = false;
    bool loop = false;
};

// Whether a path is a loop of symbolic links.
bool is_link_loop(const fs::path& path)
{
    std::error_code error;
    (void)fs::canonical(path, error);
    return error == std::errc::too_many_symbolic_link_levels;
}

// Where the report goes, to be known when it lies among the folders listed.
struct ReportPlace {
    fs::path path; // with the links of its existing part followed
    fs::path given;
};

ReportPlace report_place(const fs::path& report)
{
    std::error_code error;
    fs::path normal = report.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    return ReportPlace{fs::weakly_canonical(normal, error), normal};
}

bool is_report_folder(const ReportPlace& report, const fs::path& real_root, const fs::directory_entry& entry)
{
    if (real_root / entry.path().filename() == report.path)
        return true;
    std::error_code error;
    return fs::equivalent(entry.path(), report.given, error) && !error;
}

bool list_folders(const fs::path& root, const fs::path& real_root, const ReportPlace& report,
                  std::vector<Folder>* folders, std::string* problem)
{
    std::error_code error;
    fs::directory_iterator it(root, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code kind_error;
        Folder folder{name, true, entry.is_symlink(kind_error), false};
        if (folder.link)
            folder.inside = stays_under(real_root, entry.path());
        if (!entry.is_directory(kind_error)) {
            folder.loop = folder.link && is_link_loop(entry.path());
            if (!folder.loop)
                continue;
        }
        if (is_report_folder(report, real_root, entry) || is_own_report_folder(entry.path()))
            continue;
        folders->push_back(folder);
    }
    if (error) {
        *problem = "cannot list '" + root.string() + "': " + error.message();
        return false;
    }
    std::sort(folders->begin(), folders->end(),
              [](const Folder& a, const Folder& b) { return name_before(a.name, b.name); });
    return true;
}

// A folder the command needs, with its links followed; false and why when
// it is not a folder.
bool real_folder(const fs::path& path, std::string_view role, fs::path* real, std::string* problem)
{
    std::error_code error;
    if (!fs::is_directory(path, error)) {
        *problem = std::string(role) + " '" + path.string() + "' is " +
                   (is_link_loop(path) ? "a symbolic link loop" : "not a folder");
        return false;
    }
    *real = fs::canonical(path, error);
    if (error) {
        *problem = "cannot resolve " + std::string(role) + " '" + path.string() + "': " + error.message();
        return false;
    }
    return true;
}

// Everything a grading thread needs, read-only while they run.
struct Contest {
    const ContestOptions* options;
    fs::path real_tests;
    fs::path real_outputs;
    std::vector<Folder> tests;
    std::vector<Folder> contestants;
    std::vector<std::string> answer_paths;
    std::vector<fs::path> output_names; // per test
    OsFile outputs_folder = -1;         // OUTPUTS, opened once for every output beneath it
};

TestResult check_test(const Contest& contest, std::size_t index)
{
    const Folder& folder = contest.tests[index];
    TestResult test;
    test.name = folder.name;
    if (folder.loop) {
        test.problem = "the test folder '" + folder.name + "' is a symbolic link loop\n";
        return test;
    }
    if (!folder.inside) {
        test.problem = "the test folder '" + folder.name +
                       "' is a symbolic link that leads out of TESTS: it is not followed\n";
        return test;
    }
    fs::path answer = contest.options->tests / folder.name / NAME_OF_ANSWER;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(answer, error)) && !stays_under(contest.real_tests, answer)) {
        test.problem = "the answer file '" + answer.string() +
                       "' is a symbolic link that leads out of TESTS: it is not followed\n";
        return test;
    }
    if (is_link_loop(answer)) {
        test.problem = "the answer file '" + answer.string() + "' is a symbolic link loop\n";
        return test;
    }
    Outcome checked = check_answer_file(contest.answer_paths[index].c_str(), contest.options->language);
    test.usable = checked.is_verdict && checked.score == POINTS_PART_A + POINTS_PART_B;
    if (test.usable)
        test.warnings = std::move(checked.warnings);
    else
        test.problem = checked.is_verdict ? "graded against itself, it does not earn the full score\n"
                                          : problem_text(checked.problem);
    return test;
}

// Why a link is not followed, with where it leads.
std::string link_words(const fs::path& link)
{
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    std::string words = is_link_loop(link) ? "a symbolic link loop" : "a symbolic link";
    if (!error)
        words += " (to '" + target.string() + "')";
    return words + ": it is not followed, as a contestant's outputs are graded only from inside their own folder";
}

CellResult grade_cell(const Contest& contest, const std::vector<TestResult>& tests, std::size_t contestant,
                      std::size_t test, bool* found)
{
    const Folder& who = contest.contestants[contestant];
    *found = false;
    if (!tests[test].usable)
        return judge_error_cell("the answer file of test '" + tests[test].name + "' is unusable (see above)");
    fs::path folder = contest.options->outputs / who.name;
    if (who.link)
        return judge_error_cell("the contestant's folder '" + who.name + "' is " + link_words(folder));
    // Opened beneath the contestant's folder, following no link: what is
    // checked is what is read, and another contestant's output, or a file
    // outside, is never graded as theirs.
    std::string relative = who.name + "/" + contest.output_names[test].generic_string();
    fs::path output = folder / contest.output_names[test];
    HostHandle handle = -1;
    HostFileKind kind = HostFileKind::other;
    std::size_t link_end = 0;
    int error = os_open_beneath(contest.outputs_folder, contest.options->outputs.string().c_str(), relative.c_str(),
                                &handle, &kind, &link_end);
    // Something by the output's name, even a link not followed, is an
    // output found: a contest whose outputs are all links is no OUTPUTS
    // given one folder too high.
    *found = error != ENOENT;
    if (error == ELOOP && link_end > who.name.size() + 1) {
        std::string part = relative.substr(who.name.size() + 1, link_end - who.name.size() - 1);
        return judge_error_cell("'" + part + "' in the contestant's folder is " + link_words(folder / part));
    }
    if (error == ELOOP && link_end > 0)
        return judge_error_cell("the contestant's folder '" + who.name + "' is " + link_words(folder));
    if (error != 0 && error != ENOENT)
        return judge_error_cell("cannot open the contestant's output '" + output.string() +
                                "': " + std::generic_category().message(error));
    Outcome outcome = grade_opened_output(contest.answer_paths[test].c_str(), handle,
                                          error == 0 ? HostResult{0} : HostResult{CODE_NO_SUCH_FILE},
                                          output.string().c_str(), contest.options->language);
    if (error == 0)
        os_close(handle);
    if (!outcome.is_verdict)
        return judge_error_cell(problem_text(outcome.problem));
    CellResult cell;
    cell.score = outcome.score;
    cell.verdict = verdict_of_line(outcome.verdict_line);
    cell.lines = std::move(outcome.lines);
    cell.explanation = std::move(outcome.explanation);
    return cell;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line that redraws itself on the terminal: a bar, outputs graded of
// how many, and the time left at the pace so far.
void draw_progress(std::size_t done, std::size_t total, double elapsed)
{
    int columns = os_terminal_columns();
    if (columns <= 0)
        columns = 80;
    char counts[96];
    if (done == 0 || done >= total)
        std::snprintf(counts, sizeof counts, " %zu/%zu outputs", done, total);
    else {
        long left = static_cast<long>(elapsed / static_cast<double>(done) * static_cast<double>(total - done) + 0.5);
        std::snprintf(counts, sizeof counts, " %zu/%zu outputs, %ld:%02ld left", done, total, left / 60, left % 60);
    }
    int width = std::min(40, columns - 3 - static_cast<int>(std::strlen(counts)));
    std::string line = "\r";
    if (width >= 5) {
        int filled = total == 0 ? width : static_cast<int>(static_cast<double>(width) * static_cast<double>(done) /
                                                            static_cast<double>(total));
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(width - filled), '.');
        line += ']';
    }
    line += counts;
    // Cut to the terminal's width less one column: a line that fills the
    // last column wraps on some terminals, and \r then redraws only its
    // second half, leaving the first as a stale line each time.
    if (line.size() > static_cast<std::size_t>(columns))
        line.resize(static_cast<std::size_t>(std::max(columns, 2)));
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Work shared by threads: each takes the next index until none is left,
// or until one item returns false, after which the others take nothing more.
template <typename Work>
struct SharedWork {
    std::size_t count;
    Work* work;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};

    // Does the next item; false when none was left.
    bool do_one()
    {
        std::size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        if (!(*work)(i)) {
            // What is left counts as done, so that the progress ends.
            std::size_t left = count - std::min(count, next.exchange(count));
            done.fetch_add(left + 1);
            return false;
        }
        done.fetch_add(1);
        return true;
    }

    static void thread_main(void* shared)
    {
        while (static_cast<SharedWork*>(shared)->do_one()) {
        }
    }
};

// Runs work(i) for every i below count over up to jobs threads; each i
// exactly once, whatever the number, until one returns false. Threads the
// system will not make are done without: with none at all, the calling
// thread does the work itself. With show_progress the calling thread draws
// the progress, while it waits or between its own items, each i counting
// as outputs_each outputs. The number of threads the work ran on.
template <typename Work>
unsigned run_parallel(std::size_t count, unsigned jobs, bool show_progress, std::size_t outputs_each, Work work)
{
    SharedWork<Work> shared{count, &work};
    std::size_t wanted = std::min<std::size_t>(jobs, count);
    std::vector<OsThread*> threads;
    threads.reserve(wanted);
    for (std::size_t t = 0; t < wanted; ++t) {
        OsThread* thread = os_start_thread(SharedWork<Work>::thread_main, &shared);
        if (thread == nullptr)
            break;
        threads.push_back(thread);
    }
    auto start = std::chrono::steady_clock::now();
    auto drawn = start;
    if (threads.empty()) {
        while (shared.do_one())
            if (show_progress && std::chrono::steady_clock::now() - drawn > std::chrono::milliseconds(100)) {
                drawn = std::chrono::steady_clock::now();
                draw_progress(shared.done.load() * outputs_each, count * outputs_each, seconds_since(start));
            }
    } else if (show_progress) {
        while (shared.done.load() < count) {
            draw_progress(shared.done.load() * outputs_each, count * outputs_each, seconds_since(start));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (show_progress) {
        draw_progress(count * outputs_each, count * outputs_each, seconds_since(start));
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    for (OsThread* thread : threads)
        os_join_thread(thread);
    return threads.empty() ? 1 : static_cast<unsigned>(threads.size());
}

// A line on standard error; names in it are shown as the page shows them,
// so that no byte of a folder's name acts on the terminal.
void say(const std::string& message)
{
    std::string line = std::string(JUDGE_NAME) + " contest: " + display_text(message) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}


} // namespace

bool check_output_name(std::string_view pattern, std::string* problem)
{
    *problem = "--output-name '" + std::string(pattern) + "' ";
    if (pattern.find(TEST_MARK) == std::string_view::npos) {
        *problem += "has no " + std::string(TEST_MARK) + " for the test's name";
        return false;
    }
    if (pattern.front() == '/') {
        *problem += "must name a file inside the contestant's folder, not an absolute path";
        return false;
    }
    for (std::size_t start = 0; start <= pattern.size();) {
        std::size_t end = std::min(pattern.find('/', start), pattern.size());
        std::string_view part = pattern.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            *problem += "holds an empty, . or .. part: it must name a file inside the contestant's folder";
            return false;
        }
        start = end + 1;
    }
    problem->clear();
    return true;
}

std::string output_name_for(std::string_view pattern, std::string_view test)
{
    std::string name;
    std::size_t start = 0;
    for (std::size_t mark = pattern.find(TEST_MARK); mark != std::string_view::npos;
         mark = pattern.find(TEST_MARK, start)) {
        name += pattern.substr(start, mark - start);
        name += test;
        start = mark + TEST_MARK.size();
    }
    name += pattern.substr(start);
    return name;
}

bool parse_contest_args(int count, char** args, ContestOptions* options, std::string* problem)
{
    std::vector<std::string> folders;
    bool options_end = false;
    for (int at = 0; at < count; ++at) {
        std::string_view arg = args[at];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::string value;
        bool matched = false;
        if (!option_value(arg, "--report", count, args, &at, &value, &matched, problem))
            return false;
        if (matched) {
            if (value.empty()) {
                *problem = "--report needs a folder";
                return false;
            }
            options->report = value;
            continue;
        }
        if (!option_value(arg, "--jobs", count, args, &at, &value, &matched, problem))
            return false;
        if (matched) {
            if (!parse_jobs(value, &options->jobs, problem))
                return false;
            continue;
        }
        if (!option_value(arg, "--output-name", count, args, &at, &value, &matched, problem))
            return false;
        if (matched) {
            if (!check_output_name(value, problem))
                return false;
            options->output_name = value;
            continue;
        }
        if (!option_value(arg, "--lang", count, args, &at, &value, &matched, problem))
            return false;
        if (matched) {
            if (!language_named(value, &options->language)) {
                *problem = "--lang takes en or ro";
                return false;
            }
            continue;
        }
        *problem = "unknown option '" + std::string(arg) + "' (a folder whose name starts with - goes after --)";
        return false;
    }
    if (folders.size() != 2) {
        *problem = folders.size() < 2 ? "TESTS and OUTPUTS are both needed" : "more than two folders given";
        return false;
    }
    options->tests = folders[0];
    options->outputs = folders[1];
    return true;
}

bool name_before(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t a_end = digits_end(a, i);
            std::size_t b_end = digits_end(b, j);
            // Leading zeros add nothing to the value; one digit stays.
            while (i + 1 < a_end && a[i] == '0')
                ++i;
            while (j + 1 < b_end && b[j] == '0')
                ++j;
            std::string_view a_number = a.substr(i, a_end - i);
            std::string_view b_number = b.substr(j, b_end - j);
            if (a_number.size() != b_number.size())
                return a_number.size() < b_number.size();
            if (a_number != b_number)
                return a_number < b_number;
            i = a_end;
            j = b_end;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    bool a_ended = i == a.size();
    bool b_ended = j == b.size();
    if (a_ended != b_ended)
        return a_ended;
    return a < b;
}

std::string verdict_of_line(std::string_view verdict_line)
{
    std::size_t label = verdict_line.rfind(SCORE_LABEL);
    return std::string(verdict_line.substr(0, label));
}

std::vector<Standing> standings_of(const ContestResults& results)
{
    std::vector<Standing> standings;
    standings.reserve(results.contestants.size());
    for (std::size_t c = 0; c < results.contestants.size(); ++c) {
        int total = 0;
        for (std::size_t t = 0; t < results.tests.size(); ++t)
            total += results.cell(c, t).score;
        standings.push_back(Standing{0, c, total});
    }
    // Contestants come in their order already: a stable sort keeps it
    // among equal totals.
    std::stable_sort(standings.begin(), standings.end(),
                     [](const Standing& a, const Standing& b) { return a.total > b.total; });
    for (std::size_t place = 0; place < standings.size(); ++place)
        standings[place].rank = place > 0 && standings[place].total == standings[place - 1].total
                                    ? standings[place - 1].rank
                                    : static_cast<int>(place) + 1;
    return standings;
}

bool has_judge_errors(const ContestResults& results)
{
    for (const TestResult& test : results.tests)
        if (!test.usable)
            return true;
    for (const CellMark& cell : results.cells)
        if (cell.judge_error)
            return true;
    return false;
}

void keep_cell(ContestResults* results, std::size_t contestant, std::size_t test, const CellResult& cell)
{
    CellMark mark;
    mark.score = static_cast<std::int16_t>(cell.score);
    mark.judge_error = cell.judge_error;
    auto known = std::find(results->verdicts.begin(), results->verdicts.end(), cell.verdict);
    mark.verdict = static_cast<std::uint32_t>(known - results->verdicts.begin());
    if (known == results->verdicts.end())
        results->verdicts.push_back(cell.verdict);
    results->cells[contestant * results->tests.size() + test] = mark;
}

void sort_verdicts(ContestResults* results)
{
    std::vector<std::uint32_t> order(results->verdicts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return results->verdicts[a] < results->verdicts[b]; });
    std::vector<std::uint32_t> place(order.size());
    std::vector<std::string> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        place[order[i]] = static_cast<std::uint32_t>(i);
        sorted[i] = std::move(results->verdicts[order[i]]);
    }
    results->verdicts = std::move(sorted);
    for (CellMark& cell : results->cells)
        cell.verdict = place[cell.verdict];
}

bool grade_contest(const ContestOptions& options, unsigned jobs, bool show_progress, ContestResults* results,
                   std::string* problem, const ContestListener& listener, GradingFacts* facts)
{
    Contest contest;
    contest.options = &options;
    ReportPlace report = report_place(options.report);
    if (!real_folder(options.tests, "TESTS", &contest.real_tests, problem) ||
        !real_folder(options.outputs, "OUTPUTS", &contest.real_outputs, problem) ||
        !list_folders(options.tests, contest.real_tests, report, &contest.tests, problem) ||
        !list_folders(options.outputs, contest.real_outputs, report, &contest.contestants, problem))
        return false;
    if (contest.tests.empty()) {
        *problem = "TESTS '" + options.tests.string() + "' holds no test folder";
        return false;
    }
    if (contest.contestants.empty()) {
        *problem = "OUTPUTS '" + options.outputs.string() + "' holds no contestant's folder";
        return false;
    }
    int failure = os_open_folder(options.outputs.string().c_str(), &contest.outputs_folder);
    if (failure != 0) {
        *problem = "cannot open OUTPUTS '" + options.outputs.string() + "': " + std::generic_category().message(failure);
        return false;
    }
    for (const Folder& test : contest.tests) {
        contest.answer_paths.push_back((options.tests / test.name / NAME_OF_ANSWER).string());
        contest.output_names.push_back(fs::path(output_name_for(options.output_name, test.name)));
    }
    results->tests.assign(contest.tests.size(), TestResult{});
    run_parallel(contest.tests.size(), jobs, false, 1, [&](std::size_t t) {
        results->tests[t] = check_test(contest, t);
        return true;
    });
    results->contestants.clear();
    for (const Folder& contestant : contest.contestants)
        results->contestants.push_back(contestant.name);
    std::size_t test_count = results->tests.size();
    results->verdicts.clear();
    results->cells.assign(results->contestants.size() * test_count, CellMark{});
    if (listener.ready && !listener.ready(*results, problem)) {
        os_close_file(contest.outputs_folder);
        return false;
    }

    // Contestant by contestant: each one's cells are handed on whole and
    // then only their marks are kept.
    std::mutex keeping;
    std::mutex stopping;
    bool stopped = false;
    std::atomic<std::size_t> outputs_found{0};
    unsigned threads = run_parallel(results->contestants.size(), jobs, show_progress, test_count, [&](std::size_t c) {
        std::vector<CellResult> cells(test_count);
        std::size_t found = 0;
        for (std::size_t t = 0; t < test_count; ++t) {
            bool there = false;
            cells[t] = grade_cell(contest, results->tests, c, t, &there);
            found += there ? 1 : 0;
        }
        outputs_found.fetch_add(found);
        {
            std::lock_guard<std::mutex> lock(keeping);
            for (std::size_t t = 0; t < test_count; ++t)
                keep_cell(results, c, t, cells[t]);
        }
        std::string why;
        if (!listener.graded || listener.graded(*results, c, cells, &why))
            return true;
        std::lock_guard<std::mutex> lock(stopping);
        if (!stopped)
            *problem = why;
        stopped = true;
        return false;
    });
    os_close_file(contest.outputs_folder);
    if (stopped)
        return false;
    sort_verdicts(results);
    if (facts != nullptr) {
        facts->threads = threads;
        facts->outputs_found = outputs_found.load();
        facts->usable_tests = static_cast<std::size_t>(
            std::count_if(results->tests.begin(), results->tests.end(), [](const TestResult& t) { return t.usable; }));
    }
    return true;
}

namespace {

// The first line of a problem, with the next one when the first only
// announces it ("... is unusable:").
std::string first_words(const std::string& problem)
{
    std::size_t end = problem.find('\n');
    std::string words = problem.substr(0, end);
    if (!words.empty() && words.back() == ':' && end != std::string::npos) {
        std::size_t next_end = problem.find('\n', end + 1);
        words += " " + problem.substr(end + 1, next_end == std::string::npos ? next_end : next_end - end - 1);
    }
    return words;
}

std::string counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool asks_for_help(int count, char** args)
{
    for (int at = 0; at < count; ++at) {
        std::string_view arg = args[at];
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

} // namespace

int run_contest(int count, char** args)
{
    if (asks_for_help(count, args)) {
        std::string help = std::string("usage: ") + CONTEST_USAGE_LINE + "\n" + CONTEST_HELP;
        return os_write_all(HOST_STDOUT, help.data(), help.size()) ? CONTEST_ALL_USABLE : CONTEST_JUDGE_ERRORS;
    }
    ContestOptions options;
    options.language = language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    std::string problem;
    if (!parse_contest_args(count, args, &options, &problem)) {
        say(problem);
        std::fputs((std::string("usage: ") + CONTEST_USAGE_LINE + "\n").c_str(), stderr);
        return CONTEST_WRONG_CALL;
    }
    unsigned jobs = options.jobs;
    if (jobs == 0)
        jobs = static_cast<unsigned>(std::max(1, os_usable_cpus()));
    // The report's new folder is made first: a run that cannot write its
    // report finds out before it grades anything, and each contestant's
    // sheet is written into it as soon as that contestant is graded.
    ReportInProgress report;
    std::vector<std::string> notes;
    if (!begin_contest_report(options, &report, &notes, &problem)) {
        say(problem);
        return CONTEST_WRONG_CALL;
    }
    for (const std::string& note : notes)
        say(note);
    notes.clear();
    ContestResults results;
    GradingFacts facts;
    if (!grade_contest(options, jobs, os_is_terminal(HOST_STDERR), &results, &problem, contest_report_listener(&report),
                       &facts)) {
        abandon_contest_report(&report);
        say(problem);
        return CONTEST_WRONG_CALL;
    }
    if (facts.threads < std::min<std::size_t>(jobs, results.contestants.size()))
        say("graded over " + counted(facts.threads, "thread", "threads") + ", as the system would make no more of the " +
            std::to_string(jobs) + " asked for");
    if (facts.outputs_found == 0 && facts.usable_tests > 0) {
        abandon_contest_report(&report);
        say("no contestant has any output named '" + options.output_name + "' in OUTPUTS '" +
            options.outputs.string() + "' (is it one folder too high, or is --output-name wrong?): no report written");
        return CONTEST_WRONG_CALL;
    }
    if (!finish_contest_report(&report, results, &notes, &problem)) {
        abandon_contest_report(&report);
        say(problem);
        return CONTEST_WRONG_CALL;
    }
    for (const std::string& note : notes)
        say(note);
    for (const TestResult& test : results.tests)
        if (!test.usable)
            say("test '" + test.name + "' counts 0 for everyone: " + first_words(test.problem));
    std::size_t judge_errors = static_cast<std::size_t>(
        std::count_if(results.cells.begin(), results.cells.end(), [](const CellMark& c) { return c.judge_error; }));
    say(counted(results.contestants.size(), "contestant", "contestants") + ", " +
        counted(results.tests.size(), "test", "tests") + ", " + counted(facts.outputs_found, "output", "outputs") +
        " found of " + std::to_string(results.cells.size()) + ", " +
        counted(judge_errors, "judge error", "judge errors") + "; the report is in '" + options.report.string() + "'");
    return has_judge_errors(results) ? CONTEST_JUDGE_ERRORS : CONTEST_ALL_USABLE;
}
