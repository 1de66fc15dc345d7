// End-to-end: the adapter under the conditions judges run checkers in:
// their sandboxes' limits and filters, odd standard handles, odd files,
// a time bound, and the traces of what it does to the file system.

#include "judge/tests/harness.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

using namespace judge_test;

namespace {

// A score written into the /dev/null that stands in for a closed standard
// output would be lost while the run looks done.
TEST(Judges, ReportAClosedStandardOutputWhereTheScoreGoesThere)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    judge.close_standard_output();
    JudgeRun cms = judge.run({"cms", files.input, files.reference, files.contestant});
    EXPECT_EQ(cms.status, 1);
    expect_contains(cms.err, "standard output is closed");
    JudgeRun ejudge = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                                {"EJUDGE_SCORING_CHECKER=1", "EJUDGE_MAX_SCORE=10"});
    EXPECT_EQ(ejudge.status, 6);
    expect_contains(ejudge.err, "standard output is closed");
}

// A non-blocking standard output that is full for a moment is waited for.
TEST(Judges, WaitForAFullNonBlockingStandardOutput)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string filler(1 << 16, 'f');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(ends[1], filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    judge.use_standard_output(ends[1]);
    std::string taken;
    auto drain_later = [&](pid_t, int) {
        usleep(200000);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        char block[4096];
        for (int quiet = 0; quiet < 50;) {
            ssize_t n = read(ends[0], block, sizeof block);
            if (n > 0) {
                taken.append(block, static_cast<std::size_t>(n));
                quiet = 0;
            } else {
                ++quiet;
                usleep(10000);
            }
        }
    };
    JudgeRun run = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {}, {}, {}, drain_later);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(taken.size(), filled + 4);
    EXPECT_EQ(taken.substr(filled), "0.6\n");
}

// Tens of megabytes through a pipe: the verdict hangs on the last bytes,
// after a first line padded with blanks, and the feeder must see all of its
// bytes taken.
TEST(Kattis, TakesTensOfMegabytesOnStandardInput)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path feedback = judge.feedback_folder();
    std::string big = "3 1 2";
    big.append(30u << 20, ' ');
    big += "\r\n7\r\n";
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::pipe, big});
    EXPECT_EQ(run.status, 42) << run.err;
    EXPECT_EQ(read_file(feedback / "judgemessage.txt").rfind(CASES[0].lines, 0), 0u);
    EXPECT_EQ(read_file(feedback / "score.txt"), "10\n");
}

TEST(Kattis, ReadsStandardInputToItsEndWhateverTheVerdict)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path feedback = judge.feedback_folder();
    // The grader stops at the count check; everything after must still be taken.
    std::string big = "1 2 3 4\r\n7\r\n";
    big.append(20u << 20, 'x');
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::pipe, big});
    EXPECT_EQ(run.status, 43) << run.err;
    expect_contains(read_file(feedback / "judgemessage.txt"), "Nr de date diferit");
}

// A placement that fails halfway still leaves nothing behind.
TEST(Judges, ReportAContestantPathThatIsAFolderAsAJudgeError)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path folder = judge.root() / "a folder";
    fs::create_directory(folder);
    JudgeRun run = judge.run({"testlib", files.input, folder.string(), files.reference});
    EXPECT_EQ(run.status, 3);
    expect_contains(run.err, "the contestant's output '" + folder.string() + "' is a folder");
}

