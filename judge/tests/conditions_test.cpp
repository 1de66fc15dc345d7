// End-to-end: the adapter under the conditions judges run checkers in:
// their sandboxes' limits and filters, odd standard handles, odd files,
// a time bound, and the traces of what it does to the file system.

#include "judge/tests/harness.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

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
    for (const char* setting : {"", "0", "-1", "abc", "5s", "inf", "nan"}) {
        SCOPED_TRACE(setting);
        JudgeRun bad = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {},
                                 {std::string("TAMOR_JUDGE_TIME_LIMIT=") + setting});
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.out, "");
        expect_contains(bad.err, "is not a number of seconds");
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

// Under a judge's resource limits the adapter reports, and leaves nothing:
// out of descriptors, and a file-size limit below what it must write
// (which once ended it with SIGXFSZ and no word to the judge).
TEST(Judges, ReportResourceLimitsAsJudgeErrors)
{
    if (system("prlimit --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "prlimit is not installed";
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    fs::path feedback = judge.feedback_folder();
    judge.use_program("/usr/bin/prlimit");
    JudgeRun few = judge.run({"--nofile=4", TAMOR_JUDGE, "kattis", files.input, files.reference, feedback.string()},
                             {Input::file, files.contestant});
    ASSERT_TRUE(few.exited);
    EXPECT_EQ(few.status, 1);
    expect_contains(few.err, "code 4 (too many open files)");
    fs::remove_all(feedback);
    fs::create_directory(feedback);
    JudgeRun small = judge.run({"--fsize=8", TAMOR_JUDGE, "kattis", files.input, files.reference, feedback.string()},
                               {Input::file, files.contestant});
    ASSERT_TRUE(small.exited) << "ended by signal " << -small.status;
    EXPECT_EQ(small.status, 1);
    // Standard error is under the same limit: the message's first bytes.
    EXPECT_EQ(small.err, "tamor-ju");
    EXPECT_FALSE(fs::exists(feedback / "score.txt"));
}

// A seccomp filter that kills the process on any call that would start
// another process or thread, as judges' sandboxes set it.
void kill_on_process_start()
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fork, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_vfork, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 435 /* clone3 */, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit(124);
}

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
    {"all of them at once",
     [] {
         limit(RLIMIT_NPROC, 0);
         limit(RLIMIT_STACK, 64 << 10);
         limit(RLIMIT_AS, 16 << 20);
         alarm_signal_blocked();
         kill_on_process_start();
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
