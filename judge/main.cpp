// tamor-judge: runs the grading run for a judge system and speaks that
// system's checker protocol. The grading run is built in, so this one file
// is all a judge has to install.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "judge/contest.h"
#include "judge/outcome.h"
#include "judge/run.h"
#include "version.h"

namespace {

constexpr int FULL_SCORE = 10;
constexpr int NO_PROTOCOL_STATUS = 2;
constexpr char CMS_CHECKER_NAME[] = "checker";

constexpr int KATTIS_ACCEPTED = 42;
constexpr int KATTIS_WRONG_ANSWER = 43;
constexpr int KATTIS_JUDGE_ERROR = 1;
constexpr int CMS_DONE = 0;
constexpr int CMS_JUDGE_ERROR = 1;
constexpr int TESTLIB_OK = 0;
constexpr int TESTLIB_WRONG_ANSWER = 1;
constexpr int TESTLIB_FAIL = 3;
constexpr int TESTLIB_POINTS = 7;
constexpr int EJUDGE_OK = 0;
constexpr int EJUDGE_WRONG_ANSWER = 5;
constexpr int EJUDGE_CHECK_FAILED = 6;
constexpr int EXPLAIN_DONE = 0;
constexpr int EXPLAIN_UNUSABLE = 1;

constexpr char USAGE[] =
    "usage: tamor-judge PROTOCOL ARGS...\n"
    "  tamor-judge kattis input answer feedback_dir [flags...] < contestant_output\n"
    "  tamor-judge domjudge input answer feedback_dir [flags...] < contestant_output   (flag score: scoring)\n"
    "  tamor-judge cms input correct_output contestant_output [batch|outputonly]\n"
    "  checker input correct_output contestant_output [batch|outputonly]   (this program named checker: cms)\n"
    "  tamor-judge testlib [--testset T] [--group G] input output answer [result_file [-appes]]\n"
    "  tamor-judge ejudge input output correct\n"
    "  tamor-judge explain answer output     (why the grader came to its verdict)\n"
    "  tamor-judge contest TESTS OUTPUTS [--report DIR] [--jobs N] [--output-name PATTERN]   (a whole contest)\n"
    "The grading run may take TAMOR_JUDGE_TIME_LIMIT seconds (default 10).\n";

// The score as the fraction of the full score that CMS expects.
const char* score_fraction(int score)
{
    switch (score) {
    case 4: return "0.4";
    case 6: return "0.6";
    case 10: return "1.0";
    default: return "0.0";
    }
}

// All of the grader's lines, then why it came to them: the jury's text.
std::string jury_text(const Outcome& outcome) { return outcome.lines + outcome.explanation; }

// The verdict line first, then the jury's text: testlib's comment.
std::string verdict_message(const Outcome& outcome) { return outcome.verdict_line + "\n" + jury_text(outcome); }

// kattis and domjudge: verdicts by exit status, texts in the feedback folder.
// A scoring problem gets every score above 0 accepted with its score.txt,
// the full score included (problemtools requires the file then); a
// pass-fail one accepts 10 alone and must never see a score.txt.
int run_kattis(char** args, bool scoring)
{
    Outcome outcome = grade_files(args[1], nullptr);
    std::string folder = std::string(args[2]) + "/";
    std::string problem;
    if (outcome.is_verdict) {
        bool accepted = scoring ? outcome.score > 0 : outcome.score == FULL_SCORE;
        bool written = write_whole_file(folder + "judgemessage.txt", jury_text(outcome), &problem);
        if (written && accepted && scoring) {
            written = write_whole_file(folder + "score.txt", std::to_string(outcome.score) + "\n", &problem);
            if (!written)
                std::remove((folder + "score.txt").c_str());
        }
        if (written)
            return accepted ? KATTIS_ACCEPTED : KATTIS_WRONG_ANSWER;
        outcome = judge_error(problem);
    }
    if (!write_whole_file(folder + "judgeerror.txt", outcome.problem, &problem))
        outcome.problem += std::string(JUDGE_NAME) + ": " + problem + "\n";
    write_to_stderr(outcome.problem);
    return KATTIS_JUDGE_ERROR;
}

// DOMjudge passes the problem's validator flags after the feedback folder;
// the flag score marks a scoring problem.
int run_domjudge(char** args, int count)
{
    bool scoring = false;
    for (int i = 3; i < count; ++i)
        scoring = scoring || std::strcmp(args[i], "score") == 0;
    return run_kattis(args, scoring);
}

// The grader's lines as CMS takes them after the first line of standard
// error: each marked as a message for the admins, the only kind it reads.
std::string cms_admin_lines(std::string_view lines)
{
    std::string text;
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find('\n', start);
        std::string_view line = lines.substr(start, end - start);
        if (!line.empty())
            text += "ADMIN_MESSAGE: " + std::string(line) + "\n";
        start = end + 1;
    }
    return text;
}

