// infoarena and NerdArena: the task's evaluator, called with no arguments
// in a folder that holds TASK.in, TASK.ok and, when the program wrote it,
// TASK.out; the test's points on standard output, the message for the
// contestant on standard error. Any other ending (a non-zero status) both
// report to the task's owner and give no score.

#include <cstddef>

#include "judge/protocols/protocol.h"

// The points of a test whose output earns 10 of 10, which 6 and 4 are scaled
// to: a judge's source may set it on its first lines. Both judges take a
// whole number from 0 to 100 per test, the task's tests adding up to 100 at
// most.
#ifndef TAMOR_JUDGE_TEST_POINTS
#define TAMOR_JUDGE_TEST_POINTS 10
#endif
static_assert(TAMOR_JUDGE_TEST_POINTS % 5 == 0 && TAMOR_JUDGE_TEST_POINTS >= 0 && TAMOR_JUDGE_TEST_POINTS <= 100,
              "TAMOR_JUDGE_TEST_POINTS must be a multiple of 5 from 0 to 100: 6 and 4 of 10 must scale to whole points");

namespace {

constexpr int INFOARENA_DONE = 0;
constexpr int INFOARENA_JUDGE_ERROR = 1;

constexpr TextView ANSWER_SUFFIX = ".ok";
constexpr TextView OUTPUT_SUFFIX = ".out";

void parse_infoarena(char**, int count, Call* call)
{
    if (count != 0) {
        call->problem = call_problem(INFOARENA_PROTOCOL, "infoarena and NerdArena pass no arguments");
        return;
    }
    call->files_in_folder = true;
    call->max_score = TAMOR_JUDGE_TEST_POINTS;
}

bool is_answer_name(TextView name)
{
    return name.size() > ANSWER_SUFFIX.size() && name.substr(name.size() - ANSWER_SUFFIX.size()) == ANSWER_SUFFIX;
}

Reply reply_infoarena(const Call& call, const Outcome& outcome)
{
    Reply reply;
    if (!outcome.is_verdict) {
        reply.status = INFOARENA_JUDGE_ERROR;
        reply.err = outcome.problem + outcome.explanation;
        return reply;
    }
    reply.status = INFOARENA_DONE;
    reply.out = concat({std::to_string(outcome.score * call.max_score / FULL_SCORE), "\n"});
    reply.out_required = true;
    // The message is the first line (infoarena) or all of standard error
    // (NerdArena), at most 100 bytes: the verdict line alone is both.
    reply.err = concat({outcome.verdict_line, "\n"});
    return reply;
}

} // namespace

void choose_task_files(const std::vector<std::string>& names, Call* call)
{
    std::vector<const std::string*> answers;
    for (const std::string& name : names)
        if (is_answer_name(name))
            answers.push_back(&name);
    if (answers.size() != 1) {
        std::string found;
        for (const std::string* name : answers)
            found.append(" '").append(*name).append("'");
        call->problem = answers.empty()
                            ? "no TASK.ok in the current folder: the task's evaluator runs where the test's files are"
                            : concat({"more than one TASK.ok in the current folder:", found,
                                      ": the task's name is the one answer file's"});
        return;
    }
    TextView name = *answers[0];
    call->found_answer = std::string(name);
    call->found_output = concat({name.substr(0, name.size() - ANSWER_SUFFIX.size()), OUTPUT_SUFFIX});
    call->answer = call->found_answer.c_str();
    call->output = call->found_output.c_str();
}

const Protocol INFOARENA_PROTOCOL{"infoarena",
                                  "tamor-judge infoarena   (in the folder of TASK.ok and TASK.out: infoarena, NerdArena)",
                                  parse_infoarena, reply_infoarena};
