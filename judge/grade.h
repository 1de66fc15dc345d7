// Grading a judge's pair of files inside this process: the answer file is
// checked by grading it against itself, then the contestant's output is
// graded against it. Each grading run is a protected call that returns
// here; runs on different threads go on side by side.
#pragma once

#include "explain/explain.h"
#include "judge/outcome.h"

// How long the check and the grading of one pair may take together, in
// seconds, unless the environment variable TIME_LIMIT_VARIABLE says otherwise.
constexpr double DEFAULT_TIME_LIMIT = 10;
constexpr char TIME_LIMIT_VARIABLE[] = "TAMOR_JUDGE_TIME_LIMIT";

// The answer file graded against itself: a verdict with the full score when
// it is usable, with the setter's warnings where the grader reads it
// otherwise than a person does; otherwise a judge error that says what is
// wrong with it. The explanations are in the given language.
Outcome check_answer_file(const char* answer_path, Language language);

// The contestant's output (nullptr: standard input) graded against an answer
// file that passed its check. An output that is not there is the grader's
// own verdict for it; one that is there but cannot be read, or is no regular
// file or pipe, is a judge error: the failure is the judge's, not the
// contestant's. A verdict carries its explanation for the jury.
Outcome grade_output(const char* answer_path, const char* output_path, Language language);

// Both in turn under one time bound (TIME_LIMIT_VARIABLE): past it, a judge
// error. A pipe on standard input is read to its end. The answer file's
// warnings come with the output's outcome.
Outcome grade_files(const char* answer_path, const char* output_path, Language language);
