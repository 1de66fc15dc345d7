// Grading a judge's pair of files inside this process: the answer file is
// checked by grading it against itself, then the contestant's output is
// graded against it. Each grading run is a protected call that returns
// here; runs on different threads go on side by side, each under a time
// bound of its own (no timer, no signal: see HostBound in host/os.h).
#pragma once

#include "explain/explain.h"
#include "host/host.h"
#include "judge/outcome.h"

// How long the check and the grading of one pair may wait on an output
// that comes through a pipe, in seconds, unless the environment variable
// TIME_LIMIT_VARIABLE says otherwise: a decimal number above 0 and at most
// MAX_TIME_LIMIT (a day).
constexpr double DEFAULT_TIME_LIMIT = 10;
constexpr double MAX_TIME_LIMIT = 86400;
constexpr char TIME_LIMIT_VARIABLE[] = "TAMOR_JUDGE_TIME_LIMIT";

// The answer file graded against itself: a verdict with the full score when
// it is usable, with the setter's warnings where the grader reads it
// otherwise than a person does; otherwise a judge error that says what is
// wrong with it. The explanations are in the given language.
Outcome check_answer_file(const char* answer_path, Language language);

// The contestant's output (nullptr: standard input) graded against an answer
// file that passed its check. An output that is not there (nothing by its
// name, or a folder on its way that is a file) is the grader's own verdict
// for it; one that is there but cannot be read, or is no regular file or
// pipe, and a closed standard input, are judge errors: the failure is the
// judge's, not the contestant's. A verdict carries its explanation for the
// jury, in the given language.
Outcome grade_output(const char* answer_path, const char* output_path, Language language);

// The same for an output the caller has opened (and closes), or failed to
// open with open_result: CODE_NO_SUCH_FILE is the grader's own verdict for
// a missing output. label names the output in messages.
Outcome grade_opened_output(const char* answer_path, HostHandle output, HostResult open_result, const char* label,
                            Language language);

// Both in turn, each file opened once. An output on a pipe is read under a
// time bound (TIME_LIMIT_VARIABLE): past it, a judge error; the pipe is
// then read to its end within the same bound. Regular files need no bound:
// reading them always comes to an end, so for them no clock is read and no
// timer is ever set. The answer file's warnings come with the output's
// outcome.
Outcome grade_files(const char* answer_path, const char* output_path, Language language);