// cms: the score on standard output; on standard error the verdict line,
// which CMS shows the contestant, then the grader's lines for the admins.
int run_cms(char** args, int count)
{
    if (count == 4 && std::strcmp(args[3], "batch") != 0 && std::strcmp(args[3], "outputonly") != 0) {
        write_to_stderr(judge_error("unknown fourth argument '" + std::string(args[3]) +
                                    "': CMS passes batch or outputonly")
                                .problem +
                            USAGE);
        return CMS_JUDGE_ERROR;
    }
    Outcome outcome = grade_files(args[1], args[2]);
    if (outcome.is_verdict) {
        if (!standard_output_given())
            outcome = judge_error("standard output is closed: the score cannot be given");
        else if (write_to_stdout(std::string(score_fraction(outcome.score)) + "\n")) {
            write_to_stderr(outcome.verdict_line + "\n" + cms_admin_lines(jury_text(outcome)));
            return CMS_DONE;
        } else
            outcome = judge_error("cannot write the score to standard output");
    }
    write_to_stderr(outcome.problem);
    return CMS_JUDGE_ERROR;
}

// XML text as testlib writes it: markup characters escaped, control bytes
// (line ends included) shown as dots.
std::string xml_text(std::string_view text)
{
    std::string xml;
    for (char c : text) {
        switch (c) {
        case '&': xml += "&amp;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        case '"': xml += "&quot;"; break;
        default: xml += static_cast<unsigned char>(c) < 0x20 ? '.' : c; break;
        }
    }
    return xml;
}

// testlib, and the judges that read its protocol (DMOJ, ejudge's testlib
// mode, PCMS2): the verdict by exit status; on standard error the outcome
// word, or the points alone on the first line, where DMOJ and ejudge look
// for them, then the message. The points are absolute, of a test worth
// FULL_SCORE. A result file gets what testlib puts there: the message
// alone (the points first for a partial score), or the XML result with
// -appes.
int run_testlib(char** args, int count)
{
    // testlib drops these options, with their values, wherever they stand.
    std::vector<const char*> kept;
    for (int i = 0; i < count; ++i) {
        if ((std::strcmp(args[i], "--testset") == 0 || std::strcmp(args[i], "--group") == 0) && i + 1 < count)
            ++i;
        else
            kept.push_back(args[i]);
    }
    bool appes = kept.size() == 5 && (std::strcmp(kept[4], "-appes") == 0 || std::strcmp(kept[4], "-APPES") == 0);
    if (kept.size() < 3 || kept.size() > 5 || (kept.size() == 5 && !appes)) {
        write_to_stderr(std::string("FAIL ") + USAGE);
        return TESTLIB_FAIL;
    }

    Outcome outcome = grade_files(kept[2], kept[1]);
    std::string message;      // the comment, as the result file holds it
    std::string first_line;   // what standard error starts with
    const char* xml_outcome;
    int status;
    if (!outcome.is_verdict) {
        message = outcome.problem;
        first_line = "FAIL ";
        xml_outcome = "fail";
        status = TESTLIB_FAIL;
    } else if (outcome.score == FULL_SCORE) {
        message = verdict_message(outcome);
        first_line = "ok ";
        xml_outcome = "accepted";
        status = TESTLIB_OK;
    } else if (outcome.score == 0) {
        message = verdict_message(outcome);
        first_line = "wrong answer ";
        xml_outcome = "wrong-answer";
        status = TESTLIB_WRONG_ANSWER;
    } else {
        message = std::to_string(outcome.score) + " " + verdict_message(outcome);
        first_line = "points " + std::to_string(outcome.score) + "\n";
        xml_outcome = "points";
        status = TESTLIB_POINTS;
    }
    std::string on_stderr = first_line + (status == TESTLIB_POINTS ? verdict_message(outcome) : message);
    if (kept.size() < 4) {
        write_to_stderr(on_stderr);
        return status;
    }
    std::string in_file = message;
    if (appes) {
        in_file = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"") +
                  xml_outcome + "\"";
        if (status == TESTLIB_POINTS)
            in_file += " points = \"" + std::to_string(outcome.score) + "\"";
        in_file += ">" + xml_text(message) + "</result>\n";
    }
    std::string problem;
    if (write_whole_file(kept[3], in_file, &problem)) {
        write_to_stderr(on_stderr);
        return status;
    }
    write_to_stderr("FAIL " + judge_error(problem).problem + on_stderr);
    return TESTLIB_FAIL;
}

// The test's maximum score in ejudge's scoring mode, which ejudge puts in
// EJUDGE_MAX_SCORE itself; a test worth FULL_SCORE when it is not set.
bool ejudge_max_score(int* max_score, std::string* problem)
{
    const char* setting = std::getenv("EJUDGE_MAX_SCORE");
    *max_score = FULL_SCORE;
    if (setting == nullptr)
        return true;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || errno != 0 || value < 0 || value > 1000000) {
        *problem = "EJUDGE_MAX_SCORE='" + std::string(setting) + "' is not a whole number from 0 to 1000000";
        return false;
    }
    *max_score = static_cast<int>(value);
    return true;
}

