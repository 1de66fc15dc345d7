#include "judge/run.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grader/grading.h"
#include "judge/explain.h"
#include "host/host.h"
#include "textio/fatal.h"
#include "textio/output.h"

namespace {

// The grader writes at most a few lines; far more than that is kept so that
// a foreign output still shows, and whatever goes beyond is read and dropped.
constexpr std::size_t CAPTURE_SIZE = 4096;
// The child's status when it could not even start the grading run; its
// reason goes to the pipe, so the parent reports it as any other failure.
constexpr int CHILD_SETUP_FAILED = 127;
// The grading run's calls go a few frames deep and hold no large locals.
constexpr std::size_t CHILD_STACK_SIZE = 128 * 1024;

bool stdin_given;
bool stdout_given;
char captured[CAPTURE_SIZE];
char dropped[CAPTURE_SIZE];

std::string system_problem(std::string_view what)
{
    std::string text(what);
    text += ": ";
    text += std::strerror(errno);
    return text;
}

bool is_open(int fd) { return !(fcntl(fd, F_GETFD) == -1 && errno == EBADF); }

bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A judge may hand over a non-blocking stream: wait for room.
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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
    errno = 0;
    double value = std::strtod(setting, &end);
    if (end == setting || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 || value > 86400) {
        *problem = std::string(TIME_LIMIT_VARIABLE) + "='" + setting +
                   "' is not a number of seconds above 0 and at most 86400";
        return false;
    }
    *seconds = value;
    return true;
}

std::string time_limit_problem(double limit)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limit);
    return std::string("the grading run did not end within the time limit of ") + seconds + " s (" +
           TIME_LIMIT_VARIABLE + ") and was killed";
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

// One of the judge's files as the grading run gets it: an open handle or
// the failure met opening it.
struct JudgeFile {
    HostHandle handle = -1;
    HostResult open_result = 0;
    bool opened_here = false; // ours to close, unlike standard input
};

void close_judge_file(JudgeFile& file)
{
    if (file.opened_here && file.open_result == 0)
        host_close(file.handle);
    file = JudgeFile{};
}

// The reference answers: a regular file that opens, or a judge error.
bool open_reference(const char* path, JudgeFile* file, std::string* problem)
{
    HostFileKind kind = HostFileKind::other;
    HostResult result = host_open_at_once(path, &file->handle, &kind);
    if (result != 0) {
        *problem = "cannot open the answer file '" + std::string(path) + "': " + host_failure_text(result);
        return false;
    }
    file->opened_here = true;
    if (kind != HostFileKind::regular) {
        *problem = "the answer file '" + std::string(path) + "' is " + kind_text(kind) + ", not a regular file";
        close_judge_file(*file);
        return false;
    }
    return true;
}

// The contestant's output: a regular file or a pipe is read where it is; a
// file that cannot be opened is the grader's to judge; anything else (a
// FIFO or a device, which could keep the run waiting or reading forever)
// is a judge error.
bool open_contestant(const char* path, JudgeFile* file, std::string* problem)
{
    HostFileKind kind = HostFileKind::other;
    if (path == nullptr) {
        if (!stdin_given) {
            file->open_result = 2; // no output at all, as a file that is not there
            return true;
        }
        file->handle = HOST_STDIN;
        kind = host_kind_of(HOST_STDIN);
        if (kind == HostFileKind::regular || kind == HostFileKind::pipe)
            return true;
        *problem = std::string("standard input is ") + kind_text(kind) +
                   ": the contestant's output must come as a regular file or a pipe";
        return false;
    }
    file->open_result = host_open_at_once(path, &file->handle, &kind);
    if (file->open_result != 0)
        return true;
    file->opened_here = true;
    if (kind == HostFileKind::regular)
        return true;
    *problem = "the contestant's output '" + std::string(path) + "' is " + kind_text(kind) + ", not a regular file";
    close_judge_file(*file);
    return false;
}

// What the child is given; it runs in the adapter's memory, so plain
// pointers to the adapter's data are good.
struct ChildTask {
    pid_t parent;
    const JudgeFile* reference;
    const JudgeFile* contestant;
    int write_end;
    double seconds_left;
};

// A failure before the grading run could start: its words go to the pipe
// for the adapter to report, without allocating (the adapter's heap is
// shared, and the adapter may be inside it).
[[noreturn]] void child_setup_failed(int report_fd, const char* what)
{
    const char* why = std::strerror(errno);
    write_all(report_fd, what, std::strlen(what));
    write_all(report_fd, ": ", 2);
    write_all(report_fd, why, std::strlen(why));
    write_all(report_fd, "\r\n", 2);
    _exit(CHILD_SETUP_FAILED);
}

