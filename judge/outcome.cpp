#include "judge/outcome.h"

#include "grader/grading.h"
#include "textio/fatal.h"

namespace {

constexpr TextView LINE_END = "\r\n";
constexpr int SCORES[] = {0, 4, 6, 10};

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

bool ends_with(TextView text, TextView tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The score that closes the verdict line, or -1. Only the grader's own
// scores count: anything else means the output is not a verdict.
int score_of_line(TextView line)
{
    for (int score : SCORES) {
        std::string tail(SCORE_LABEL);
        tail += std::to_string(score);
        // The label must follow a message: a bare label is no verdict line.
        if (ends_with(line, tail) && line.size() > tail.size())
            return score;
    }
    return -1;
}

// The last line when the output is nothing but printable lines ending in
// CR LF, as every verdict the grader writes is; otherwise why it is not.
bool last_clean_line(TextView output, TextView* last, const char** why)
{
    if (output.empty()) {
        *why = "it wrote nothing";
        return false;
    }
    if (!ends_with(output, LINE_END)) {
        *why = "its output does not end with a complete line";
        return false;
    }
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find(LINE_END, start);
        for (std::size_t i = start; i < end; ++i) {
            if (!is_printable(output[i])) {
                *why = "its output holds bytes no verdict has";
                return false;
            }
        }
        *last = output.substr(start, end - start);
        start = end + LINE_END.size();
    }
    return true;
}

std::string run_end_text(RunEnd end)
{
    if (end.exited)
        return concat({"the grading run ended with exit status ", std::to_string(end.status)});
    return concat({"the grading run was ended by signal ", std::to_string(end.status)});
}

std::string output_report(TextView output, bool output_cut)
{
    if (output.empty())
        return "(the grading run wrote nothing)\n";
    std::string text = plain_lines(output);
    if (output_cut)
        text += "(output cut here: the grading run wrote more)\n";
    return text;
}

// The full-score output: what any usable answer file earns against itself.
std::string full_score_output()
{
    return concat({PART_A_RIGHT, std::to_string(POINTS_PART_A), LINE_END, LINE_END, VERDICT_PART_B_RIGHT, SCORE_LABEL,
                   std::to_string(POINTS_PART_A + POINTS_PART_B), LINE_END});
}

} // namespace

Outcome outcome_of_reference_check(RunEnd end, TextView output, bool output_cut, TextView path,
                                   TextView what_is_wrong)
{
    if (end.exited && end.status == 0 && !output_cut && output == full_score_output()) {
        Outcome outcome{};
        outcome.is_verdict = true;
        outcome.score = POINTS_PART_A + POINTS_PART_B;
        return outcome;
    }
    TextView wrong = what_is_wrong.empty() ? "graded against itself, it does not earn the full score\n"
                                                   : what_is_wrong;
    Outcome unusable = judge_error(concat({"the answer file '", path, "' is unusable:\n", wrong,
                                           wrong.back() != '\n' ? "\n" : "", "graded against itself, ",
                                           run_end_text(end), "; the grader wrote:\n",
                                           output_report(output, output_cut)}));
    unusable.answer_unusable = true;
    return unusable;
}

Outcome judge_error(TextView description)
{
    Outcome outcome{};
    outcome.is_verdict = false;
    outcome.problem = concat({JUDGE_NAME, ": judge error: ", description, ends_with(description, "\n") ? "" : "\n"});
    return outcome;
}

std::string plain_lines(TextView output)
{
    std::string text;
    text.reserve(output.size() + 1);
    for (std::size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
            text += '\n';
            ++i;
        } else if (is_printable(c) || c == '\n') {
            text += c;
        } else {
            unsigned char byte = static_cast<unsigned char>(c);
            text += "\\x";
            text += HEX_DIGITS[byte >> 4];
            text += HEX_DIGITS[byte & 0xF];
        }
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

Outcome outcome_of_run(RunEnd end, TextView output, bool output_cut)
{
    // Any status but 0 is the grader's fatal end or a crash: its codes mean
    // other things to judges, so none of them may pass through as a verdict.
    if (!end.exited || end.status != 0)
        return judge_error(concat({run_end_text(end), "\n", output_report(output, output_cut)}));
    TextView last;
    const char* why = nullptr;
    if (output_cut) {
        why = "it wrote more than any verdict";
    } else if (last_clean_line(output, &last, &why)) {
        int score = score_of_line(last);
        if (score >= 0) {
            Outcome outcome{};
            outcome.is_verdict = true;
            outcome.score = score;
            outcome.verdict_line = std::string(last);
            outcome.lines = plain_lines(output);
            return outcome;
        }
        why = "its last line carries no final score";
    }
    return judge_error(
        concat({run_end_text(end), ", but gave no verdict: ", why, "\n", output_report(output, output_cut)}));
}
