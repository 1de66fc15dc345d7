// Kilonova: a checker it compiles from source, called by its file name.
// checker.cpp (standard): input answer output; the score as a fraction on
// standard output, the contestant's message on standard error.
// checker_legacy.cpp: output answer input; "PERCENT message" on standard
// output. Kilonova takes no exit status, so a judge error can only be an
// answer it refuses to read as a score.

#include "judge/protocols/protocol.h"

namespace {

constexpr int KILONOVA_DONE = 0;
// Read by no one at Kilonova; for a person who runs the checker by hand.
constexpr int KILONOVA_JUDGE_ERROR = 1;

void parse_kilonova(char** args, int count, Call* call)
{
    if (count != 3) {
        call->problem = call_problem(KILONOVA_PROTOCOL, "Kilonova passes three paths");
        return;
    }
    call->answer = args[1];
    call->output = args[2];
}

void parse_kilonova_legacy(char** args, int count, Call* call)
{
    if (count != 3) {
        call->problem = call_problem(KILONOVA_LEGACY_PROTOCOL, "Kilonova passes three paths");
        return;
    }
    call->output = args[0];
    call->answer = args[1];
}

const char* kilonova_fraction(int score)
{
    switch (score) {
    case 4: return "0.4";
    case 6: return "0.6";
    case 10: return "1";
    default: return "0";
    }
}

// Standard output stays empty: Kilonova shows "Invalid score" with 0 points,
// which no verdict is, and the reason goes where a person running the
// checker by hand sees it.
Reply kilonova_judge_error(const Outcome& outcome)
{
    Reply reply;
    reply.status = KILONOVA_JUDGE_ERROR;
    reply.err = outcome.problem + outcome.explanation;
    return reply;
}

// Kilonova shows all of standard error to the contestant: the verdict line
// alone, never the jury's text, which would show the answer file's values.
Reply reply_kilonova(const Call&, const Outcome& outcome)
{
    if (!outcome.is_verdict)
        return kilonova_judge_error(outcome);
    Reply reply;
    reply.status = KILONOVA_DONE;
    reply.out = concat({kilonova_fraction(outcome.score), "\n"});
    reply.out_required = true;
    reply.err = concat({outcome.verdict_line, "\n"});
    return reply;
}

// Kilonova cuts standard output at its first space: the percentage, then
// the message the contestant sees. Standard error it drops.
Reply reply_kilonova_legacy(const Call&, const Outcome& outcome)
{
    if (!outcome.is_verdict)
        return kilonova_judge_error(outcome);
    Reply reply;
    reply.status = KILONOVA_DONE;
    reply.out = concat({std::to_string(outcome.score * 100 / FULL_SCORE), " ", outcome.verdict_line, "\n"});
    reply.out_required = true;
    return reply;
}

} // namespace

const Protocol KILONOVA_PROTOCOL{"kilonova", "tamor-judge kilonova input answer output   (Kilonova's checker.cpp)",
                                 parse_kilonova, reply_kilonova};
const Protocol KILONOVA_LEGACY_PROTOCOL{"kilonova-legacy",
                                        "tamor-judge kilonova-legacy output answer input   (checker_legacy.cpp)",
                                        parse_kilonova_legacy, reply_kilonova_legacy};