// ejudge: the verdict by exit status and the message on standard error. A
// scoring checker prints the score on standard output, scaled to the
// test's maximum, and exits 0 only for the full score: ejudge gives a run
// whose tests all exit 0 its full score, whatever they printed.
int run_ejudge(char** args)
{
    const char* scoring_setting = std::getenv("EJUDGE_SCORING_CHECKER");
    bool scoring = scoring_setting != nullptr && std::strcmp(scoring_setting, "1") == 0;
    int max_score = FULL_SCORE;
    std::string problem;
    Outcome outcome;
    if (scoring && !ejudge_max_score(&max_score, &problem))
        outcome = judge_error(problem);
    else
        outcome = grade_files(args[2], args[1]);
    if (outcome.is_verdict) {
        int status = outcome.score == FULL_SCORE ? EJUDGE_OK : EJUDGE_WRONG_ANSWER;
        if (!scoring) {
            write_to_stderr(jury_text(outcome));
            return status;
        }
        long scaled = static_cast<long>(outcome.score) * max_score;
        if (scaled % FULL_SCORE != 0)
            outcome = judge_error("the score " + std::to_string(outcome.score) + " of " +
                                  std::to_string(FULL_SCORE) + " is no whole number of points out of " +
                                  "EJUDGE_MAX_SCORE=" + std::to_string(max_score) + ": set the test's score to " +
                                  "a multiple of 5");
        else if (!standard_output_given())
            outcome = judge_error("standard output is closed: the score cannot be given");
        else if (write_to_stdout(std::to_string(scaled / FULL_SCORE) + "\n")) {
            write_to_stderr(jury_text(outcome));
            return status;
        } else
            outcome = judge_error("cannot write the score to standard output");
    }
    write_to_stderr(outcome.problem);
    return EJUDGE_CHECK_FAILED;
}

// explain: for a person, the grader's lines and why it came to them; an
// answer file that cannot be used says what is wrong with it.
int run_explain(char** args)
{
    Outcome outcome = grade_files(args[0], args[1]);
    if (!outcome.is_verdict) {
        write_to_stderr(outcome.problem);
        return EXPLAIN_UNUSABLE;
    }
    return write_to_stdout(jury_text(outcome)) ? EXPLAIN_DONE : EXPLAIN_UNUSABLE;
}

struct Protocol {
    const char* name;
    int least_args; // after the protocol's name
    int most_args;  // -1: no limit
    int judge_error_status;
};

constexpr Protocol PROTOCOLS[] = {
    {"kattis", 3, -1, KATTIS_JUDGE_ERROR},  {"domjudge", 3, -1, KATTIS_JUDGE_ERROR},
    {"cms", 3, 4, CMS_JUDGE_ERROR},         {"testlib", 3, -1, TESTLIB_FAIL},
    {"ejudge", 3, 3, EJUDGE_CHECK_FAILED},  {"explain", 2, 2, EXPLAIN_UNUSABLE},
};

std::string_view program_name(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The protocol of that name; nullptr when there is none.
const Protocol* find_protocol(const char* name)
{
    for (const Protocol& protocol : PROTOCOLS)
        if (std::strcmp(name, protocol.name) == 0)
            return &protocol;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    start_judge_process();
    // GNU-style queries, before any protocol: the answer on standard output,
    // status 0, or 1 when it could not be written.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return write_to_stdout("tamor-judge (tamor-grader) " TAMOR_VERSION "\n") ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return write_to_stdout(std::string(USAGE) +
                               "  tamor-judge --help | --version\n\n"
                               "Grades a contestant's output against the judge's answer file with the\n"
                               "grading of tamor-grader, in the judge system's checker protocol.\n"
                               "See tamor-judge(1).\n")
                   ? 0
                   : 1;
    if (argc >= 2 && std::strcmp(argv[1], "contest") == 0)
        return run_contest(argc - 2, argv + 2);
    char** args = argv + 1;
    int count = argc - 1;
    const Protocol* protocol = count > 0 ? find_protocol(args[0]) : nullptr;
    if (protocol != nullptr) {
        ++args;
        --count;
    } else if (argc > 0 && program_name(argv[0]) == CMS_CHECKER_NAME) {
        // CMS calls its checker with the three paths alone and only under
        // this name: the name stands for the protocol.
        protocol = find_protocol("cms");
    }
    if (protocol == nullptr) {
        write_to_stderr(USAGE);
        return NO_PROTOCOL_STATUS;
    }
    if (count < protocol->least_args || (protocol->most_args >= 0 && count > protocol->most_args)) {
        write_to_stderr(USAGE);
        return protocol->judge_error_status;
    }
    std::string_view name = protocol->name;
    if (name == "kattis")
        return run_kattis(args, true);
    if (name == "domjudge")
        return run_domjudge(args, count);
    if (name == "cms")
        return run_cms(args, count);
    if (name == "testlib")
        return run_testlib(args, count);
    if (name == "explain")
        return run_explain(args);
    return run_ejudge(args);
}
