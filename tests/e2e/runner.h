// Runs the built grader as a separate process in a folder of its own, the
// way a judge does, and collects what it wrote and how it ended.
//
// TAMOR_GRADER names the program (default: the one this build made).
// TAMOR_RUNNER, when set, is a command put in front of it, e.g. an emulator
// for a build of another platform; words are split at blanks.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// True when a runner prefix is set: only the portable cases make sense then.
bool runner_is_set();

// A fresh temporary folder, removed with everything in it at the end of the
// case. The grader runs in case_dir(); what it writes to a file lands in
// stdout_path(), outside the case folder.
class Workdir {
public:
    Workdir();
    ~Workdir();
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    const std::string& case_dir() const { return case_dir_; }
    std::string stdout_path() const { return root_ + "/stdout"; }
    std::string stderr_path() const { return root_ + "/stderr"; }
    std::string trace_path() const { return root_ + "/trace"; }
    std::string path_of(std::string_view name) const;

    void write_file(std::string_view name, std::string_view bytes) const;
    void make_dir(std::string_view name) const;
    void make_fifo(std::string_view name) const;
    void make_symlink(std::string_view target, std::string_view name) const;

private:
    std::string root_;
    std::string case_dir_;
};

enum class StdoutKind {
    pipe,         // read by the test until the program ends
    file,         // a regular file, read back afterwards
    closed,       // descriptor 1 closed before the program starts
    full_device,  // /dev/full
    null_device,  // /dev/null: a character device that takes every byte
    widowed_pipe, // a pipe whose reading end is closed before the program starts
};

inline void PrintTo(StdoutKind kind, std::ostream* os)
{
    static const char* const NAMES[] = {"pipe", "file", "closed", "full_device", "null_device", "widowed_pipe"};
    *os << NAMES[static_cast<int>(kind)];
}

struct RunOptions {
    StdoutKind out = StdoutKind::pipe;
    // Words put in front of the program, after TAMOR_RUNNER (e.g. strace ...).
    std::vector<std::string> wrapper;
    // Starts the program with SIGINT ignored, as a shell does for a background job.
    bool sigint_ignored = false;
    // Called with the child's process id while it runs, before its output is
    // collected (so it must not wait for the output itself).
    std::function<void(pid_t)> while_running;
};

struct RunResult {
    bool finished = false; // false: it did not end in time and was killed
    bool exited = false;   // ended by exit, not by a signal
    int exit_status = -1;
    int signal = 0;
    std::string out;   // standard output (pipe and file kinds only)
    std::string err;   // standard error
    std::string argv;  // the command line, for messages
    bool err_is_programs = false; // nothing but the grader wrote to standard error
};

RunResult run_grader(const Workdir& dir, const RunOptions& options = {});

// Waits (bounded) until the process sleeps in a system call with the break
// handling in place or SIGINT ignored; false when that never happened.
bool wait_until_blocked(pid_t pid, std::string* seen);

// The run ended by itself with this status and wrote exactly these bytes.
// Also checked on every run: a report line, if any, is the 33-byte last line
// and shows the exit status; the grader wrote nothing to standard error.
::testing::AssertionResult ended_with(const RunResult& run, std::string_view out, int status);

// As ended_with, for a standard output that the test cannot read back.
::testing::AssertionResult ended_with_status(const RunResult& run, int status);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

// Bytes made readable: printable ASCII stays, the rest becomes \r, \n, \xNN.
std::string escaped(std::string_view bytes);

} // namespace e2e
