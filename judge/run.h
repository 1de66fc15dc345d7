// The adapter's dealings with the operating system: the judge's files, the
// grading run in a child process, and the files and streams judges read.
#pragma once

#include <string>
#include <string_view>

#include "judge/outcome.h"

// How long one grading run may take, in seconds, unless the environment
// variable TIME_LIMIT_VARIABLE says otherwise.
constexpr double DEFAULT_TIME_LIMIT = 10;
constexpr char TIME_LIMIT_VARIABLE[] = "TAMOR_JUDGE_TIME_LIMIT";

// First call of the process: notes which standard handles were given at
// all, gives closed ones a harmless occupant, makes a vanished reader and a
// file-size limit write errors instead of signals, and puts back the
// default handling of ended children that a judge may have left ignored.
void start_judge_process();

// Whether the process was started with an open standard output: a score
// written into the occupant put there would be lost while looking sent.
bool standard_output_given();

// Grades the judge's files: reference_path is the reference answers,
// contestant_path the contestant's output (nullptr: standard input). Both
// are read where they are, by a grading run in a child process that is
// killed past the time limit and dies with the adapter. The reference is
// first graded against itself: anything short of the full score is a
// judge error and the contestant's output is not graded. A contestant file
// that cannot be opened reaches the grading run as that failure.
Outcome grade_files(const char* reference_path, const char* contestant_path);

// Replaces the file's content with text; false and why when it failed.
bool write_whole_file(const std::string& path, std::string_view text, std::string* problem);

// Writes all of text to standard output or standard error, waiting while a
// non-blocking one is full.
bool write_to_stdout(std::string_view text);
bool write_to_stderr(std::string_view text);