// A path that will not open is told as what it is. Only an output that is
// not there (nothing by its name, or a folder on its way that is a file) is
// the contestant's 0; a link loop, an over-long name and a socket are the
// judge's paths gone wrong, for the answer file and the output alike.
TEST(Judges, TellWhatIsWrongWithAPathThatWillNotOpen)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path loop = judge.root() / "loop";
    fs::create_symlink(judge.root() / "round", loop);
    fs::create_symlink(loop, judge.root() / "round");
    std::string too_long = (judge.root() / std::string(300, 'x')).string();
    fs::path socket_path = judge.root() / "socket";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string under_a_file = files.contestant + "/output.txt";
    struct Path {
        const char* name;
        std::string path;
        const char* says; // nullptr: the output is not there
    };
    const Path paths[] = {
        {"a folder on its way that is a file", under_a_file, nullptr},
        {"a link loop", loop.string(), "': its symbolic links lead round in a loop (or are too many)"},
        {"an over-long name", too_long, "': its name is longer than the system takes"},
        {"a socket", socket_path.string(), "' is a socket, not a regular file"},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        JudgeRun as_output = judge.run({files.input, p.path, files.reference});
        if (p.says == nullptr) {
            EXPECT_EQ(as_output.status, 1) << as_output.err;
            expect_contains(as_output.err, "Fisier inexistent punctaj final=0");
        } else {
            EXPECT_EQ(as_output.status, 3);
            expect_contains(as_output.err, "the contestant's output '" + p.path + p.says);
        }
        JudgeRun as_answer = judge.run({files.input, files.contestant, p.path});
        EXPECT_EQ(as_answer.status, 3);
        expect_contains(as_answer.err, "the answer file '" + p.path);
        if (p.says != nullptr)
            expect_contains(as_answer.err, p.path + p.says);
    }
    close(listener);
}

// No temporary folder is needed: CMS passes its worker's whole environment,
// and a TMPDIR that does not exist inside the sandbox changes nothing.
TEST(Judges, NeedNoTemporaryFolder)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    std::string missing = (judge.root() / "no" / "such").string();
    JudgeRun run = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {}, {}, missing);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0.6\n");
    EXPECT_FALSE(fs::exists(missing));
}

// Judge files on another file system than the current folder: same verdicts.
TEST(Judges, ReadFilesOnAnotherFileSystem)
{
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm to hold the judge's files";
    Judge files_side("/dev/shm");
    Judge judge;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        fs::remove(files_side.root() / "answer.txt");
        fs::remove(files_side.root() / "output.txt");
        Files files = lay_out(c, files_side.root());
        JudgeRun run = judge.run({"testlib", files.input, files.contestant, files.reference});
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, files_side.root());
        if (c.score < 0) {
            EXPECT_EQ(run.status, 3);
            expect_contains(run.err, c.lines);
        } else {
            expect_contains(run.err, c.lines);
            EXPECT_EQ(run.status, c.score == 10 ? 0 : c.score == 0 ? 1 : 7);
        }
    }
}

// Paths go to the system as they are: nothing in them is ever run.
TEST(Judges, TakePathsAsPathsOnly)
{
    Judge judge;
    fs::path odd = judge.root() / "a b;$(touch pwned)`touch pwned2` 'q\" -x";
    fs::create_directory(odd);
    Files files = lay_out(CASES[1], odd);
    fs::path feedback = odd / "feed back*";
    fs::create_directory(feedback);
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()},
                             {Input::file, files.contestant}, judge.root());
    EXPECT_EQ(run.status, 42) << run.err;
    EXPECT_EQ(read_file(feedback / "score.txt"), "6\n");
    EXPECT_FALSE(fs::exists(judge.root() / "pwned"));
    EXPECT_FALSE(fs::exists(judge.root() / "pwned2"));
    JudgeRun dashed = judge.run({"cms", "-", files.reference, files.contestant});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, "0.6\n");
}

// A judge's file that is a symbolic link is graded by what it points to.
TEST(Judges, FollowSymbolicLinks)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::create_symlink(files.reference, judge.root() / "answer.link");
    fs::create_symlink(files.contestant, judge.root() / "output.link");
    fs::create_symlink(judge.root() / "nothing", judge.root() / "dangling.link");
    JudgeRun run = judge.run({"cms", files.input, (judge.root() / "answer.link").string(),
                              (judge.root() / "output.link").string()});
    EXPECT_EQ(run.out, "1.0\n") << run.err;
    JudgeRun dangling = judge.run({"cms", files.input, (judge.root() / "answer.link").string(),
                                   (judge.root() / "dangling.link").string()});
    EXPECT_EQ(dangling.out, "0.0\n") << dangling.err;
    expect_contains(dangling.err, "Fisier inexistent");
}

