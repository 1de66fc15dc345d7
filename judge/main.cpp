// tamor-judge: runs the grading run for a judge system and speaks that
// system's checker protocol. The grading run is built in, so this one file
// is all a judge has to install.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

constexpr char USAGE[] =
    "usage: tamor-judge PROTOCOL ARGS...\n"
    "  tamor-judge kattis input answer feedback_dir [args...] < contestant_output\n"
    "  tamor-judge domjudge input answer feedback_dir [args...] < contestant_output\n"
    "  tamor-judge cms input correct_output contestant_output\n"
    "  checker input correct_output contestant_output    (this program named checker: cms)\n"
    "  tamor-judge testlib input output answer [result_file]\n"
    "  tamor-judge ejudge input output correct\n";

// The score as the fraction of the full score that CMS and testlib expect.
const char* score_fraction(int score)
{
    switch (score) {
    case 4: return "0.4";
    case 6: return "0.6";
    case 10: return "1.0";
    default: return "0.0";
    }
}

// kattis and domjudge: verdicts by exit status, texts in the feedback folder.
// A partial score is accepted with its score.txt under kattis; domjudge
// knows only pass and fail, so there it fails.
int run_kattis(char** args, bool pass_fail)
{
    Outcome outcome = grade_files(args[1], nullptr);
    std::string folder = std::string(args[2]) + "/";
    std::string problem;
    if (outcome.is_verdict) {
        bool accepted = pass_fail ? outcome.score == FULL_SCORE : outcome.score > 0;
        bool written = write_whole_file(folder + "judgemessage.txt", outcome.lines, &problem);
        // The full score gets its file too: without one the judge would
        // count an accepted case at the problem's default score, not at 10.
        if (written && accepted && !pass_fail) {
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

// cms: the score on standard output, the verdict line first on standard
// error, where CMS shows the first line to the contestant.
int run_cms(char** args)
{
    Outcome outcome = grade_files(args[1], args[2]);
    if (outcome.is_verdict) {
        if (write_to_stdout(std::string(score_fraction(outcome.score)) + "\n")) {
            write_to_stderr(outcome.verdict_line + "\n" + outcome.lines);
            return CMS_DONE;
        }
        outcome = judge_error("cannot write the score to standard output");
    }
    write_to_stderr(outcome.problem);
    return CMS_JUDGE_ERROR;
}

// testlib: the verdict by exit status, the message to the result file when
// the judge names one, else to standard error.
int run_testlib(char** args, int count)
{
    Outcome outcome = grade_files(args[2], args[1]);
    std::string message;
    int status;
    if (!outcome.is_verdict) {
        message = "FAIL " + outcome.problem;
        status = TESTLIB_FAIL;
    } else if (outcome.score == FULL_SCORE) {
        message = "ok " + outcome.verdict_line + "\n" + outcome.lines;
        status = TESTLIB_OK;
    } else if (outcome.score == 0) {
        message = "wrong answer " + outcome.verdict_line + "\n" + outcome.lines;
        status = TESTLIB_WRONG_ANSWER;
    } else {
        message = std::string("points ") + score_fraction(outcome.score) + " " + outcome.verdict_line + "\n" +
                  outcome.lines;
        status = TESTLIB_POINTS;
    }
    if (count < 4) {
        write_to_stderr(message);
        return status;
    }
    std::string problem;
    if (write_whole_file(args[3], message, &problem))
        return status;
    write_to_stderr("FAIL " + judge_error(problem).problem + message);
    return TESTLIB_FAIL;
}

// ejudge: the verdict by exit status and the message on standard error; a
// scoring checker also prints the score alone on standard output, and then
// any points are an accepted run that carries them.
int run_ejudge(char** args)
{
    const char* scoring_setting = std::getenv("EJUDGE_SCORING_CHECKER");
    bool scoring = scoring_setting != nullptr && std::strcmp(scoring_setting, "1") == 0;
    Outcome outcome = grade_files(args[2], args[1]);
    if (outcome.is_verdict) {
        bool accepted = scoring ? outcome.score > 0 : outcome.score == FULL_SCORE;
        if (!scoring || write_to_stdout(std::to_string(outcome.score) + "\n")) {
            write_to_stderr(outcome.lines);
            return accepted ? EJUDGE_OK : EJUDGE_WRONG_ANSWER;
        }
        outcome = judge_error("cannot write the score to standard output");
    }
    write_to_stderr(outcome.problem);
    return EJUDGE_CHECK_FAILED;
}

struct Protocol {
    const char* name;
    int least_args; // after the protocol's name
    int most_args;  // -1: no limit
    int judge_error_status;
};

constexpr Protocol PROTOCOLS[] = {
    {"kattis", 3, -1, KATTIS_JUDGE_ERROR},  {"domjudge", 3, -1, KATTIS_JUDGE_ERROR},
    {"cms", 3, 3, CMS_JUDGE_ERROR},         {"testlib", 3, 4, TESTLIB_FAIL},
    {"ejudge", 3, 3, EJUDGE_CHECK_FAILED},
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
    if (name == "kattis" || name == "domjudge")
        return run_kattis(args, name == "domjudge");
    if (name == "cms")
        return run_cms(args);
    if (name == "testlib")
        return run_testlib(args, count);
    return run_ejudge(args);
}
