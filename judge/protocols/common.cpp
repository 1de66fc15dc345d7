/*
 * Builds the texts the protocols share: the jury's text, that text led by the verdict line, and a
 * call's problem followed by the protocol's usage.
 */
#include "judge/protocols/protocol.h"

std::string jury_text(const Outcome& outcome) { return concat({outcome.lines, outcome.explanation, outcome.warnings}); }

std::string verdict_message(const Outcome& outcome)
{
    return concat({outcome.verdict_line, "\n", outcome.lines, outcome.explanation, outcome.warnings});
}

std::string call_problem(const Protocol& protocol, const std::string& what)
{
    return concat({what, "\nusage: ", protocol.usage});
}
