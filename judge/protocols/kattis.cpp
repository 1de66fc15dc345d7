// Kattis (problemtools) and DOMjudge: the contestant's output on standard
// input, the verdict by exit status, the texts in the feedback folder.

#include <cstring>

#include "judge/protocols/protocol.h"

namespace {

constexpr int KATTIS_ACCEPTED = 42;
constexpr int KATTIS_WRONG_ANSWER = 43;
constexpr int KATTIS_JUDGE_ERROR = 1;

void parse_feedback_call(char** args, int count, Call* call, const Protocol& protocol)
{
    // input answer feedback_folder [flags...]
    if (count < 3) {
        call->problem = call_problem(protocol, "too few arguments");
        return;
    }
    call->answer = args[1];
    call->feedback_folder = args[2];
}

// Kattis always asks for a score: its problems are set with a custom
// score, which problemtools requires of a checker that writes score.txt.
void parse_kattis(char** args, int count, Call* call)
{
    parse_feedback_call(args, count, call, KATTIS_PROTOCOL);
    call->scoring = true;
}

// DOMjudge passes the problem's validator flags after the feedback folder;
// the flag score marks a scoring problem.
void parse_domjudge(char** args, int count, Call* call)
{
    parse_feedback_call(args, count, call, DOMJUDGE_PROTOCOL);
    for (int i = 3; i < count; ++i)
        call->scoring = call->scoring || std::strcmp(args[i], "score") == 0;
}

// A scoring problem gets every score above 0 accepted with its score.txt,
// the full score included (problemtools requires the file then); a
// pass-fail one accepts 10 alone and must never see a score.txt.
Reply reply_feedback(const Call& call, const Outcome& outcome)
{
    std::string folder = call.feedback_folder != nullptr ? concat({call.feedback_folder, "/"}) : "";
    Reply reply;
    if (!outcome.is_verdict) {
        reply.status = KATTIS_JUDGE_ERROR;
        reply.err = outcome.problem + outcome.explanation;
        if (call.feedback_folder != nullptr)
            reply.files.push_back({concat({folder, "judgeerror.txt"}), reply.err});
        return reply;
    }
    bool accepted = call.scoring ? outcome.score > 0 : outcome.score == FULL_SCORE;
    reply.status = accepted ? KATTIS_ACCEPTED : KATTIS_WRONG_ANSWER;
    reply.files.push_back({concat({folder, "judgemessage.txt"}), jury_text(outcome)});
    if (accepted && call.scoring)
        reply.files.push_back({concat({folder, "score.txt"}), concat({std::to_string(outcome.score), "\n"})});
    return reply;
}

} // namespace

const Protocol KATTIS_PROTOCOL{"kattis", "tamor-judge kattis input answer feedback_dir [flags...] < output",
                               parse_kattis, reply_feedback};
const Protocol DOMJUDGE_PROTOCOL{
    "domjudge", "tamor-judge domjudge input answer feedback_dir [flags...] < output   (flag score: scoring)",
    parse_domjudge, reply_feedback};
