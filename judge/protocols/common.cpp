#include "judge/protocols/protocol.h"

std::string jury_text(const Outcome& outcome) { return outcome.lines + outcome.explanation; }

std::string verdict_message(const Outcome& outcome) { return outcome.verdict_line + "\n" + jury_text(outcome); }

std::string call_problem(const Protocol& protocol, const std::string& what)
{
    return what + "\nusage: " + protocol.usage;
}
