/*
 * Runs the grader as a child process inside a fresh temporary directory and checks how it ended,
 * for end-to-end tests. The command may be prefixed by words from TAMOR_RUNNER and by a per-run
 * wrapper. Workdir creates the temporary tree and its case subdirectory, which becomes the child's
 * working directory and holds the files tests place there. run_grader builds the command, wires
 * stdin to /dev/null, stderr to the directory's stderr file and stdout by StdoutKind, forks, reads
 * any pipe, then waits under one shared deadline and reads the results back. The optional
 * while_running callback sees the pid mid-run, for example to call wait_until_blocked, and
 * ended_with or ended_with_status turn the RunResult into a gtest assertion.
 */
#include "tests/e2e/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TAMOR_GRADER_DEFAULT
// Used when TAMOR_GRADER is unset or empty; execvp looks up a name without a slash on PATH.
#define TAMOR_GRADER_DEFAULT "tamor-grader"
#endif

namespace e2e {

namespace {

// Generous: a sanitized build under strace is slow, but nothing may hang.
constexpr auto RUN_TIME_LIMIT = std::chrono::seconds(30);
// Bounds only the /proc polling in wait_until_blocked, not the run itself.
constexpr auto BLOCK_WAIT_LIMIT = std::chrono::seconds(10);

// Splits TAMOR_RUNNER on whitespace, with no quoting, so "strace -f" gives {"strace", "-f"}; an
// unset, empty or all-blank value gives no words, and runner_is_set is false for each of these.
std::vector<std::string> runner_words()
{
    std::vector<std::string> words;
    const char* runner = std::getenv("TAMOR_RUNNER");
    if (runner == nullptr)
        return words;
    std::istringstream in(runner);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string grader_path()
{
    const char* path = std::getenv("TAMOR_GRADER");
    return path != nullptr && *path != '\0' ? path : TAMOR_GRADER_DEFAULT;
}

// Reads raw bytes; a missing or unreadable path, such as a vanished /proc entry, yields an empty
// string rather than an error.
std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads errno at call time, so it must come straight after the failing call.
std::string system_error(const char* what, const std::string& name)
{
    return std::string(what) + " " + name + ": " + std::strerror(errno);
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_child(const RunOptions& options, const std::string& dir, int in_fd, int out_fd,
                              int err_fd, char* const* argv)
{
    // Exit code 126 marks a failed chdir, apart from 127 for a failed exec.
    if (chdir(dir.c_str()) != 0)
        _exit(126);
    // The sources were opened O_CLOEXEC, but dup2 clears that flag on 0, 1 and 2, so only the
    // standard handles survive exec.
    dup2(in_fd, STDIN_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (options.out == StdoutKind::closed)
        close(STDOUT_FILENO);
    else
        dup2(out_fd, STDOUT_FILENO);

    // An ignored disposition and a blocked mask both survive fork and exec, so SIGPIPE is reset to
    // default and every signal is unblocked; SIGINT starts ignored only when the options ask for
    // it.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = options.sigint_ignored ? SIG_IGN : SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execvp(argv[0], argv);
    // Reports through write rather than stdio, which is not async-signal-safe here.
    static const char failed[] = "e2e: cannot start the program\n";
    ssize_t ignored = write(STDERR_FILENO, failed, sizeof failed - 1);
    (void)ignored;
    _exit(127);
}

// Reads the pipe until every writer has closed it or the time is up.
void collect_pipe(int fd, std::chrono::steady_clock::time_point deadline, std::string* out)
{
    // Stops on timeout, poll error, end of file or read error; end of file comes only once every
    // holder of the write end, including any descendant of the grader, has closed it. The time
    // left is recomputed each turn so the total stays within the deadline.
    char block[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd ready{fd, POLLIN, 0};
        int n = poll(&ready, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        out->append(block, static_cast<std::size_t>(got));
    }
}

// Polls with WNOHANG every 2 ms instead of blocking, so the deadline holds; on timeout the child
// is killed and reaped. Exit(3) gives exited true, status 3, signal 0; death by SIGKILL gives
// exited false, status -1, signal 9.
void await_end(pid_t pid, std::chrono::steady_clock::time_point deadline, RunResult* result)
{
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return; // finished stays false
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result->finished = true;
    result->exited = WIFEXITED(status);
    result->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

::testing::AssertionResult common_checks(const RunResult& run, int status)
{
    // Checks run in order timeout, signal, status, then stderr; stderr must be empty only when the
    // grader ran alone, since a runner or wrapper may write there itself.
    if (!run.finished)
        return ::testing::AssertionFailure() << "did not end in time and was killed: " << run.argv;
    if (!run.exited)
        return ::testing::AssertionFailure() << "ended by signal " << run.signal << ": " << run.argv;
    if (run.exit_status != status)
        return ::testing::AssertionFailure()
               << "exit status " << run.exit_status << ", expected " << status << "\n  stdout: \""
               << escaped(run.out) << "\"\n  stderr: " << run.err << "\n  command: " << run.argv;
    if (run.err_is_programs && !run.err.empty())
        return ::testing::AssertionFailure() << "wrote to standard error: " << run.err;
    return ::testing::AssertionSuccess();
}

} // namespace

bool runner_is_set() { return !runner_words().empty(); }

Workdir::Workdir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tamor-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << system_error("mkdtemp", pattern);
        return;
    }
    // The real path: strace matches a file descriptor by its resolved name.
    char* real = realpath(pattern.c_str(), nullptr);
    // Falls back to the unresolved pattern if realpath fails.
    root_ = real != nullptr ? real : pattern;
    std::free(real);
    // If mkdtemp failed, root_ stays empty and the destructor removes nothing.
    case_dir_ = root_ + "/case";
    if (mkdir(case_dir_.c_str(), 0755) != 0)
        ADD_FAILURE() << system_error("mkdir", case_dir_);
}

Workdir::~Workdir()
{
    if (root_.empty())
        return;
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; leftovers are ignored.
    std::filesystem::remove_all(root_, ignored);
}

// A name with slashes reaches into directories made by make_dir, as "sub/a".
std::string Workdir::path_of(std::string_view name) const { return case_dir_ + "/" + std::string(name); }

void Workdir::write_file(std::string_view name, std::string_view bytes) const
{
    // Truncates any existing file; the stream state covers both open and write failures.
    std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << path_of(name);
}

void Workdir::make_dir(std::string_view name) const
{
    if (mkdir(path_of(name).c_str(), 0755) != 0)
        ADD_FAILURE() << system_error("mkdir", path_of(name));
}

void Workdir::make_fifo(std::string_view name) const
{
    if (mkfifo(path_of(name).c_str(), 0644) != 0)
        ADD_FAILURE() << system_error("mkfifo", path_of(name));
}

void Workdir::make_symlink(std::string_view target, std::string_view name) const
{
    if (symlink(std::string(target).c_str(), path_of(name).c_str()) != 0)
        ADD_FAILURE() << system_error("symlink", path_of(name));
}

RunResult run_grader(const Workdir& dir, const RunOptions& options)
{
    RunResult result;
    // Order is runner words, wrapper, grader: TAMOR_RUNNER "valgrind -q" with no wrapper gives
    // "valgrind -q tamor-grader". The char pointers point into words, which lives until return.
    std::vector<std::string> words = runner_words();
    words.insert(words.end(), options.wrapper.begin(), options.wrapper.end());
    words.push_back(grader_path());
    result.err_is_programs = words.size() == 1;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
        result.argv += (result.argv.empty() ? "" : " ") + word;
    }
    argv.push_back(nullptr);

    int pipe_ends[2] = {-1, -1};
    int out_fd = -1;
    switch (options.out) {
    case StdoutKind::pipe:
    case StdoutKind::widowed_pipe:
        // widowed_pipe closes the read end at once, so the grader writes to a pipe with no reader
        // and meets the default SIGPIPE restored in the child.
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << system_error("pipe2", "");
            return result;
        }
        out_fd = pipe_ends[1];
        if (options.out == StdoutKind::widowed_pipe) {
            close(pipe_ends[0]);
            pipe_ends[0] = -1;
        }
        break;
    case StdoutKind::file:
        out_fd = open(dir.stdout_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
    case StdoutKind::full_device:
        // Writes to /dev/full fail with ENOSPC.
        out_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case StdoutKind::null_device:
        out_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
    case StdoutKind::closed:
        break;
    }
    int err_fd = open(dir.stderr_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Only the closed kind may leave out_fd at -1.
    if (err_fd < 0 || in_fd < 0 || (options.out != StdoutKind::closed && out_fd < 0)) {
        ADD_FAILURE() << system_error("cannot set up the standard handles in", dir.case_dir());
        return result;
    }

    // Taken before fork and shared by pipe reading and waiting, so the whole run is bounded by one
    // limit.
    auto deadline = std::chrono::steady_clock::now() + RUN_TIME_LIMIT;
    pid_t pid = fork();
    if (pid == 0)
        start_child(options, dir.case_dir(), in_fd, out_fd, err_fd, argv.data());
    // The parent must drop its write end, or collect_pipe would never see end of file.
    if (out_fd >= 0)
        close(out_fd);
    close(err_fd);
    close(in_fd);
    if (pid < 0) {
        ADD_FAILURE() << system_error("fork", "");
        if (pipe_ends[0] >= 0)
            close(pipe_ends[0]);
        return result;
    }

    // Runs before the pipe is read, while the child is usually still alive.
    if (options.while_running)
        options.while_running(pid);
    if (pipe_ends[0] >= 0) {
        collect_pipe(pipe_ends[0], deadline, &result.out);
        close(pipe_ends[0]);
    }
    await_end(pid, deadline, &result);
    // Read only after the child has ended, so the file is complete.
    if (options.out == StdoutKind::file)
        result.out = read_whole(dir.stdout_path());
    result.err = read_whole(dir.stderr_path());
    return result;
}

// Polls /proc every 2 ms for up to 10 s until the child sleeps with SIGINT caught or ignored; seen
// keeps the last state and wchan for failure messages.
bool wait_until_blocked(pid_t pid, std::string* seen)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    auto deadline = std::chrono::steady_clock::now() + BLOCK_WAIT_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string stat = read_whole(proc + "/stat");
        // The command name may hold spaces or ')', so the state is found after the last ')': "12
        // (a) b) S 1" gives 'S'. A vanished process reads empty and gives '?'.
        std::size_t name_end = stat.rfind(')');
        char state = name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
        // SIGINT is signal 2: bit 1 of the masks. Caught means the grader's
        // handling is in place; ignored means it was started that way.
        unsigned long long caught = 0, ignored = 0;
        std::istringstream status(read_whole(proc + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0)
                caught = std::stoull(line.substr(7), nullptr, 16);
            else if (line.rfind("SigIgn:", 0) == 0)
                ignored = std::stoull(line.substr(7), nullptr, 16);
        }
        *seen = std::string("state ") + state + ", wchan " + read_whole(proc + "/wchan");
        if (state == 'S' && ((caught | ignored) & 2) != 0)
            return true;
        // A zombie or vanished process can no longer block, so waiting further is pointless.
        if (state == 'Z' || state == '?')
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string read_file(const std::string& path) { return read_whole(path); }

// CR, LF, backslash and quote get escapes, printable ASCII stays, and any other byte becomes
// uppercase hex, so 0x07 gives "\x07" and 0xFF gives "\xFF".
std::string escaped(std::string_view bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\' || byte == '"') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text;
}

::testing::AssertionResult ended_with(const RunResult& run, std::string_view out, int status)
{
    // Common checks go first, so a wrong status is reported together with stdout and stderr.
    if (auto common = common_checks(run, status); !common)
        return common;
    if (run.out != out)
        return ::testing::AssertionFailure() << "standard output differs\n  actual:   \"" << escaped(run.out)
                                             << "\"\n  expected: \"" << escaped(out) << "\"";
    // A second look, independent of the expected bytes: a report is the
    // last line, 33 bytes, and its three digits are the exit status.
    std::size_t report = run.out.find("Runtime error ");
    if (report != std::string::npos) {
        std::string_view line = std::string_view(run.out).substr(report);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", run.exit_status);
        // The line runs from the first "Runtime error " to the end of output; with exit status 7
        // the digits "007" must sit at offsets 14 to 16, right after that 14-byte prefix, and
        // bytes 30 to 32 must be ".\r\n".
        if (line.size() != 33 || line.substr(14, 3) != digits || line.substr(30) != ".\r\n")
            return ::testing::AssertionFailure() << "the report line is not the 33-byte last line showing status "
                                                 << run.exit_status << ": \"" << escaped(line) << "\"";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ended_with_status(const RunResult& run, int status) { return common_checks(run, status); }

} // namespace e2e
