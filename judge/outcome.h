// What one grading run came to, in terms every judge understands: a verdict
// with its score, or a judge error. Nothing here calls the operating system.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include "textio/text_view.h"

#include "explain/text.h"

// How the grading run's process ended.
struct RunEnd {
    bool exited;    // false: ended by a signal
    int status;     // the exit status, or the signal's number
};

struct Outcome {
    bool is_verdict;
    int score;                // 0, 4, 6 or 10 when is_verdict
    std::string verdict_line; // the grader's last line, without its line end
    std::string lines;        // all of the grader's lines as plain text, each ending in LF
    std::string explanation;  // a verdict: why, for the jury, each line ending in LF
    std::string problem;      // a judge error: what went wrong, ending in LF
    std::string warnings;     // the answer file's warnings for the setter, each line ending in LF; they
                              // never change the verdict
    bool answer_unusable = false; // a judge error: the answer file is at fault
};

// The one prefix of every message the adapter writes of its own.
constexpr TextView JUDGE_NAME = "tamor-judge";

// A judge error whose message is the given description (one or more lines).
Outcome judge_error(TextView description);

// The grader's output as plain text lines: CR LF becomes LF, a byte outside
// printable ASCII shows as \xNN, and a last unfinished line gets its LF.
std::string plain_lines(TextView output);

// Translates the run's end and its standard output. output_cut: the grader
// wrote more than the caller kept, which no grading run does.
Outcome outcome_of_run(RunEnd end, TextView output, bool output_cut);

// The check of an answer file graded against itself, as both the reference
// and the contestant's output: a verdict with the full score when it is
// usable, else a judge error that says what is wrong with it (what_is_wrong,
// in plain words, one or more lines) and shows what the grader wrote.
Outcome outcome_of_reference_check(RunEnd end, TextView output, bool output_cut, TextView path,
                                   TextView what_is_wrong);