// A judge's path that could keep the adapter waiting or reading forever (a
// FIFO, a device) or that holds no data (a folder) is a judge error at once,
// for the answer file and the contestant's output alike.
TEST(Judges, RefuseFifosDevicesAndFoldersAtOnce)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path fifo = judge.root() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path folder = judge.root() / "folder";
    fs::create_directory(folder);
    struct Call {
        const char* name;
        std::string answer, output;
        const char* says;
    };
    const Call calls[] = {
        {"answer is a FIFO", fifo.string(), files.contestant, "is a FIFO or socket, not a regular file"},
        {"output is a FIFO", files.reference, fifo.string(), "is a FIFO or socket, not a regular file"},
        {"answer is /dev/zero", "/dev/zero", files.contestant, "is a device, not a regular file"},
        {"output is /dev/urandom", files.reference, "/dev/urandom", "is a device, not a regular file"},
        {"answer is a folder", folder.string(), files.contestant, "is a folder, not a regular file"},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        bool killed = false;
        JudgeRun run = judge.run({"testlib", files.input, call.output, call.answer}, {}, {}, {}, {},
                                 kill_after(10, &killed));
        ASSERT_FALSE(killed) << "the adapter hung";
        EXPECT_EQ(run.status, 3);
        expect_contains(run.err, call.says);
    }
    // Standard input must be a regular file or a pipe, never a device.
    fs::path feedback = judge.feedback_folder();
    bool killed = false;
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::file, "/dev/zero"},
                             {}, {}, {}, kill_after(10, &killed));
    ASSERT_FALSE(killed) << "the adapter hung";
    EXPECT_EQ(run.status, 1);
    expect_contains(read_file(feedback / "judgeerror.txt"), "standard input is a device");
}

// A time limit that is no number of seconds is the judge's error, said as
// such; the bound itself is held in every sandbox below.
TEST(Judges, RefuseATimeLimitThatIsNoNumberOfSeconds)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    // Decimal only: strtod would read 0x10 as 16 and 1e1 as 10.
    for (const char* setting : {"", "0", "-1", "abc", "5s", "inf", "nan", "0x10", "1e1", "+5", " 5", "5 ", ".",
                                "1.2.3", "86400.5", "86401", "0.0"}) {
        SCOPED_TRACE(setting);
        JudgeRun bad = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {},
                                 {std::string("TAMOR_JUDGE_TIME_LIMIT=") + setting});
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.out, "");
        expect_contains(bad.err, "is not a number of seconds above 0 and at most 86400");
    }
    for (const char* setting : {"86400", "0.5", ".5", "7", "10.", "007"}) {
        SCOPED_TRACE(setting);
        JudgeRun good = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {},
                                  {std::string("TAMOR_JUDGE_TIME_LIMIT=") + setting});
        EXPECT_EQ(good.status, 0) << good.err;
        EXPECT_EQ(good.out, "1.0\n");
    }
}

// Traced, a run creates no file, folder or link but the protocol's own
// outputs, and removes or renames nothing.
TEST(Judges, CreateNothingButTheProtocolsOutputs)
{
    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    fs::path feedback = judge.feedback_folder();
    fs::path trace = judge.root() / "trace.txt";
    judge.use_program("/usr/bin/strace");
    JudgeRun run = judge.run({"-f", "-qq", "-o", trace.string(), "-e",
                              "trace=creat,open,openat,mkdir,mkdirat,link,linkat,symlink,symlinkat,rename,renameat,"
                              "renameat2,unlink,unlinkat,rmdir,mknod,mknodat",
                              TAMOR_JUDGE, "kattis", files.input, files.reference, feedback.string()},
                             {Input::file, files.contestant});
    if (run.status != 42 && run.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
    EXPECT_EQ(run.status, 42) << run.err;
    std::ifstream lines(trace);
    int writes = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        for (const char* call : {"creat(", "mkdir", "link", "rename", "unlink", "rmdir", "mknod"})
            EXPECT_EQ(line.find(call), std::string::npos);
        if (line.find("O_CREAT") != std::string::npos || line.find("O_WRONLY") != std::string::npos ||
            line.find("O_RDWR") != std::string::npos) {
            ++writes;
            EXPECT_TRUE(line.find(feedback.string() + "/judgemessage.txt") != std::string::npos ||
                        line.find(feedback.string() + "/score.txt") != std::string::npos);
        }
    }
    EXPECT_EQ(writes, 2);
}

