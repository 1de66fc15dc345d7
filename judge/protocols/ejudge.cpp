// ejudge: input output correct, the verdict by exit status, the message on
// standard error; a scoring checker's score on standard output.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "judge/protocols/protocol.h"

namespace {

constexpr int EJUDGE_OK = 0;
constexpr int EJUDGE_WRONG_ANSWER = 5;
constexpr int EJUDGE_CHECK_FAILED = 6;

// The test's maximum score in ejudge's scoring mode, which ejudge puts in
// EJUDGE_MAX_SCORE itself; a test worth FULL_SCORE when it is not set.
bool max_score_of(const char* setting, int* max_score, std::string* problem)
{
    *max_score = FULL_SCORE;
    if (setting == nullptr)
        return true;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || errno != 0 || value < 0 || value > 1000000) {
        *problem = concat({"EJUDGE_MAX_SCORE='", setting, "' is not a whole number from 0 to 1000000"});
        return false;
    }
    *max_score = static_cast<int>(value);
    return true;
}

void parse_ejudge(char** args, int count, Call* call)
{
    if (count != 3) {
        call->problem = call_problem(EJUDGE_PROTOCOL, "ejudge passes three paths");
        return;
    }
    call->output = args[1];
    call->answer = args[2];
    const char* scoring = std::getenv("EJUDGE_SCORING_CHECKER");
    call->scoring = scoring != nullptr && std::strcmp(scoring, "1") == 0;
    if (call->scoring)
        max_score_of(std::getenv("EJUDGE_MAX_SCORE"), &call->max_score, &call->problem);
}

// A scoring checker prints the score scaled to the test's maximum and exits
// 0 only for the full score: ejudge gives a run whose tests all exit 0 its
// full score, whatever they printed.
Reply reply_ejudge(const Call& call, const Outcome& outcome)
{
    Reply reply;
    if (!outcome.is_verdict) {
        reply.status = EJUDGE_CHECK_FAILED;
        reply.err = outcome.problem + outcome.explanation;
        return reply;
    }
    if (call.scoring) {
        long scaled = static_cast<long>(outcome.score) * call.max_score;
        if (scaled % FULL_SCORE != 0)
            return reply_ejudge(call, judge_error(concat(
                                          {"the score ", std::to_string(outcome.score), " of ",
                                           std::to_string(FULL_SCORE),
                                           " is no whole number of points out of EJUDGE_MAX_SCORE=",
                                           std::to_string(call.max_score),
                                           ": set the test's score to a multiple of 5"})));
        reply.out = concat({std::to_string(scaled / FULL_SCORE), "\n"});
        reply.out_required = true;
    }
    reply.status = outcome.score == FULL_SCORE ? EJUDGE_OK : EJUDGE_WRONG_ANSWER;
    reply.err = jury_text(outcome);
    return reply;
}

} // namespace

const Protocol EJUDGE_PROTOCOL{"ejudge", "tamor-judge ejudge input output correct", parse_ejudge, reply_ejudge};
