#include "judge/grade.h"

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
    bool can_wait = false;    // a pipe: its reads could wait for ever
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

// A path that would not open, in words: the program's own codes lump some
// of these together.
std::string open_failure_text(HostResult result, HostOpenProblem problem)
{
    switch (problem) {
    case HostOpenProblem::link_loop: return "its symbolic links lead round in a loop (or are too many)";
    case HostOpenProblem::name_too_long: return "its name is longer than the system takes";
    case HostOpenProblem::none: case HostOpenProblem::not_there: case HostOpenProblem::socket:
    case HostOpenProblem::other: break;
    }
    return host_failure_text(result);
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
    HostOpenProblem why = HostOpenProblem::none;
    HostResult result = os_open_at_once(path, &file->handle, &kind, &why);
    if (why == HostOpenProblem::socket) {
        *problem = concat({"the answer file ", quoted(path), " is a socket, not a regular file"});
        return false;
    }
    if (result != 0) {
        *problem = concat({"cannot open the answer file ", quoted(path), ": ", open_failure_text(result, why)});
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

// Only a regular file is read as a contestant's output file.
bool output_kind_fits(const char* path, HostFileKind kind, std::string* problem)
{
    if (kind == HostFileKind::regular)
        return true;
    *problem = concat({"the contestant's output ", quoted(path), " is ", kind_text(kind), ", not a regular file"});
    return false;
}

// The contestant's output: a regular file, or on standard input a regular
// file or a pipe, is read where it is. Anything else (a FIFO or a device,
// which could keep the run waiting or reading forever) is a judge error,
// and so is an output that is there but will not open.
bool open_output(const char* path, JudgeFile* file, std::string* problem)
{
    if (path == nullptr) {
        // The judge hands the output there: without it, the judge's call
        // failed, not the contestant's program.
        if (!os_standard_handle_given(HOST_STDIN)) {
            *problem = "standard input is closed: the contestant's output must come on it";
            return false;
        }
        file->handle = HOST_STDIN;
        HostFileKind kind = os_kind_of(HOST_STDIN);
        file->can_wait = kind == HostFileKind::pipe;
        if (kind == HostFileKind::regular || kind == HostFileKind::pipe)
            return true;
        *problem = std::string("standard input is ") + kind_text(kind) +
                   ": the contestant's output must come as a regular file or a pipe";
        return false;
    }
    HostFileKind kind = HostFileKind::other;
    HostOpenProblem why = HostOpenProblem::none;
    HostResult result = os_open_at_once(path, &file->handle, &kind, &why);
    // An output that is not there (nothing by its name, or a folder on its
    // way that is a file) is the one open failure that is the contestant's
    // (no output written), not the judge's.
    if (why == HostOpenProblem::not_there) {
        file->open_result = CODE_NO_SUCH_FILE;
        return true;
    }
    if (why == HostOpenProblem::socket) {
        *problem = concat({"the contestant's output ", quoted(path), " is a socket, not a regular file"});
        return false;
    }
    if (result != 0) {
        *problem = concat(
            {"cannot open the contestant's output ", quoted(path), ": ", open_failure_text(result, why)});
        return false;
    }
    file->opened_here = true;
    if (output_kind_fits(path, kind, problem))
        return true;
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

// The answer file is read at positions of the run's own, so that its check
// reads the one handle under both names; a contestant's output that can
// wait is read under the bound.
const Run& run_on(const JudgeFile& reference, const JudgeFile& contestant, bool contestant_is_answer,
                  HostBound* bound)
{
    start_keeping_lines(&run_space.lines);
    const EmbeddedFile files[] = {
        {REFERENCE_FILE_NAME, reference.handle, reference.open_result, true, nullptr, keep_lines,
         &run_space.lines.answer},
        {CONTESTANT_FILE_NAME, contestant.handle, contestant.open_result, contestant_is_answer,
         contestant.can_wait ? bound : nullptr, keep_lines, &run_space.lines.output},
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

// Whether the text is a plain decimal number: digits, with at most one
// point among or after them. strtod alone would also take signs, blanks,
// exponents, hexadecimal, "inf" and "nan".
bool is_plain_decimal(const char* text)
{
    int digits = 0;
    int points = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9')
            ++digits;
        else if (*c == '.' && points == 0)
            ++points;
        else
            return false;
    }
    return digits > 0;
}

// The time limit from the environment; false with the reason when the
// setting is no decimal number of seconds above 0 and at most MAX_TIME_LIMIT.
bool time_limit(double* seconds, std::string* problem)
{
    const char* setting = std::getenv(TIME_LIMIT_VARIABLE);
    *seconds = DEFAULT_TIME_LIMIT;
    if (setting == nullptr)
        return true;
    double value = is_plain_decimal(setting) ? std::strtod(setting, nullptr) : 0;
    if (!(value > 0 && value <= MAX_TIME_LIMIT)) {
        *problem = concat({TIME_LIMIT_VARIABLE, "='", setting,
                           "' is not a number of seconds above 0 and at most 86400 (digits, and a point if need be)"});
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

// The answer file's bytes, from its start, up to MOST_ANSWER_BYTES: an
// answer file is a line of at most 100 values and one more; past that much
// the warnings speak of its start alone. False when a read failed.
constexpr std::size_t MOST_ANSWER_BYTES = std::size_t{1} << 20;

// Up to MOST_ANSWER_BYTES of the answer file from its start; 0 or the
// failed read's result.
HostResult read_answer_bytes(HostHandle handle, std::string* bytes)
{
    std::uint8_t block[4096];
    std::int64_t offset = 0;
    while (bytes->size() < MOST_ANSWER_BYTES) {
        std::uint16_t got = 0;
        HostResult result = os_read_at(handle, offset, block, sizeof block, &got);
        if (result != 0)
            return result;
        if (got == 0)
            break;
        bytes->append(reinterpret_cast<const char*>(block), got);
        offset += got;
    }
    return 0;
}

Outcome check_open_answer(const char* path, const JudgeFile& answer, Language language)
{
    // The one handle under both names, each read at its own position: no
    // second descriptor, where a judge may allow only a few.
    const Run& check = run_on(answer, answer, true, nullptr);
    for (HostResult failure : check.embedded.read_failure)
        if (failure != 0)
            return answer_error(concat({"cannot read the answer file ", quoted(path), ": ", host_failure_text(failure)}));
    ExplainFacts facts{os_size_of(answer.handle), os_size_of(answer.handle)};
    std::string what_is_wrong = explain_answer_check(check.snapshot, facts, language);
    Outcome checked = outcome_of_reference_check(end_of(check), output_of(check), check.embedded.output_cut,
                                                 path, what_is_wrong);
    if (checked.is_verdict) {
        // The warnings read the file from its start, at positions of their
        // own: the run's handle keeps its position.
        std::string bytes;
        HostResult failure = read_answer_bytes(answer.handle, &bytes);
        if (failure != 0)
            return answer_error(
                concat({"cannot read the answer file ", quoted(path), " again: ", host_failure_text(failure)}));
        checked.warnings = render_facts(
            warnings_of_answer_file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), language);
    }
    return checked;
}

Outcome grade_open_output(const char* answer_path, const JudgeFile& answer, const char* output_path,
                          const JudgeFile& output, HostBound* bound, Language language)
{
    const Run& graded = run_on(answer, output, false, bound);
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
        outcome.explanation = explain_run(graded.snapshot, facts, language);
        return outcome;
    }
    Outcome outcome = outcome_of_run(end_of(graded), output_of(graded), graded.embedded.output_cut);
    if (outcome.is_verdict)
        outcome.explanation = explain_run(graded.snapshot, facts, language);
    return outcome;
}

// The time bound of one call: armed only once an output that can wait is
// open, as reading regular files always comes to an end.
struct CallBound {
    double seconds;
    bool armed;
    HostBound bound;
};

// Opens both files, grades the output (after the answer file's check, when
// asked for: the output is not read before the answer file passes) and
// closes them again. With a bound, reads of an output that can wait end at
// its deadline.
Outcome grade_pair(const char* answer_path, const char* output_path, bool check_answer_first, CallBound* bound,
                   Language language)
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
        HostBound* output_bound = nullptr;
        if (bound != nullptr && output.can_wait) {
            bound->bound = HostBound{os_seconds_now() + bound->seconds, false, false};
            bound->armed = true;
            output_bound = &bound->bound;
        }
        if (check_answer_first)
            outcome = check_open_answer(answer_path, answer, language);
        if (!check_answer_first || outcome.is_verdict) {
            std::string warnings = std::move(outcome.warnings);
            outcome = grade_open_output(answer_path, answer, output_path, output, output_bound, language);
            outcome.warnings = std::move(warnings);
        }
    }
    close_judge_file(answer);
    close_judge_file(output);
    return outcome;
}

} // namespace

Outcome check_answer_file(const char* answer_path, Language language)
{
    JudgeFile answer;
    std::string problem;
    if (!open_answer(answer_path, &answer, &problem))
        return answer_error(problem);
    Outcome outcome = check_open_answer(answer_path, answer, language);
    close_judge_file(answer);
    return outcome;
}

Outcome grade_output(const char* answer_path, const char* output_path, Language language)
{
    return grade_pair(answer_path, output_path, false, nullptr, language);
}

Outcome grade_opened_output(const char* answer_path, HostHandle output, HostResult open_result, const char* label,
                            Language language)
{
    JudgeFile answer;
    JudgeFile contestant;
    contestant.handle = output;
    contestant.open_result = open_result;
    std::string problem;
    Outcome outcome;
    if (!open_answer(answer_path, &answer, &problem))
        outcome = answer_error(problem);
    else if (open_result == 0 && !output_kind_fits(label, os_kind_of(output), &problem))
        outcome = judge_error(problem);
    else
        outcome = grade_open_output(answer_path, answer, label, contestant, nullptr, language);
    close_judge_file(answer);
    return outcome;
}

Outcome grade_files(const char* answer_path, const char* output_path, Language language)
{
    CallBound bound{};
    std::string problem;
    if (!time_limit(&bound.seconds, &problem))
        return judge_error(problem);
    Outcome outcome = grade_pair(answer_path, output_path, true, &bound, language);
    if (!bound.armed)
        return outcome;
    if (bound.bound.passed)
        return judge_error(time_limit_problem(bound.seconds));
    if (output_path == nullptr)
        os_drain_input(bound.bound);
    if (bound.bound.unkept) {
        // Not silently: the jury learns that a pipe that never closed would
        // have kept the adapter until the judge's own limit.
        std::string note = concat({JUDGE_NAME, ": note: the system would not let standard input be waited on "
                                               "with a limit, so it was read without the time bound\n"});
        (outcome.is_verdict ? outcome.explanation : outcome.problem) += note;
    }
    return outcome;
}
