// explain: for a person, the grader's lines and why it came to them.

#include "judge/protocols/protocol.h"

namespace {

// Exit statuses: 0 for an explained verdict; with no verdict, the reply picks 1, 2 or 3 by what
// kept the files from being graded.
constexpr int EXPLAINED = 0;
constexpr int ANSWER_UNUSABLE = 1;
constexpr int CALL_UNREADABLE = 2;
constexpr int NOT_GRADED = 3;

void parse_explain(char** args, int count, Call* call)
{
    // --lang before the files chooses the language over the locale's.
    if (count >= 1 && TextView(args[0]).substr(0, 6) == "--lang") {
        TextView option = args[0];
        // "--lang=ro" yields the text after '='; "--lang=" or "--language" leaves value null,
        // which sets the call's problem.
        const char* value = option.size() > 7 && option[6] == '=' ? args[0] + 7 : nullptr;
        int used = 1;
        // A bare --lang takes the next argument as its value, so two arguments are consumed.
        if (option.size() == 6 && count >= 2) {
            value = args[1];
            used = 2;
        }
        if (value == nullptr || !language_named(value, &call->language)) {
            call->problem = call_problem(EXPLAIN_PROTOCOL, "--lang takes en or ro");
            return;
        }
        // Drops the option so the count check below sees only the two paths.
        args += used;
        count -= used;
    }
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
    // The call's own problem is tested first, so an unreadable call yields 2 even when the outcome
    // also marks the answer unusable.
    if (!call.problem.empty())
        reply.status = CALL_UNREADABLE;
    else if (outcome.answer_unusable)
        reply.status = ANSWER_UNUSABLE;
    else
        reply.status = NOT_GRADED;
    return reply;
}

} // namespace

const Protocol EXPLAIN_PROTOCOL{"explain", "tamor-judge explain [--lang en|ro] answer output", parse_explain, reply_explain};
