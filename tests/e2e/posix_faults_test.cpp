// The built grader against real operating-system faults that only a POSIX
// system offers: a closed, full or widowed standard output, symbolic links,
// FIFOs with the break key (SIGINT), and system calls made to fail by
// strace. Every suite here skips itself when TAMOR_RUNNER is set.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"
#include "tests/e2e/runner.h"

namespace e2e {
namespace {

const char* const POSIX_ONLY = "needs POSIX faults; TAMOR_RUNNER is set";

const std::string REF_123_6 = "1 2 3\r\n6\r\n";
const std::string CONT_321_6 = "3 2 1\r\n6\r\n";

template <typename P>
class PosixParamTest : public ::testing::TestWithParam<P> {
protected:
    void SetUp() override
    {
        if (runner_is_set())
            GTEST_SKIP() << POSIX_ONLY;
    }
};

std::string case_name(const char* name) { return name; }

// ---------------------------------------------------------------------------
// Standard output that cannot take the output. The mended fault: a verdict
// whose last flush fails ends with that flush's code, never with 0.

struct StdoutCase {
    const char* name;
    Entry reference;
    Entry contestant;
    StdoutKind out;
    int status;
};

const std::vector<StdoutCase> STDOUT_CASES = {
    // Descriptor 1 closed: the grader puts the null device, read-only, in its
    // place; a character device, so the first line's flush fails with EBADF.
    {"closed_full_score", file(REF_123_6), file(CONT_321_6), StdoutKind::closed, 6},
    {"closed_no_contestant_file", file(REF_123_6), missing(), StdoutKind::closed, 6},
    {"closed_empty_reference", file(""), file(CONT_321_6), StdoutKind::closed, 6},
    {"closed_reference_missing", missing(), file(CONT_321_6), StdoutKind::closed, 2},
    {"closed_reference_part_b_invalid", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), StdoutKind::closed, 6},
    // A pipe whose reader left: SIGPIPE is no death, the write fails with EPIPE.
    {"widowed_pipe_full_score", file(REF_123_6), file(CONT_321_6), StdoutKind::widowed_pipe, 109},
    {"widowed_pipe_no_contestant_file", file(REF_123_6), missing(), StdoutKind::widowed_pipe, 109},
    {"widowed_pipe_part_b_wrong", file(REF_123_6), file("3 2 1\r\n7\r\n"), StdoutKind::widowed_pipe, 109},
    {"widowed_pipe_reference_missing", missing(), file(CONT_321_6), StdoutKind::widowed_pipe, 2},
    {"widowed_pipe_reference_part_b_invalid", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), StdoutKind::widowed_pipe,
     106},
    {"widowed_pipe_too_many_values", file(counting_line(101)), file(counting_line(101)), StdoutKind::widowed_pipe,
     201},
    // /dev/full: a character device that refuses every byte with ENOSPC.
    {"full_device_full_score", file(REF_123_6), file(CONT_321_6), StdoutKind::full_device, 101},
    {"full_device_no_contestant_file", file(REF_123_6), missing(), StdoutKind::full_device, 101},
    {"full_device_reference_missing", missing(), file(CONT_321_6), StdoutKind::full_device, 2},
    {"full_device_reference_part_b_invalid", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), StdoutKind::full_device,
     101},
};

void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.name; }

class StdoutFaults : public PosixParamTest<StdoutCase> {};

TEST_P(StdoutFaults, EndsWithTheFailedWritesCode)
{
    const StdoutCase& c = GetParam();
    Workdir dir;
    put_case(dir, c.reference, c.contestant);
    RunOptions options;
    options.out = c.out;
    EXPECT_TRUE(ended_with_status(run_grader(dir, options), c.status));
}