// Each file is opened once: three descriptors past the standard ones are
// never needed. Under fewer than it needs the adapter reports, and leaves
// nothing.
TEST(Judges, NeedOneDescriptorPerFileAndReportTooFew)
{
    if (system("prlimit --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "prlimit is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    fs::path feedback = judge.feedback_folder();
    judge.use_program("/usr/bin/prlimit");
    // The answer file alone: the output comes on standard input, and the
    // feedback file is written once the answer file is closed.
    JudgeRun kattis = judge.run({"--nofile=4", TAMOR_JUDGE, "kattis", files.input, files.reference, feedback.string()},
                                {Input::file, files.contestant});
    EXPECT_EQ(kattis.status, 42) << kattis.err;
    EXPECT_EQ(read_file(feedback / "score.txt"), "6\n");
    // The answer file and the output.
    JudgeRun testlib = judge.run({"--nofile=5", TAMOR_JUDGE, files.input, files.contestant, files.reference});
    EXPECT_EQ(testlib.status, 7) << testlib.err;
    JudgeRun few = judge.run({"--nofile=4", TAMOR_JUDGE, files.input, files.contestant, files.reference});
    ASSERT_TRUE(few.exited);
    EXPECT_EQ(few.status, 3);
    expect_contains(few.err, "cannot open the contestant's output '" + files.contestant +
                                 "': code 4 (too many open files)");
}

// A reply file whose write fails is not left behind, empty or cut: under a
// file-size limit below what must be written (which once ended the adapter
// with SIGXFSZ and no word to the judge), none of the files the run
// created stays. A file that was there before is the judge's and stays.
TEST(Judges, LeaveNoReplyFileTheyCouldNotWriteWhole)
{
    if (system("prlimit --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "prlimit is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    judge.use_program("/usr/bin/prlimit");
    struct Limit {
        const char* option;
        const char* err; // standard error is under the same limit: the message's first bytes
    };
    for (const Limit& limit : {Limit{"--fsize=0", ""}, Limit{"--fsize=8", "tamor-ju"}}) {
        SCOPED_TRACE(limit.option);
        fs::remove_all(judge.root() / "feedback");
        fs::path feedback = judge.feedback_folder();
        JudgeRun kattis = judge.run(
            {limit.option, TAMOR_JUDGE, "kattis", files.input, files.reference, feedback.string()},
            {Input::file, files.contestant});
        ASSERT_TRUE(kattis.exited) << "ended by signal " << -kattis.status;
        EXPECT_EQ(kattis.status, 1);
        EXPECT_EQ(kattis.err, limit.err);
        EXPECT_TRUE(fs::is_empty(feedback)) << "left behind: " << fs::directory_iterator(feedback)->path();

        fs::path result = judge.root() / "result.txt";
        fs::remove(result);
        JudgeRun testlib = judge.run({limit.option, TAMOR_JUDGE, files.input, files.contestant, files.reference,
                                      result.string()});
        EXPECT_EQ(testlib.status, 3); // testlib's FAIL: the result could not be given
        EXPECT_FALSE(fs::exists(result));
        // The judge's own file, made before the call.
        write_file(result, "the judge's");
        JudgeRun given = judge.run({limit.option, TAMOR_JUDGE, files.input, files.contestant, files.reference,
                                    result.string()});
        EXPECT_EQ(given.status, 3);
        EXPECT_TRUE(fs::exists(result));
    }
}

// A seccomp filter that ends the given calls with the action (the
// process killed, or an error returned), as judges' sandboxes set it.
void filter_calls(std::initializer_list<long> calls, std::uint32_t action)
{
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    unsigned left = static_cast<unsigned>(calls.size());
    // A match jumps over the other matches and the allowing return.
    for (long call : calls)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call),
                                   static_cast<unsigned char>(left--), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit(124);
}

// Any call that would start another process or thread kills the process.
void kill_on_process_start()
{
    filter_calls({SYS_clone, SYS_fork, SYS_vfork, 435 /* clone3 */}, SECCOMP_RET_KILL_PROCESS);
}

constexpr std::initializer_list<long> TIMER_CALLS = {SYS_timer_create, SYS_timer_settime, SYS_setitimer, SYS_alarm};

void limit(int resource, rlim_t value)
{
    rlimit set{value, value};
    if (setrlimit(resource, &set) != 0)
        _exit(124);
}

void alarm_signal_blocked()
{
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm_only, nullptr); // kept across execve
}

// A SIGALRM that whoever started the adapter left pending: blocked, it
// survives execve, and is no time bound of the adapter's.
void alarm_signal_pending()
{
    alarm_signal_blocked();
    raise(SIGALRM);
}

// A build with sanitizers carries their runtime, which itself needs what
// some sandboxes refuse: a thread to check for leaks at the end, terabytes
// of address space for its shadow memory. Those sandboxes are for the
// program as judges get it.
#ifdef TAMOR_SANITIZED
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

struct Sandbox {
    const char* name;
    std::function<void()> setup;
    bool runs_sanitized = true;
};

const Sandbox SANDBOXES[] = {
    {"none", [] {}},
    {"one process: seccomp kills clone, fork and vfork", kill_on_process_start, false},
    {"no process may be started: RLIMIT_NPROC 0", [] { limit(RLIMIT_NPROC, 0); }},
    {"a 64 KiB stack", [] { limit(RLIMIT_STACK, 64 << 10); }},
    {"a 16 MiB address space", [] { limit(RLIMIT_AS, 16 << 20); }, false},
    {"SIGALRM blocked", alarm_signal_blocked},
    {"SIGALRM ignored", [] { signal(SIGALRM, SIG_IGN); }},
    {"SIGALRM pending, blocked", alarm_signal_pending},
    {"seccomp kills every timer call", [] { filter_calls(TIMER_CALLS, SECCOMP_RET_KILL_PROCESS); }},
    {"seccomp refuses every timer call", [] { filter_calls(TIMER_CALLS, SECCOMP_RET_ERRNO | EPERM); }},
    {"all of them at once",
     [] {
         limit(RLIMIT_NPROC, 0);
         limit(RLIMIT_STACK, 64 << 10);
         limit(RLIMIT_AS, 16 << 20);
         alarm_signal_pending();
         filter_calls({SYS_clone, SYS_fork, SYS_vfork, 435 /* clone3 */, SYS_timer_create, SYS_timer_settime,
                       SYS_setitimer, SYS_alarm},
                      SECCOMP_RET_KILL_PROCESS);
     },
     false},
};

// Every case, in every sandbox, graded as outside it: the grading runs in
// the adapter's own process and needs little of it.
TEST(Sandboxes, GradeEveryCaseInsideAnyCheckerSandbox)
{
    for (const Sandbox& sandbox : SANDBOXES) {
        if (SANITIZED && !sandbox.runs_sanitized)
            continue;
        SCOPED_TRACE(sandbox.name);
        for (const Case& c : CASES) {
            SCOPED_TRACE(c.name);
            Judge judge;
            judge.in_child(sandbox.setup);
            Files files = lay_out(c, judge.root());
            JudgeRun run = judge.run({files.input, files.contestant, files.reference});
            ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
            EXPECT_EQ(run.status, c.score < 0 ? 3 : c.score == 10 ? 0 : c.score == 0 ? 1 : 7) << run.err;
            expect_contains(run.err, c.lines);
        }
    }
}

// The time bound holds whatever the judge started the adapter with: a pipe
// that never ends is a judge error within the bound, in every sandbox.
TEST(Sandboxes, KeepTheTimeBoundWhateverTheSignalsAndLimits)
{
    for (const Sandbox& sandbox : SANDBOXES) {
        if (SANITIZED && !sandbox.runs_sanitized)
            continue;
        SCOPED_TRACE(sandbox.name);
        Judge judge;
        judge.in_child(sandbox.setup);
        Files files = lay_out(CASES[0], judge.root());
        fs::path feedback = judge.feedback_folder();
        bool killed = false;
        auto hold_open = [&](pid_t adapter, int feed) {
            EXPECT_EQ(write(feed, "3 1 2", 5), 5);
            kill_after(20, &killed)(adapter, feed);
        };
        JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::pipe, ""}, {},
                                 {"TAMOR_JUDGE_TIME_LIMIT=0.3"}, {}, hold_open);
        ASSERT_FALSE(killed) << "the adapter hung";
        ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
        EXPECT_EQ(run.status, 1);
        expect_contains(read_file(feedback / "judgeerror.txt"), "did not end within the time limit of 0.3 s");
    }
}

