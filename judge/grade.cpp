#include "judge/grade.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grader/grading.h"
#include "host/embedded.h"
#include "host/os.h"
#include "explain/explain.h"
#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/output.h"

namespace {

// One of the judge's files as a grading run gets it: an open handle or the
// failure met opening it.
struct JudgeFile {
    HostHandle handle = -1;
    HostResult open_result = 0;
    bool opened_here = false; // ours to close, unlike standard input
};

void close_judge_file(JudgeFile& file)
{
    if (file.opened_here && file.open_result == 0)
        os_close(file.handle);
    file = JudgeFile{};
}

// A failed host call in words, with the program's code for it.
std::string host_failure_text(HostResult result)
{
    bool device = (result & HOST_DEVICE_FAILURE) != 0;
    return code_text(device ? on_device_failure(result & 0x7FFF) : result);
}

const char* kind_text(HostFileKind kind)
{
    switch (kind) {
    case HostFileKind::regular: return "a regular file";
    case HostFileKind::pipe: return "a FIFO or socket";
    case HostFileKind::directory: return "a folder";
    case HostFileKind::device: return "a device";
    case HostFileKind::other: break;
    }
    return "not a regular file";
}

std::string quoted(const char* path)
{
    std::string text(1, '\'');
    text += path;
    text += '\'';
    return text;
}

// The answer file: a regular file that opens, or a judge error.
bool open_answer(const char* path, JudgeFile* file, std::string* problem)
{
    HostFileKind kind = HostFileKind::other;
    HostResult result = os_open_at_once(path, &file->handle, &kind);
    if (result != 0) {
        *problem = concat({"cannot open the answer file ", quoted(path), ": ", host_failure_text(result)});
        return false;
    }
    file->opened_here = true;
    if (kind != HostFileKind::regular) {
        *problem = concat({"the answer file ", quoted(path), " is ", kind_text(kind), ", not a regular file"});
        close_judge_file(*file);
        return false;
    }
    return true;
}

// The contestant's output: a regular file, or on standard input a regular
// file or a pipe, is read where it is. Anything else (a FIFO or a device,
// which could keep the run waiting or reading forever) is a judge error,
// and so is an output that is there but will not open.
bool open_output(const char* path, JudgeFile* file, std::string* problem)
{
    if (path == nullptr) {
        if (!os_standard_handle_given(HOST_STDIN)) {
            file->open_result = CODE_NO_SUCH_FILE; // no output at all, as a file that is not there
            return true;
        }
        file->handle = HOST_STDIN;
        HostFileKind kind = os_kind_of(HOST_STDIN);
        if (kind == HostFileKind::regular || kind == HostFileKind::pipe)
            return true;
        *problem = std::string("standard input is ") + kind_text(kind) +
                   ": the contestant's output must come as a regular file or a pipe";
        return false;
    }
    HostFileKind kind = HostFileKind::other;
    HostResult result = os_open_at_once(path, &file->handle, &kind);
    // A file that is not there is the one open failure that is the
    // contestant's (no output written), not the judge's.
    if (result == CODE_NO_SUCH_FILE) {
        file->open_result = CODE_NO_SUCH_FILE;
        return true;
    }
    if (result != 0) {
        *problem = concat({"cannot open the contestant's output ", quoted(path), ": ", host_failure_text(result)});
        return false;
    }
    file->opened_here = true;
    if (kind == HostFileKind::regular)
        return true;
    *problem = concat({"the contestant's output ", quoted(path), " is ", kind_text(kind), ", not a regular file"});
    close_judge_file(*file);
    return false;
}

void grading_run(void*)
{
    start_run();
    run_grading();
}

// One grading run in this thread, on the two files handed over under the
// grader's names, with its records kept for the explanation.
struct Run {
    EmbeddedRun embedded;
    RunLines lines;
    RunSnapshot snapshot;
};

constexpr int REFERENCE_SLOT = 0;
constexpr int CONTESTANT_SLOT = 1;

// Kept out of the stack: a checker may be given very little of it.
thread_local Run run_space;

const Run& run_on(const JudgeFile& reference, const JudgeFile& contestant)
{
    start_keeping_lines(&run_space.lines);
    const EmbeddedFile files[] = {
        {REFERENCE_FILE_NAME, reference.handle, reference.open_result, keep_lines, &run_space.lines.answer},
        {CONTESTANT_FILE_NAME, contestant.handle, contestant.open_result, keep_lines, &run_space.lines.output},
    };
    run_embedded(grading_run, nullptr, files, 2, &run_space.embedded);
    run_space.snapshot = take_run_snapshot(&run_space.lines);
    return run_space;
}

TextView output_of(const Run& run) { return TextView(run.embedded.output, run.embedded.output_kept); }

RunEnd end_of(const Run& run) { return RunEnd{true, run.embedded.exit_status}; }

std::string time_limit_problem(double limit)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limit);
    return concat({"the grading run did not end within the time limit of ", seconds, " s (", TIME_LIMIT_VARIABLE, ")"});
}

