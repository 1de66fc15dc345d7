// A judge system's checker protocol: how it calls the checker (parse) and
// how it reads the checker's result (reply). Both are pure: the adapter's
// main grades the call's files in between and delivers the reply.
#pragma once

#include <string>
#include <vector>

#include "explain/explain.h"
#include "judge/outcome.h"

// The points of a whole test in protocols that count points.
constexpr int FULL_SCORE = 10;

// A judge's call, read from its arguments and environment.
struct Call {
    const char* answer = nullptr;
    const char* output = nullptr; // nullptr: the contestant's output comes on standard input
    const char* feedback_folder = nullptr;
    const char* result_file = nullptr;
    bool appes = false;    // testlib's XML result file
    bool scoring = false;  // the judge takes partial scores
    int max_score = FULL_SCORE;
    Language language = Language::en; // the explanations': the locale's, or the call's own choice
    std::string problem;   // a call that cannot be graded: why (the files are not read)
    // The judge names no files: they are the ones in the current folder that
    // choose_task_files picks, kept here.
    bool files_in_folder = false;
    std::string found_answer;
    std::string found_output;
};

struct FileWrite {
    std::string path;
    std::string text;
};

// What the adapter says back: all of it, or on a failed write the reply to
// the judge error that the failure is.
struct Reply {
    int status = 0;
    std::string out;              // standard output
    bool out_required = false;    // the judge reads its result there: a reply that cannot go out fails
    std::string err;              // standard error, written first
    std::vector<FileWrite> files; // in this order
};

struct Protocol {
    const char* name;
    const char* usage; // its calls, one line each
    // Fills call from the arguments after the protocol's name; a call that
    // cannot be read gets its problem set.
    void (*parse)(char** args, int count, Call* call);
    Reply (*reply)(const Call& call, const Outcome& outcome);
};

extern const Protocol KATTIS_PROTOCOL;
extern const Protocol DOMJUDGE_PROTOCOL;
extern const Protocol CMS_PROTOCOL;
extern const Protocol TESTLIB_PROTOCOL;
extern const Protocol EJUDGE_PROTOCOL;
extern const Protocol EXPLAIN_PROTOCOL;
extern const Protocol KILONOVA_PROTOCOL;
extern const Protocol KILONOVA_LEGACY_PROTOCOL;
extern const Protocol INFOARENA_PROTOCOL;

// For a call with files_in_folder: picks the files from the names in the
// current folder (the one TASK.ok, and TASK.out beside it, whether it is
// there or not), or sets the call's problem.
void choose_task_files(const std::vector<std::string>& names, Call* call);

// All of the grader's lines, then why it came to them, then the answer
// file's warnings: the jury's text.
std::string jury_text(const Outcome& outcome);

// The verdict line first, then the jury's text.
std::string verdict_message(const Outcome& outcome);

// The problem of a call that cannot be read, with the protocol's usage.
std::string call_problem(const Protocol& protocol, const std::string& what);
