// testlib's protocol, spoken by the checkers of Polygon, Codeforces, DMOJ,
// PCMS2 and ejudge's testlib mode: input output answer [result_file
// [-appes]], the verdict by exit status.

#include <cstring>
#include <vector>

#include "judge/protocols/protocol.h"

namespace {

constexpr int TESTLIB_OK = 0;
constexpr int TESTLIB_WRONG_ANSWER = 1;
constexpr int TESTLIB_FAIL = 3;
constexpr int TESTLIB_POINTS = 7;

void parse_testlib(char** args, int count, Call* call)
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
        call->problem = call_problem(TESTLIB_PROTOCOL, "a testlib checker is called with input output answer");
        return;
    }
    call->output = kept[1];
    call->answer = kept[2];
    call->result_file = kept.size() >= 4 ? kept[3] : nullptr;
    call->appes = appes;
}

// XML text as testlib writes it: markup characters escaped, control bytes
// (line ends included) shown as dots.
std::string xml_text(TextView text)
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

// On standard error the outcome word, or the points alone on the first
// line, where DMOJ and ejudge look for them, then the message. The points
// are absolute, of a test worth FULL_SCORE. A result file gets what testlib
// puts there: the message alone (the points first for a partial score), or
// the XML result with -appes. Standard output, which DMOJ shows as the
// feedback (and as the reason of a failed check), gets the verdict line or
// the judge error.
Reply reply_testlib(const Call& call, const Outcome& outcome)
{
    std::string message;    // the comment, as the result file holds it
    std::string first_line; // what standard error starts with
    const char* xml_outcome;
    Reply reply;
    if (!outcome.is_verdict) {
        message = outcome.problem + outcome.explanation;
        first_line = "FAIL ";
        xml_outcome = "fail";
        reply.status = TESTLIB_FAIL;
        reply.out = outcome.problem;
    } else {
        message = verdict_message(outcome);
        reply.out = concat({outcome.verdict_line, "\n"});
        if (outcome.score == FULL_SCORE) {
            first_line = "ok ";
            xml_outcome = "accepted";
            reply.status = TESTLIB_OK;
        } else if (outcome.score == 0) {
            first_line = "wrong answer ";
            xml_outcome = "wrong-answer";
            reply.status = TESTLIB_WRONG_ANSWER;
        } else {
            first_line = concat({"points ", std::to_string(outcome.score), "\n"});
            xml_outcome = "points";
            reply.status = TESTLIB_POINTS;
        }
    }
    reply.err = first_line + message;
    if (call.result_file == nullptr)
        return reply;
    if (reply.status == TESTLIB_POINTS)
        message = concat({std::to_string(outcome.score), " ", message});
    std::string in_file = message;
    if (call.appes) {
        in_file = concat({"<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"", xml_outcome,
                          "\"",
                          reply.status == TESTLIB_POINTS
                              ? concat({" points = \"", std::to_string(outcome.score), "\""})
                              : std::string(),
                          ">", xml_text(message), "</result>\n"});
    }
    reply.files.push_back({call.result_file, in_file});
    return reply;
}

} // namespace

const Protocol TESTLIB_PROTOCOL{"testlib",
                                "tamor-judge [testlib] [--testset T] [--group G] input output answer "
                                "[result_file [-appes]]",
                                parse_testlib, reply_testlib};