// The child's side: the grading run keeps its state in process-wide
// variables and ends the process itself, so it only ever runs here, on the
// files handed over to it and nothing else. It runs in the adapter's memory
// while the adapter waits for it (no copy of its pages to make or fault
// in), with a descriptor table and signal handling of its own.
int run_child(void* argument)
{
    const ChildTask& task = *static_cast<const ChildTask*>(argument);
    // A child left running by a killed adapter would hold the judge's files
    // and its pipe: it goes with the adapter, even one that died already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        child_setup_failed(task.write_end, "cannot tie the grading run to the adapter");
    if (getppid() != task.parent)
        _exit(CHILD_SETUP_FAILED);
    // The adapter only waits for the child to end: the child keeps the time
    // limit itself, and the timer's signal ends it wherever it waits.
    signal(SIGALRM, SIG_DFL);
    itimerval limit{};
    long long microseconds = static_cast<long long>(std::ceil(task.seconds_left * 1e6));
    limit.it_value.tv_sec = static_cast<time_t>(microseconds / 1000000);
    limit.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    if (setitimer(ITIMER_REAL, &limit, nullptr) != 0)
        child_setup_failed(task.write_end, "cannot set the time limit");
    if (dup2(task.write_end, STDOUT_FILENO) < 0)
        child_setup_failed(task.write_end, "cannot bind the output pipe");
    close(task.write_end);
    host_hand_over(REFERENCE_FILE_NAME, task.reference->handle, task.reference->open_result);
    host_hand_over(CONTESTANT_FILE_NAME, task.contestant->handle, task.contestant->open_result);
    start_run();
    run_grading();
}

// How one grading run in a child ended, with what it wrote.
struct ChildRun {
    bool finished = false; // false: problem says why there is no outcome
    RunEnd end{};
    std::size_t kept = 0;
    bool cut = false;
    std::string problem;
    // The run's own records, left in the memory it shared with the adapter;
    // only a run that ended by itself left them whole.
    bool has_snapshot = false;
    RunSnapshot snapshot{};
};

ChildRun run_grading_in_child(const JudgeFile& reference, const JudgeFile& contestant, double deadline,
                              double limit)
{
    ChildRun run;
    double left = deadline - seconds_now();
    if (left <= 0) {
        run.problem = time_limit_problem(limit);
        return run;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        run.problem = system_problem("cannot create a pipe");
        return run;
    }
    ChildTask task{getpid(), &reference, &contestant, ends[1], left};
    // The child's own stack, in this frame, which the adapter leaves only
    // once the child has ended: the adapter's deeper calls lie below it.
    // (Within the adapter's stack, too, as a sanitizer expects a stack to be.)
    alignas(64) char child_stack[CHILD_STACK_SIZE];
    // The grader writes at most a few lines, far less than a pipe holds,
    // so the child never waits for the adapter to read. The child shares
    // the adapter's memory, errno included, so the adapter only waits
    // meanwhile: a call that could fail and set errno would race the
    // child's. (Not CLONE_VFORK: a signal that dumps core would stay held
    // until the child ended, and the adapter with it.)
    pid_t child = clone(run_child, child_stack + sizeof child_stack, CLONE_VM | SIGCHLD, &task);
    int clone_error = errno;
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        errno = clone_error;
        run.problem = system_problem("cannot start the grading run");
        return run;
    }

    int status = 0;
    // No handler is installed, so the wait is never interrupted: it fails
    // only for a wrong child, and then errno is the adapter's own.
    pid_t waited = waitpid(child, &status, 0);

    // Every byte is read, past what is kept too, so that a foreign output
    // shows as cut rather than as its first part.
    for (;;) {
        bool keeping = run.kept < CAPTURE_SIZE;
        ssize_t got = keeping ? read(ends[0], captured + run.kept, CAPTURE_SIZE - run.kept)
                              : read(ends[0], dropped, sizeof dropped);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            run.problem = system_problem("cannot read the grading run's output");
            break;
        }
        if (got == 0)
            break;
        if (keeping)
            run.kept += static_cast<std::size_t>(got);
        else
            run.cut = true;
    }
    close(ends[0]);

    if (waited < 0)
        run.problem = system_problem("cannot learn how the grading run ended");
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        run.problem = time_limit_problem(limit);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_SETUP_FAILED)
        run.problem = "the grading run could not start: " + plain_lines(std::string_view(captured, run.kept));
    run.finished = run.problem.empty();
    run.end = RunEnd{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)};
    if (run.finished && WIFEXITED(status)) {
        run.snapshot = take_run_snapshot();
        run.has_snapshot = true;
    }
    return run;
}

// Reads a pipe to its end, or until the deadline, dropping the bytes: a
// judge that feeds the contestant's output through a pipe would see its
// last writes fail if the adapter left with bytes unread.
void drain_pipe(int fd, double deadline)
{
    for (;;) {
        double left = deadline - seconds_now();
        pollfd readable{fd, POLLIN, 0};
        int ready = left > 0 ? poll(&readable, 1, static_cast<int>(std::ceil(left * 1000))) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        ssize_t got = read(fd, dropped, sizeof dropped);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
    }
}