INSTANTIATE_TEST_SUITE_P(Posix, StdoutFaults, ::testing::ValuesIn(STDOUT_CASES),
                         [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// Names that lead nowhere or somewhere odd.

struct LinkCase {
    const char* name;
    void (*prepare)(const Workdir&);
    std::string out;
    int status;
};

const std::vector<LinkCase> LINK_CASES = {
    {"reference_link_loop",
     [](const Workdir& d) {
         d.make_symlink("tamor.rez", "tamor.rez");
         d.write_file("tamoret.out", REF_123_6);
     },
     "Runtime error 003 at 0001:0020.\r\n", 3},
    {"reference_dangling_link",
     [](const Workdir& d) {
         d.make_symlink("nowhere", "tamor.rez");
         d.write_file("tamoret.out", REF_123_6);
     },
     "Runtime error 002 at 0001:0020.\r\n", 2},
    {"reference_link_to_null_device",
     [](const Workdir& d) {
         d.make_symlink("/dev/null", "tamor.rez");
         d.write_file("tamoret.out", REF_123_6);
     },
     EMPTY_REFERENCE, 0},
    {"contestant_link_loop",
     [](const Workdir& d) {
         d.write_file("tamor.rez", REF_123_6);
         d.make_symlink("tamoret.out", "tamoret.out");
     },
     NO_FILE, 0},
    {"contestant_link_to_folder",
     [](const Workdir& d) {
         d.write_file("tamor.rez", REF_123_6);
         d.make_symlink("/", "tamoret.out");
     },
     NO_FILE, 0},
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class Links : public PosixParamTest<LinkCase> {};

TEST_P(Links, WritesExactBytesAndStatus)
{
    const LinkCase& c = GetParam();
    Workdir dir;
    c.prepare(dir);
    EXPECT_TRUE(ended_with(run_grader(dir), c.out, c.status));
}

INSTANTIATE_TEST_SUITE_P(Posix, Links, ::testing::ValuesIn(LINK_CASES),
                         [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// The break key. The grader waits on a FIFO named tamoret.out; SIGINT comes
// once it sleeps there with its handling in place.

class BreakKey : public ::testing::TestWithParam<StdoutKind> {
protected:
    void SetUp() override
    {
        if (runner_is_set())
            GTEST_SKIP() << POSIX_ONLY;
    }

    // Sends SIGINT once the process is blocked; kills it when it never blocks.
    static void break_when_blocked(pid_t pid)
    {
        std::string seen;
        if (wait_until_blocked(pid, &seen)) {
            kill(pid, SIGINT);
        } else {
            ADD_FAILURE() << "the grader never blocked: " << seen;
            kill(pid, SIGKILL);
        }
    }

    // A FIFO named tamoret.out that already holds the contestant's first
    // line; the descriptor returned keeps a writer on it. Opened for reading
    // and writing at once, Linux does not wait, and the grader's read of
    // the part (b) answer then blocks until more is written.
    static int fifo_with_first_line(const Workdir& dir, const std::string& line)
    {
        dir.write_file("tamor.rez", REF_123_6);
        dir.make_fifo("tamoret.out");
        int writer = open(dir.path_of("tamoret.out").c_str(), O_RDWR | O_CLOEXEC);
        if (writer >= 0 && write(writer, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            close(writer);
            return -1;
        }
        return writer;
    }
};

// Opening a FIFO with no writer waits for ever: the break must still end it.
TEST_P(BreakKey, EndsARunBlockedInOpen)
{
    Workdir dir;
    dir.write_file("tamor.rez", REF_123_6);
    dir.make_fifo("tamoret.out");
    RunOptions options;
    options.out = GetParam();
    options.while_running = break_when_blocked;
    EXPECT_TRUE(ended_with(run_grader(dir, options), "", 255));
}

// The part (a) line is held in the buffer (a file or pipe gets nothing before
// the end) when the run blocks reading the part (b) answer: the break writes
// it out, once, and adds no report.
TEST_P(BreakKey, WritesOutHeldLineAndNoReport)
{
    Workdir dir;
    int writer = fifo_with_first_line(dir, "1 2 3\r\n");
    ASSERT_GE(writer, 0);
    RunOptions options;
    options.out = GetParam();
    options.while_running = break_when_blocked;
    RunResult run = run_grader(dir, options);
    close(writer);
    EXPECT_TRUE(ended_with(run, PART_A_RIGHT, 255));
}

// A run started with SIGINT ignored (a background job) keeps ignoring it.
TEST_P(BreakKey, IgnoredAtStartStaysIgnored)
{
    Workdir dir;
    int writer = fifo_with_first_line(dir, "3 2 1\r\n");
    ASSERT_GE(writer, 0);
    RunOptions options;
    options.out = GetParam();
    options.sigint_ignored = true;
    options.while_running = [writer](pid_t pid) {
        std::string seen;
        if (!wait_until_blocked(pid, &seen)) {
            ADD_FAILURE() << "the grader never blocked: " << seen;
            kill(pid, SIGKILL);
            return;
        }
        kill(pid, SIGINT);
        // Delivered or discarded by now; the answer lets the run go on.
        if (write(writer, "6\r\n", 3) != 3)
            ADD_FAILURE() << "cannot feed the FIFO";
    };
    RunResult run = run_grader(dir, options);
    close(writer);
    EXPECT_TRUE(ended_with(run, FULL_SCORE, 0));
}

INSTANTIATE_TEST_SUITE_P(Posix, BreakKey, ::testing::Values(StdoutKind::pipe, StdoutKind::file),
                         [](const auto& info) { return std::string(info.param == StdoutKind::pipe ? "to_pipe" : "to_file"); });

// ---------------------------------------------------------------------------
// System calls made to fail by strace: the N-th call of one kind on one file
// fails with the given errno. The grader reads its files in blocks of 128
// bytes, one read call per block; the fixtures place block ends so that the
// failing read falls in the step named by the case.

bool strace_usable(std::string* why)
{
    static const int status = std::system("strace -f -qq -o /dev/null -e trace=none -- true >/dev/null 2>&1");
    if (status == 0)
        return true;
    *why = "strace cannot run or attach here (exit status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           "); .ci/run installs it, a sandbox may forbid ptrace";
    return false;
}

enum class Target { reference, contestant, standard_output };

// What the grader asks of the C library, each a set of the system calls a C
// library may make for it: glibc opens with openat and musl with open, and
// a library may read or write with readv or writev. strace counts the calls
// of each system call apart, and the grader makes one of each set, so the
// N-th call of the set is the grader's N-th. A "?" lets strace pass over a
// system call that this architecture does not have.
enum class Call { open, read, close, write };

const char* system_calls(Call call)
{
    switch (call) {
    case Call::open: return "?open,openat";
    case Call::read: return "read,?readv";
    case Call::close: return "close";
    case Call::write: return "write,?writev";
    }
    return "";
}

struct FaultCase {
    const char* name;
    Entry reference;
    Entry contestant;
    Call call;
    Target target;
    const char* action; // error=ERRNO, or signal=SIGINT for the break key
    int nth;
    std::string clean_out; // the same case without the fault
    std::string out;
    int status;
    StdoutKind stdout_kind = StdoutKind::pipe;
};

std::string report(const char* code, const char* place)
{
    return std::string("Runtime error ") + code + " at 0001:" + place + ".\r\n";
}

// 96 blanks and a 32-byte token fill the first block exactly: reading the
// token does not look past it, so the next line-end search needs a new block.
const std::string TOKEN_ENDS_BLOCK = blanks(96) + std::string(31, '0') + "1 2 3\r\n6\r\n";
// 127 blanks and the first digit: the token continues in the second block.
const std::string TOKEN_SPLIT_BY_BLOCK = blanks(127) + "1 2 3\r\n6\r\n";
// The first line and blanks fill the first block; the answer is in the second.
const std::string ANSWER_IN_SECOND_BLOCK = "1 2 3\r\n" + blanks(121) + "6\r\n";
// The answer's first digit is the first block's last byte.
const std::string ANSWER_SPLIT_BY_BLOCK = "1 2 3\r\n" + blanks(120) + "66\r\n";

const std::vector<FaultCase> FAULT_CASES = {
    // Reference reads: each step that reads it, a fatal end at that step.
    {"reference_read_emptiness_test", file(REF_123_6), file(CONT_321_6), Call::read, Target::reference, "error=EIO", 1,
     FULL_SCORE, report("161", "0040"), 161},
    {"reference_read_line_end_in_pair_loop", file(TOKEN_ENDS_BLOCK), file(CONT_321_6), Call::read, Target::reference,
     "error=EIO", 2, FULL_SCORE, report("161", "0051"), 161},
    {"reference_read_value_in_pair_loop", file(TOKEN_SPLIT_BY_BLOCK), file(CONT_321_6), Call::read, Target::reference,
     "error=EIO", 2, FULL_SCORE, report("161", "0054"), 161},
    // Only "1": the end of data is asked again by each later search, so the
    // fourth read is the count check's.
    {"reference_read_count_check", file("1"), file("1\r\n0\r\n"), Call::read, Target::reference, "error=EIO", 4, FULL_SCORE,
     report("161", "0061"), 161},
    {"reference_read_part_b", file(ANSWER_IN_SECOND_BLOCK), file(CONT_321_6), Call::read, Target::reference, "error=EIO", 2,
     FULL_SCORE, PART_A_RIGHT + report("161", "0100"), 161},
    {"reference_read_part_b_inside_token", file(ANSWER_SPLIT_BY_BLOCK), file("3 2 1\r\n66\r\n"), Call::read,
     Target::reference, "error=EIO", 2, FULL_SCORE, PART_A_RIGHT + report("161", "0100"), 161},
    {"reference_read_device_not_ready", file(REF_123_6), file(CONT_321_6), Call::read, Target::reference, "error=ENXIO", 1,
     FULL_SCORE, report("152", "0040"), 152},
    {"reference_read_interrupted_is_retried", file(REF_123_6), file(CONT_321_6), Call::read, Target::reference, "error=EINTR",
     1, FULL_SCORE, FULL_SCORE, 0},
    // Contestant reads: the checked searches end the run, the two value
    // reads give their verdicts.
    {"contestant_read_line_end_in_pair_loop", file(REF_123_6), file(CONT_321_6), Call::read, Target::contestant, "error=EIO", 1,
     FULL_SCORE, report("161", "0052"), 161},
    {"contestant_read_value_in_pair_loop", file(REF_123_6), file(TOKEN_SPLIT_BY_BLOCK), Call::read, Target::contestant,
     "error=EIO", 2, FULL_SCORE, BAD_VALUE, 0},
    // "1 2 3" with no line end: the third read is the count check's.
    {"contestant_read_count_check", file(REF_123_6), file("1 2 3"), Call::read, Target::contestant, "error=EIO", 3,
     PART_A_RIGHT + NO_PART_B_6, report("161", "0062"), 161},
    {"contestant_read_part_b_search", file(REF_123_6), file(ANSWER_IN_SECOND_BLOCK), Call::read, Target::contestant,
     "error=EIO", 2, FULL_SCORE, PART_A_RIGHT + report("161", "0090"), 161},
    {"contestant_read_part_b_value", file("1 2 3\r\n66\r\n"), file(ANSWER_SPLIT_BY_BLOCK), Call::read, Target::contestant,
     "error=EIO", 2, FULL_SCORE, PART_A_RIGHT + BAD_PART_B_6, 0},
    {"contestant_read_interrupted_is_retried", file(REF_123_6), file(CONT_321_6), Call::read, Target::contestant, "error=EINTR",
     1, FULL_SCORE, FULL_SCORE, 0},
    // Closing the contestant's file: the empty line comes after the close.
    {"contestant_close", file(REF_123_6), file(CONT_321_6), Call::close, Target::contestant, "error=EIO", 1, FULL_SCORE,
     PART_A_RIGHT + report("162", "0130"), 162},
    // Opening: the reference's failure is fatal with nothing before it, each
    // errno with its code; the contestant's is a verdict.
    {"reference_open_io_error", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=EIO", 1, FULL_SCORE,
     report("162", "0020"), 162},
    {"reference_open_not_found", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=ENOENT", 1,
     FULL_SCORE, report("002", "0020"), 2},
    {"reference_open_path_not_found", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=ENOTDIR", 1,
     FULL_SCORE, report("003", "0020"), 3},
    {"reference_open_no_free_handle", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=EMFILE", 1,
     FULL_SCORE, report("004", "0020"), 4},
    {"reference_open_access_denied", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=EACCES", 1,
     FULL_SCORE, report("005", "0020"), 5},
    {"reference_open_device_not_ready", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=ENODEV", 1,
     FULL_SCORE, report("152", "0020"), 152},
    {"reference_open_unlisted_error", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=EROFS", 1,
     FULL_SCORE, report("162", "0020"), 162},
    {"reference_open_interrupted_is_retried", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "error=EINTR",
     1, FULL_SCORE, FULL_SCORE, 0},
    {"contestant_open_io_error", file(REF_123_6), file(CONT_321_6), Call::open, Target::contestant, "error=EIO", 1,
     FULL_SCORE, NO_FILE, 0},
    {"contestant_open_access_denied", file(REF_123_6), file(CONT_321_6), Call::open, Target::contestant, "error=EACCES", 1,
     FULL_SCORE, NO_FILE, 0},
    // Writes to a standard output that is a regular file: the output leaves
    // in one write at the end, so the first write carries all of it.
    {"output_write_io_error_after_verdict", file(REF_123_6), file(CONT_321_6), Call::write, Target::standard_output, "error=EIO",
     1, FULL_SCORE, "", 160, StdoutKind::file},
    {"output_write_disk_full_after_verdict", file(REF_123_6), file(CONT_321_6), Call::write, Target::standard_output,
     "error=ENOSPC", 1, FULL_SCORE, "", 101, StdoutKind::file},
    // The lost part (a) line changes neither the report nor the status.
    {"output_write_io_error_before_report", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), Call::write,
     Target::standard_output, "error=EIO", 1, PART_A_RIGHT + report("106", "0100"), report("106", "0100"), 106,
     StdoutKind::file},
    // The report goes out byte by byte: a failed byte is skipped, the rest follow.
    {"output_write_fails_first_report_byte", missing(), file(CONT_321_6), Call::write, Target::standard_output, "error=EIO", 1,
     report("002", "0020"), report("002", "0020").substr(1), 2, StdoutKind::file},
    {"output_write_interrupted_is_retried", file(REF_123_6), file(CONT_321_6), Call::write, Target::standard_output,
     "error=EINTR", 1, FULL_SCORE, FULL_SCORE, 0, StdoutKind::file},
    // The break key, sent as the call is made. Opening and reading wait on
    // it: the break ends the run there. Closing does not: the next call acts
    // on it, here the ending's flush, which still writes what is held.
    {"break_at_reference_open", file(REF_123_6), file(CONT_321_6), Call::open, Target::reference, "signal=SIGINT", 1,
     FULL_SCORE, "", 255},
    {"break_at_reference_read", file(REF_123_6), file(CONT_321_6), Call::read, Target::reference, "signal=SIGINT", 1,
     FULL_SCORE, "", 255},
    {"break_at_part_b_read_writes_held_line", file(REF_123_6), file(ANSWER_IN_SECOND_BLOCK), Call::read,
     Target::contestant, "signal=SIGINT", 2, FULL_SCORE, PART_A_RIGHT, 255},
    {"break_at_contestant_close_writes_all_held", file(REF_123_6), file(CONT_321_6), Call::close, Target::contestant,
     "signal=SIGINT", 1, FULL_SCORE, FULL_SCORE, 255},
    // During the ending's own flush: written once, and a fatal end loses its report.
    {"break_at_verdict_flush", file(REF_123_6), file(CONT_321_6), Call::write, Target::standard_output, "signal=SIGINT",
     1, FULL_SCORE, FULL_SCORE, 255, StdoutKind::file},
    {"break_at_fatal_ending_flush", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), Call::write, Target::standard_output,
     "signal=SIGINT", 1, PART_A_RIGHT + report("106", "0100"), PART_A_RIGHT, 255, StdoutKind::file},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A suite that watches or fails the program's system calls through strace.
template <typename P>
class StraceParamTest : public PosixParamTest<P> {
protected:
    void SetUp() override
    {
        PosixParamTest<P>::SetUp();
        if (this->IsSkipped())
            return;
        std::string why;
        if (!strace_usable(&why))
            GTEST_SKIP() << why;
    }
};

class StraceFaults : public StraceParamTest<FaultCase> {};

TEST_P(StraceFaults, FailingCallGivesItsEnd)
{
    const FaultCase& c = GetParam();
    Workdir dir;
    put_case(dir, c.reference, c.contestant);
    RunOptions options;
    options.out = c.stdout_kind;

    // The case without the fault, so that the fault alone makes the difference.
    std::size_t report_at = c.clean_out.find("Runtime error ");
    int clean_status = report_at == std::string::npos ? 0 : std::stoi(c.clean_out.substr(report_at + 14, 3));
    ASSERT_TRUE(ended_with(run_grader(dir, options), c.clean_out, clean_status)) << "clean run";

    // A file is matched by its name as given (opening) and by the
    // descriptor's resolved path (reading, closing, writing).
    std::string path = c.target == Target::reference    ? dir.path_of("tamor.rez")
                       : c.target == Target::contestant ? dir.path_of("tamoret.out")
                                                        : dir.stdout_path();
    std::string name = c.target == Target::reference ? "tamor.rez" : c.target == Target::contestant ? "tamoret.out" : path;
    std::string calls = system_calls(c.call);
    options.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                       "inject=" + calls + ":" + c.action + ":when=" + std::to_string(c.nth),
                       "-P", c.call == Call::open ? name : path, "--"};
    EXPECT_TRUE(ended_with(run_grader(dir, options), c.out, c.status));
}

INSTANTIATE_TEST_SUITE_P(Posix, StraceFaults, ::testing::ValuesIn(FAULT_CASES),
                         [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// How the output leaves: the sizes of the program's writes to descriptor 1,
// as strace sees them. A file or pipe gets a grading run's output in one
// write at the end; a character device gets each line at its line end; the
// report goes out one byte per write.

struct WritesCase {
    const char* name;
    Entry reference;
    Entry contestant;
    StdoutKind out;
    std::vector<int> sizes;
};

const std::vector<WritesCase> WRITES_CASES = {
    {"full_score_to_pipe", file(REF_123_6), file(CONT_321_6), StdoutKind::pipe, {60}},
    {"full_score_to_file", file(REF_123_6), file(CONT_321_6), StdoutKind::file, {60}},
    {"full_score_to_device", file(REF_123_6), file(CONT_321_6), StdoutKind::null_device, {21, 2, 37}},
    {"part_b_wrong_to_device", file(REF_123_6), file("3 2 1\r\n7\r\n"), StdoutKind::null_device, {21, 36}},
    {"report_to_pipe", missing(), file(CONT_321_6), StdoutKind::pipe, std::vector<int>(33, 1)},
    {"line_then_report_to_device", file("1 2 3\r\nsix\r\n"), file(CONT_321_6), StdoutKind::null_device, [] {
         std::vector<int> sizes{21};
         sizes.insert(sizes.end(), 33, 1);
         return sizes;
     }()},
};

void PrintTo(const WritesCase& c, std::ostream* os) { *os << c.name; }

class OutputWrites : public StraceParamTest<WritesCase> {};

TEST_P(OutputWrites, LeaveInTheExpectedBlocks)
{
    const WritesCase& c = GetParam();
    Workdir dir;
    put_case(dir, c.reference, c.contestant);
    RunOptions options;
    options.out = c.out;
    options.wrapper = {"strace", "-f", "-qq", "-o", dir.trace_path(), "-e", std::string("trace=") + system_calls(Call::write),
                       "--"};
    RunResult run = run_grader(dir, options);
    ASSERT_TRUE(run.finished && run.exited) << run.argv;

    // One write's size is its count; a writev's (which a C library may make
    // for a write) the sum of its pieces' lengths.
    static const std::regex WRITE_TO_STDOUT(R"(write\(1, .*, (\d+)\) += (-?\d+))");
    static const std::regex WRITEV_TO_STDOUT(R"(writev\(1, (.*)\) += (-?\d+))");
    static const std::regex PIECE_LENGTH(R"(iov_len=(\d+))");
    std::vector<int> sizes;
    std::istringstream trace(read_file(dir.trace_path()));
    for (std::string line; std::getline(trace, line);) {
        std::smatch match;
        int size = 0;
        if (std::regex_search(line, match, WRITE_TO_STDOUT)) {
            size = std::stoi(match[1]);
        } else if (std::regex_search(line, match, WRITEV_TO_STDOUT)) {
            std::string pieces = match[1];
            for (std::sregex_iterator piece(pieces.begin(), pieces.end(), PIECE_LENGTH), end; piece != end; ++piece)
                size += std::stoi((*piece)[1]);
        } else {
            continue;
        }
        sizes.push_back(size);
        EXPECT_EQ(std::to_string(size), match[2].str()) << "a write that did not take every byte: " << line;
    }
    EXPECT_EQ(sizes, c.sizes);
}

INSTANTIATE_TEST_SUITE_P(Posix, OutputWrites, ::testing::ValuesIn(WRITES_CASES),
                         [](const auto& info) { return case_name(info.param.name); });

} // namespace
} // namespace e2e