// The time limit from the environment; false with the reason when the
// setting is no positive number of seconds.
bool time_limit(double* seconds, std::string* problem)
{
    const char* setting = std::getenv(TIME_LIMIT_VARIABLE);
    *seconds = DEFAULT_TIME_LIMIT;
    if (setting == nullptr)
        return true;
    char* end = nullptr;
    double value = std::strtod(setting, &end);
    if (end == setting || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 86400) {
        *problem = concat({TIME_LIMIT_VARIABLE, "='", setting, "' is not a number of seconds above 0 and at most 86400"});
        return false;
    }
    *seconds = value;
    return true;
}

Outcome answer_error(const std::string& problem)
{
    Outcome outcome = judge_error(problem);
    outcome.answer_unusable = true;
    return outcome;
}

Outcome check_open_answer(const char* path, const JudgeFile& answer)
{
    // Through a second handle of its own: the two readings must not share a
    // file position.
    JudgeFile second;
    std::string problem;
    if (!open_answer(path, &second, &problem))
        return answer_error(problem);
    const Run& check = run_on(answer, second);
    close_judge_file(second);
    for (HostResult failure : check.embedded.read_failure)
        if (failure != 0)
            return answer_error(concat({"cannot read the answer file ", quoted(path), ": ", host_failure_text(failure)}));
    ExplainFacts facts{os_size_of(answer.handle), os_size_of(answer.handle)};
    std::string what_is_wrong = explain_answer_check(check.snapshot, facts);
    Outcome checked = outcome_of_reference_check(end_of(check), output_of(check), check.embedded.output_cut,
                                                 path, what_is_wrong);
    if (checked.is_verdict) {
        HostResult rewound = os_rewind(answer.handle);
        if (rewound != 0)
            return answer_error(
                concat({"cannot read the answer file ", quoted(path), " again: ", host_failure_text(rewound)}));
    }
    return checked;
}

Outcome grade_open_output(const char* answer_path, const JudgeFile& answer, const char* output_path,
                          const JudgeFile& output)
{
    const Run& graded = run_on(answer, output);
    ExplainFacts facts{os_size_of(answer.handle), output.open_result == 0 ? os_size_of(output.handle) : -1};
    if (graded.embedded.read_failure[REFERENCE_SLOT] != 0)
        return answer_error(concat({"cannot read the answer file ", quoted(answer_path), ": ",
                                    host_failure_text(graded.embedded.read_failure[REFERENCE_SLOT])}));
    HostResult failure = graded.embedded.read_failure[CONTESTANT_SLOT];
    if (failure != 0) {
        // The contestant's output was there and could not be read: whatever
        // the run made of it, no score may stand on it.
        Outcome outcome = judge_error(concat({"cannot read the contestant's output ",
                                              output_path != nullptr ? quoted(output_path) : "on standard input",
                                              ": ", host_failure_text(failure)}));
        outcome.explanation = explain_run(graded.snapshot, facts);
        return outcome;
    }
    Outcome outcome = outcome_of_run(end_of(graded), output_of(graded), graded.embedded.output_cut);
    if (outcome.is_verdict)
        outcome.explanation = explain_run(graded.snapshot, facts);
    return outcome;
}

// Opens both files, grades the output (after the answer file's check, when
// asked for: the output is not read before the answer file passes) and
// closes them again.
Outcome grade_pair(const char* answer_path, const char* output_path, bool check_answer_first)
{
    JudgeFile answer;
    JudgeFile output;
    std::string problem;
    Outcome outcome;
    if (!open_answer(answer_path, &answer, &problem)) {
        outcome = answer_error(problem);
    } else if (!open_output(output_path, &output, &problem)) {
        outcome = judge_error(problem);
    } else {
        if (check_answer_first)
            outcome = check_open_answer(answer_path, answer);
        if (!check_answer_first || outcome.is_verdict)
            outcome = grade_open_output(answer_path, answer, output_path, output);
    }
    close_judge_file(answer);
    close_judge_file(output);
    return outcome;
}

} // namespace

Outcome check_answer_file(const char* answer_path)
{
    JudgeFile answer;
    std::string problem;
    if (!open_answer(answer_path, &answer, &problem))
        return answer_error(problem);
    Outcome outcome = check_open_answer(answer_path, answer);
    close_judge_file(answer);
    return outcome;
}

Outcome grade_output(const char* answer_path, const char* output_path)
{
    return grade_pair(answer_path, output_path, false);
}

Outcome grade_files(const char* answer_path, const char* output_path)
{
    double limit = 0;
    std::string problem;
    if (!time_limit(&limit, &problem))
        return judge_error(problem);
    // Without a timer (a sandbox that refuses every kind) the judge's own
    // limit is the only one; the grading is no less right for it.
    os_arm_time_bound(limit);

    Outcome outcome = grade_pair(answer_path, output_path, true);
    bool timed_out = os_time_bound_passed();
    if (output_path == nullptr && !timed_out)
        os_drain_input();
    os_disarm_time_bound();
    return timed_out ? judge_error(time_limit_problem(limit)) : outcome;
}
