// The adapter's dealings with the operating system: the scratch folder, the
// grading run in a child process, and the files and streams judges read.
#pragma once

#include <string>
#include <string_view>

#include "judge/outcome.h"

// First call of the process: notes whether standard input was given at all,
// then gives closed standard handles a harmless occupant and makes a
// vanished reader a write error instead of a signal.
void start_judge_process();

// Grades the judge's files: reference_path is the reference answers,
// contestant_path the contestant's output (nullptr: read it from standard
// input). A path that names nothing leaves that file out, for the grader to
// judge. The scratch folder is gone when this returns, whatever happened.
Outcome grade_files(const char* reference_path, const char* contestant_path);

// Replaces the file's content with text; false and why when it failed.
bool write_whole_file(const std::string& path, std::string_view text, std::string* problem);

// Writes all of text to standard output or standard error.
bool write_to_stdout(std::string_view text);
bool write_to_stderr(std::string_view text);
