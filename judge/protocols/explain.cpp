// explain: for a person, the grader's lines and why it came to them.

#include "judge/protocols/protocol.h"

namespace {

constexpr int EXPLAINED = 0;
constexpr int ANSWER_UNUSABLE = 1;
constexpr int CALL_UNREADABLE = 2;
constexpr int NOT_GRADED = 3;

void parse_explain(char** args, int count, Call* call)
{
    if (count != 2) {
        call->problem = call_problem(EXPLAIN_PROTOCOL, "explain takes the answer file and the output");
        return;
    }
    call->answer = args[0];
    call->output = args[1];
}

Reply reply_explain(const Call& call, const Outcome& outcome)
{
    Reply reply;
    if (outcome.is_verdict) {
        reply.status = EXPLAINED;
        reply.out = jury_text(outcome);
        reply.out_required = true;
        return reply;
    }
    reply.err = outcome.problem + outcome.explanation;
    if (!call.problem.empty())
        reply.status = CALL_UNREADABLE;
    else if (outcome.answer_unusable)
        reply.status = ANSWER_UNUSABLE;
    else
        reply.status = NOT_GRADED;
    return reply;
}

} // namespace

const Protocol EXPLAIN_PROTOCOL{"explain", "tamor-judge explain answer output", parse_explain, reply_explain};
