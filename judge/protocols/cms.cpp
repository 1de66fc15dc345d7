// CMS: called with the test's input, the correct output and the
// contestant's output (testlib's order reversed); the score as a fraction
// on standard output, the contestant's message first on standard error.

#include <cstring>

#include "judge/protocols/protocol.h"

namespace {

constexpr int CMS_DONE = 0;
constexpr int CMS_JUDGE_ERROR = 1;

void parse_cms(char** args, int count, Call* call)
{
    if (count < 3 || count > 4) {
        call->problem = call_problem(CMS_PROTOCOL, "CMS passes three paths");
        return;
    }
    if (count == 4 && std::strcmp(args[3], "batch") != 0 && std::strcmp(args[3], "outputonly") != 0) {
        call->problem = call_problem(
            CMS_PROTOCOL, concat({"unknown fourth argument '", args[3], "': CMS passes batch or outputonly"}));
        return;
    }
    call->answer = args[1];
    call->output = args[2];
}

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

// The jury's lines as CMS takes them after the first line of standard
// error: each marked as a message for the admins, the only kind it reads.
std::string admin_lines(TextView lines)
{
    std::string text;
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find('\n', start);
        TextView line = lines.substr(start, end - start);
        if (!line.empty())
            text.append("ADMIN_MESSAGE: ").append(line.data(), line.size()).append("\n");
        if (end == TextView::npos)
            break;
        start = end + 1;
    }
    return text;
}

Reply reply_cms(const Call&, const Outcome& outcome)
{
    Reply reply;
    if (!outcome.is_verdict) {
        reply.status = CMS_JUDGE_ERROR;
        reply.err = outcome.problem + outcome.explanation;
        return reply;
    }
    reply.status = CMS_DONE;
    reply.out = concat({score_fraction(outcome.score), "\n"});
    reply.out_required = true;
    reply.err = concat({outcome.verdict_line, "\n", admin_lines(jury_text(outcome))});
    return reply;
}

} // namespace

const Protocol CMS_PROTOCOL{"cms", "tamor-judge cms input correct_output contestant_output [batch|outputonly]",
                            parse_cms, reply_cms};