// An output on a pipe that does end is graded as it is, in every sandbox:
// a signal left pending, or timer calls refused or fatal, change no verdict.
TEST(Sandboxes, GradeAnOutputOnAPipeInsideAnyCheckerSandbox)
{
    for (const Sandbox& sandbox : SANDBOXES) {
        if (SANITIZED && !sandbox.runs_sanitized)
            continue;
        SCOPED_TRACE(sandbox.name);
        for (const Case& c : {CASES[0], CASES[1], CASES[5]}) {
            SCOPED_TRACE(c.name);
            Judge judge;
            judge.in_child(sandbox.setup);
            Files files = lay_out(c, judge.root());
            fs::path feedback = judge.feedback_folder();
            JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()},
                                     {Input::pipe, c.contestant});
            ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
            EXPECT_EQ(run.status, c.score > 0 ? 42 : 43) << run.err;
            EXPECT_EQ(read_file(feedback / "judgemessage.txt").rfind(c.lines, 0), 0u);
        }
    }
}

// Where the system will not let a pipe be waited on with a limit (a
// sandbox that refuses poll), the output is read without the bound: the
// verdict is the same, and the jury is told that the bound was not kept.
TEST(Sandboxes, GradeAPipeWhereNoWaitWithALimitIsAllowed)
{
    Judge judge;
    judge.in_child([] { filter_calls({SYS_poll, SYS_ppoll}, SECCOMP_RET_ERRNO | EPERM); });
    Files files = lay_out(CASES[1], judge.root());
    fs::path feedback = judge.feedback_folder();
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()},
                             {Input::pipe, CASES[1].contestant});
    ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
    EXPECT_EQ(run.status, 42) << run.err;
    EXPECT_EQ(read_file(feedback / "score.txt"), "6\n");
    std::string message = read_file(feedback / "judgemessage.txt");
    EXPECT_EQ(message.rfind(CASES[1].lines, 0), 0u);
    expect_contains(message, "read without the time bound");
}