std::string_view captured_output(const ChildRun& run) { return std::string_view(captured, run.kept); }

// The grading child runs while the adapter only waits for it: on one CPU,
// each hand-over between them is a local wake-up, where one across CPUs
// costs an interrupt (about 0.1 ms a run on a virtual machine). The child
// inherits the setting. The CPUs allowed before are put back for the
// adapter's own last steps, so that the judge reading its output does not
// have to share its CPU. A failure only costs that time.
class OneCpu {
public:
    OneCpu()
    {
        int cpu = sched_getcpu();
        if (cpu < 0 || sched_getaffinity(0, sizeof allowed_, &allowed_) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu()
    {
        if (pinned_)
            sched_setaffinity(0, sizeof allowed_, &allowed_);
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    cpu_set_t allowed_;
    bool pinned_ = false;
};

// A regular file's size, for the explanation; -1 for what has none.
std::int64_t size_of(const JudgeFile& file)
{
    struct stat info;
    if (file.open_result != 0 || fstat(file.handle, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

Outcome grade_open_files(const char* reference_path, JudgeFile& reference, JudgeFile& contestant)
{
    double limit = 0;
    std::string problem;
    if (!time_limit(&limit, &problem))
        return judge_error(problem);
    double deadline = seconds_now() + limit;
    OneCpu on_one_cpu;

    // The answer file against itself, through a second handle of its own:
    // a usable one always earns the full score.
    JudgeFile second;
    if (!open_reference(reference_path, &second, &problem))
        return judge_error(problem);
    ChildRun check = run_grading_in_child(reference, second, deadline, limit);
    close_judge_file(second);
    if (!check.finished)
        return judge_error(check.problem);
    ExplainFacts facts{size_of(reference), size_of(reference)};
    std::string what_is_wrong = check.has_snapshot ? explain_answer_check(check.snapshot, facts) : "";
    Outcome checked =
        outcome_of_reference_check(check.end, captured_output(check), check.cut, reference_path, what_is_wrong);
    if (!checked.is_verdict)
        return checked;

    if (HostResult rewound = host_rewind(reference.handle); rewound != 0)
        return judge_error("cannot read the answer file '" + std::string(reference_path) +
                           "' again: " + host_failure_text(rewound));
    ChildRun graded = run_grading_in_child(reference, contestant, deadline, limit);
    if (contestant.open_result == 0 && contestant.handle == HOST_STDIN &&
        host_kind_of(HOST_STDIN) == HostFileKind::pipe)
        drain_pipe(STDIN_FILENO, deadline);
    if (!graded.finished)
        return judge_error(graded.problem);
    Outcome outcome = outcome_of_run(graded.end, captured_output(graded), graded.cut);
    if (outcome.is_verdict && graded.has_snapshot)
        outcome.explanation = explain_run(graded.snapshot, ExplainFacts{size_of(reference), size_of(contestant)});
    return outcome;
}

} // namespace

void start_judge_process()
{
    stdin_given = is_open(STDIN_FILENO);
    stdout_given = is_open(STDOUT_FILENO);
    // Closed standard handles get an occupant first, so that no file or pipe
    // opened later takes one of their numbers.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (!is_open(fd))
            open("/dev/null", O_RDWR);
    signal(SIGPIPE, SIG_IGN);
    // Past a judge's file-size limit a write fails and is reported, instead
    // of the signal ending the adapter with no word to the judge.
    signal(SIGXFSZ, SIG_IGN);
    // Ignored, ended children would leave nothing to wait for and the
    // grading run's status would be lost.
    signal(SIGCHLD, SIG_DFL);
}

bool standard_output_given() { return stdout_given; }

Outcome grade_files(const char* reference_path, const char* contestant_path)
{
    JudgeFile reference;
    JudgeFile contestant;
    std::string problem;
    Outcome outcome;
    if (!open_reference(reference_path, &reference, &problem) ||
        !open_contestant(contestant_path, &contestant, &problem))
        outcome = judge_error(problem);
    else
        outcome = grade_open_files(reference_path, reference, contestant);
    close_judge_file(reference);
    close_judge_file(contestant);
    return outcome;
}

bool write_whole_file(const std::string& path, std::string_view text, std::string* problem)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *problem = system_problem("cannot create '" + path + "'");
        return false;
    }
    bool written = write_all(fd, text.data(), text.size());
    if (!written)
        *problem = system_problem("cannot write '" + path + "'");
    if (close(fd) != 0 && written) {
        *problem = system_problem("cannot write '" + path + "'");
        written = false;
    }
    return written;
}

bool write_to_stdout(std::string_view text) { return write_all(STDOUT_FILENO, text.data(), text.size()); }

bool write_to_stderr(std::string_view text) { return write_all(STDERR_FILENO, text.data(), text.size()); }
