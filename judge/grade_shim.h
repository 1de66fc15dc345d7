// Stand-in for the in-process grading (judge/grade.h) until it lands: the
// same two calls over grade_files, one call at a time. Goes once the
// in-process grading is merged.
#pragma once

#include "judge/outcome.h"

// The answer file graded against itself: a verdict with score 10 when it
// is usable, else a judge error that says what is wrong with it.
Outcome check_answer_file(const char* answer_path);

// An output graded against an answer file already checked; a missing
// output is the grader's verdict for it.
Outcome grade_output(const char* answer_path, const char* output_path);