// Traced, the adapter sets no timer and touches no SIGALRM, whether its
// files are regular files or the output comes through a pipe: the bound on
// a pipe is a deadline its own waits keep.
TEST(Sandboxes, SetNoTimer)
{
    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    fs::path feedback = judge.feedback_folder();
    fs::path trace = judge.root() / "trace.txt";
    judge.use_program("/usr/bin/strace");
    const char* calls = "trace=timer_create,timer_settime,timer_gettime,timer_delete,setitimer,getitimer,alarm,"
                        "rt_sigaction,rt_sigprocmask,poll,ppoll,read,pread64";
    struct Call {
        const char* name;
        std::vector<std::string> args;
        Input input;
        int status;
        bool polls;
    };
    const Call runs[] = {
        {"regular files", {files.input, files.contestant, files.reference}, {}, 7, false},
        {"regular file on standard input", {"kattis", files.input, files.reference, feedback.string()},
         {Input::file, files.contestant}, 42, false},
        {"pipe on standard input", {"kattis", files.input, files.reference, feedback.string()},
         {Input::pipe, CASES[1].contestant}, 42, true},
    };
    for (const Call& call : runs) {
        SCOPED_TRACE(call.name);
        std::vector<std::string> args{"-f", "-qq", "-o", trace.string(), "-e", calls, TAMOR_JUDGE};
        args.insert(args.end(), call.args.begin(), call.args.end());
        JudgeRun run = judge.run(args, call.input);
        if (run.status != call.status && run.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << run.err;
        EXPECT_EQ(run.status, call.status) << run.err;
        std::ifstream lines(trace);
        int reads = 0;
        int polls = 0;
        for (std::string line; std::getline(lines, line);) {
            SCOPED_TRACE(line);
            for (const char* timer : {"timer_", "itimer(", "alarm(", "SIGALRM"})
                EXPECT_EQ(line.find(timer), std::string::npos);
            reads += line.find("read(") != std::string::npos; // pread64( too
            polls += line.find("poll(") != std::string::npos;
        }
        EXPECT_GT(reads, 0) << "the trace holds the reads";
        EXPECT_EQ(polls > 0, call.polls);
    }
}

// Traced, the adapter starts no process or thread and executes nothing
// after its own start: one execve is all a judge's sandbox need allow.
TEST(Sandboxes, StartNoProcessAndExecuteNothing)
{
    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    fs::path trace = judge.root() / "trace.txt";
    judge.use_program("/usr/bin/strace");
    JudgeRun run = judge.run({"-f", "-qq", "-o", trace.string(), "-e",
                              "trace=execve,execveat,clone,clone3,fork,vfork", TAMOR_JUDGE, files.input,
                              files.contestant, files.reference});
    if (run.status != 7 && run.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
    EXPECT_EQ(run.status, 7) << run.err;
    std::ifstream lines(trace);
    int execs = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        if (line.find("execve(") != std::string::npos)
            ++execs;
        for (const char* call : {"clone(", "clone3(", "fork(", "vfork(", "execveat("})
            EXPECT_EQ(line.find(call), std::string::npos);
    }
    EXPECT_EQ(execs, 1);
}

// Only an output that is not there is the contestant's 0 ("Fisier
// inexistent"). One the judge gave but the adapter cannot read is the
// judge's failure: a file it may not open, or one whose read fails.
TEST(Judges, ReportAnOutputTheyCannotReadAsAJudgeError)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::permissions(judge.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(files.reference, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(files.contestant, fs::perms::owner_read | fs::perms::owner_write);
    if (getuid() == 0) {
        // Root reads any file: the adapter runs as nobody, as judges run it.
        judge.in_child([] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(124);
        });
    } else if (access(files.contestant.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user reads a file of mode 600 of its own";
    }
    JudgeRun unreadable = judge.run({files.input, files.contestant, files.reference});
    EXPECT_EQ(unreadable.status, 3) << unreadable.err;
    expect_contains(unreadable.err, "cannot open the contestant's output '" + files.contestant + "': code 5");
    EXPECT_EQ(unreadable.err.find("Fisier inexistent"), std::string::npos);
    judge.in_child({});

    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    fs::permissions(files.contestant, fs::perms::others_read, fs::perm_options::add);
    judge.use_program("/usr/bin/strace");
    // The first read of the output fails as a failing disk makes it fail.
    JudgeRun failed_read = judge.run({"-qq", "-o", "/dev/null", "-P", files.contestant, "-e",
                                      "inject=read:error=EIO:when=1", TAMOR_JUDGE, files.input, files.contestant,
                                      files.reference});
    if (failed_read.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << failed_read.err;
    EXPECT_EQ(failed_read.status, 3) << failed_read.err;
    expect_contains(failed_read.err, "cannot read the contestant's output '" + files.contestant + "'");
    EXPECT_EQ(failed_read.err.find("punctaj"), std::string::npos) << failed_read.err;
}

} // namespace
