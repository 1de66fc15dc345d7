// The adapter run as a judge runs it: a fresh folder per run, the
// standard handles as the judge gives them, and the cases every protocol is
// checked on.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace judge_test {


// How the adapter's standard input is given.
struct Input {
    enum Kind { null_device, closed, file, pipe } kind = null_device;
    std::string data; // the file's path, or the bytes to feed through the pipe
};

struct JudgeRun {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

inline fs::path make_temp_folder(const fs::path& base)
{
    std::string pattern = (base / "judge-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp in " << base << ": " << std::strerror(errno);
    return pattern;
}

// Feeds bytes to a pipe from a process of its own; its status tells whether
// the reader took every byte.
inline pid_t start_feeder(int write_end, int read_end, const std::string& bytes)
{
    pid_t pid = fork();
    if (pid == 0) {
        close(read_end);
        signal(SIGPIPE, SIG_DFL);
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = write(write_end, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(1);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    return pid;
}

// The adapter under test: the build's own, or the one TAMOR_JUDGE_PROGRAM
// names (the Windows .exe), started through TAMOR_RUNNER when that is set
// (Wine), as the end-to-end tests start tamor-grader.
inline std::string program_under_test()
{
    const char* program = std::getenv("TAMOR_JUDGE_PROGRAM");
    return program != nullptr && *program != '\0' ? program : TAMOR_JUDGE;
}

inline std::vector<std::string> runner_command()
{
    const char* runner = std::getenv("TAMOR_RUNNER");
    if (runner == nullptr || *runner == '\0')
        return {};
    return {runner};
}

class Judge {
public:
    explicit Judge(fs::path base = fs::temp_directory_path()) : root_(make_temp_folder(base))
    {
        fs::create_directory(root_ / "tmpdir");
        fs::create_directory(root_ / "io");
    }
    ~Judge()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Judge(const Judge&) = delete;
    Judge& operator=(const Judge&) = delete;

    const fs::path& root() const { return root_; }
    void use_program(const fs::path& program) { program_ = program.string(); }
    // Starts the adapter with standard output closed, or on the given
    // descriptor, in place of the file that JudgeRun::out reads.
    void close_standard_output() { stdout_fd_ = -2; }
    void use_standard_output(int fd) { stdout_fd_ = fd; }
    // Runs in the adapter's process right before it starts: a judge's
    // sandbox set up (limits, filters, signal mask).
    void in_child(std::function<void()> setup) { in_child_ = std::move(setup); }
    fs::path temporary_folder() const { return root_ / "tmpdir"; }
    // A new, empty feedback folder, as Kattis and DOMjudge give one.
    fs::path feedback_folder() const
    {
        fs::path folder = root_ / "feedback";
        fs::create_directory(folder);
        return folder;
    }

    // Runs tamor-judge in the given folder with TMPDIR pointing at a folder
    // of its own (or at tmpdir), then checks that folder is empty.
    JudgeRun run(const std::vector<std::string>& args, const Input& input = {}, const fs::path& cwd = {},
                 const std::vector<std::string>& extra_env = {}, std::optional<std::string> tmpdir = {},
                 const std::function<void(pid_t, int)>& during = {})
    {
        // Under a runner (Wine) TMPDIR stays the runner's: Wine keeps its
        // server there, and a Windows program takes its temporary folder
        // from elsewhere, so nothing of the adapter's would show there.
        bool own_tmpdir = runner_command().empty();
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string_view entry(*e);
            bool ours = own_tmpdir && entry.rfind("TMPDIR=", 0) == 0;
            // The locale's too: the explanations' language follows it.
            for (const char* name : {"EJUDGE_SCORING_CHECKER=", "EJUDGE_MAX_SCORE=", "TAMOR_JUDGE_TIME_LIMIT=", "LC_ALL=",
                                     "LC_MESSAGES=", "LANG="})
                ours = ours || entry.rfind(name, 0) == 0;
            if (!ours)
                env.emplace_back(entry);
        }
        if (own_tmpdir)
            env.push_back("TMPDIR=" + tmpdir.value_or(temporary_folder().string()));
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_text = runner_command();
        argv_text.push_back(program_);
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        fs::path out_path = root_ / "io" / "stdout";
        fs::path err_path = root_ / "io" / "stderr";
        int pipe_ends[2] = {-1, -1};
        pid_t feeder = -1;
        if (input.kind == Input::pipe) {
            EXPECT_EQ(::pipe(pipe_ends), 0);
            // With a hook, the hook feeds the pipe itself while the adapter runs.
            if (!during) {
                feeder = start_feeder(pipe_ends[1], pipe_ends[0], input.data);
                close(pipe_ends[1]);
            }
        }
        std::string dir = cwd.empty() ? root_.string() : cwd.string();
        pid_t pid = fork();
        if (pid == 0) {
            if (pipe_ends[1] >= 0 && during)
                close(pipe_ends[1]);
            if (chdir(dir.c_str()) != 0)
                _exit(120);
            // Output first: a closed standard input must not be refilled by these.
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(122);
            if (stdout_fd_ >= 0 && dup2(stdout_fd_, STDOUT_FILENO) < 0)
                _exit(122);
            int in = -1;
            switch (input.kind) {
            case Input::null_device: in = open("/dev/null", O_RDONLY); break;
            case Input::file: in = open(input.data.c_str(), O_RDONLY); break;
            case Input::pipe: in = pipe_ends[0]; break;
            case Input::closed: break;
            }
            if (input.kind == Input::closed)
                close(STDIN_FILENO);
            else if (in < 0 || dup2(in, STDIN_FILENO) < 0)
                _exit(121);
            if (stdout_fd_ == -2)
                close(STDOUT_FILENO);
            // The adapter starts with the standard handles alone, as a judge
            // starts it: every other descriptor of this process closes.
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
                close(fd);
            if (in_child_)
                in_child_();
            execve(argv[0], argv.data(), envp.data());
            _exit(123);
        }
        if (pipe_ends[0] >= 0)
            close(pipe_ends[0]);
        if (during)
            during(pid, pipe_ends[1]);
        JudgeRun result;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        result.exited = WIFEXITED(status);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        if (feeder > 0) {
            int feeder_status = 0;
            EXPECT_EQ(waitpid(feeder, &feeder_status, 0), feeder);
            EXPECT_TRUE(WIFEXITED(feeder_status) && WEXITSTATUS(feeder_status) == 0)
                << "the adapter stopped reading its standard input early";
        }
        result.out = read_file(out_path);
        result.err = read_file(err_path);
        if (!tmpdir && own_tmpdir) {
            EXPECT_TRUE(fs::is_empty(temporary_folder())) << "the adapter left something in TMPDIR";
            // The next run may look for leftovers of its own only.
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(temporary_folder(), ignored))
                fs::remove_all(entry.path(), ignored);
        }
        return result;
    }

private:
    fs::path root_;
    std::string program_ = program_under_test();
    std::function<void()> in_child_;
    int stdout_fd_ = -1;
};

// A hook for Judge::run that kills an adapter still running after the
// given time, so that a hang fails the test instead of stopping it.
inline std::function<void(pid_t, int)> kill_after(double seconds, bool* killed)
{
    return [seconds, killed](pid_t adapter, int feed) {
        for (int i = 0; i < seconds * 100; ++i) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(adapter), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == adapter) {
                *killed = false;
                if (feed >= 0)
                    close(feed);
                return;
            }
            usleep(10000);
        }
        *killed = true;
        kill(adapter, SIGKILL);
        if (feed >= 0)
            close(feed);
    };
}

inline constexpr char REFERENCE[] = "1 2 3\r\n7\r\n";

// A test case as the judge holds it. reference or contestant nullptr: the
// judge's file is not there.
struct Case {
    const char* name;
    const char* reference;
    const char* contestant;
    int score;          // -1: a judge error
    const char* lines;  // a verdict: the grader's lines as plain text; a judge error: what the message must show
};

inline const Case CASES[] = {
    {"full score", REFERENCE, "3 1 2\r\n7\r\n", 10, "Cerinta a corecta!6\n\nCerinta b corecta! punctaj final=10\n"},
    {"part a only", REFERENCE, "2 3 1\r\n8\r\n", 6, "Cerinta a corecta!6\nCerinta b gresita! punctaj final=6\n"},
    {"part b only", REFERENCE, "1 2 4\r\n7\r\n", 4, "Cerinta a incorecta!0\n\nCerinta b corecta! punctaj final=4\n"},
    {"both parts wrong", REFERENCE, "1 2 4\r\n8\r\n", 0, "Cerinta a incorecta!0\nCerinta b gresita! punctaj final=0\n"},
    {"too few values", REFERENCE, "1 2\r\n7\r\n", 0,
     "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"},
    {"empty output", REFERENCE, "", 0,
     "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"},
    {"missing output", REFERENCE, nullptr, 0, "Fisier inexistent punctaj final=0\n"},
    // The setter's warnings reach every jury channel and change nothing else.
    {"full score, the answer file warned", "1 2 3\r\n7\r\n8\r\n", "3 1 2\r\n7\r\n", 10,
     "Cerinta a corecta!6\n\nCerinta b corecta! punctaj final=10\n"},
    {"part a only, the answer file warned", "1 2 2\r\n$7\r\n", "2 1 2\r\n8\r\n", 6,
     "Cerinta a corecta!6\nCerinta b gresita! punctaj final=6\n"},
    {"missing reference", nullptr, "3 1 2\r\n7\r\n", -1, "cannot open the answer file '"},
    // A broken answer file is found before the contestant's output is read,
    // whatever that output holds.
    {"invalid token in the reference's first line", "1 x 3\r\n7\r\n", "1 2 3\r\n7\r\n", -1,
     "Value 2 of the answer file's first line is not an integer"},
    {"invalid token in the reference, empty output", "1 2 x\r\n7\r\n", "", -1,
     "Runtime error 106 at 0001:0054.\n"},
    {"invalid reference answer", "1 2 3\r\n$G\r\n", "1 2 3\r\n7\r\n", -1,
     "The answer file's part (b) answer is not an integer"},
    {"invalid reference answer, output without part b", "1 2 3\r\nx\r\n", "1 2 3\r\n", -1,
     "Cerinta a corecta!6\nRuntime error 106 at 0001:0100.\n"},
    {"reference with LF line ends", "1 2 3\n7\n", "1 2 3\r\n7\r\n", -1,
     "it holds no CR, so the whole file is one line"},
    {"reference of blanks only", " \r\n\t\r\n", "1 2 3\r\n7\r\n", -1, "The answer file holds no value: it holds only blanks"},
};

// Lays the case's files out in folder; the paths the judge would pass.
struct Files {
    std::string input, reference, contestant;
};

inline Files lay_out(const Case& c, const fs::path& folder, bool relative = false)
{
    fs::path base = relative ? fs::path() : folder;
    write_file(folder / "input.txt", "whatever the judge gives its tests\n");
    if (c.reference != nullptr)
        write_file(folder / "answer.txt", c.reference);
    if (c.contestant != nullptr)
        write_file(folder / "output.txt", c.contestant);
    return {(base / "input.txt").string(), (base / "answer.txt").string(), (base / "output.txt").string()};
}

// The judge's own files must come through a run untouched.
inline void expect_files_intact(const Case& c, const fs::path& folder)
{
    if (c.reference != nullptr)
        EXPECT_EQ(read_file(folder / "answer.txt"), c.reference);
    else
        EXPECT_FALSE(fs::exists(folder / "answer.txt"));
    if (c.contestant != nullptr)
        EXPECT_EQ(read_file(folder / "output.txt"), c.contestant);
    else
        EXPECT_FALSE(fs::exists(folder / "output.txt"));
}

inline std::string verdict_line(const Case& c)
{
    std::string lines = c.lines;
    lines.pop_back();
    return lines.substr(lines.rfind('\n') + 1);
}

inline void expect_contains(const std::string& text, const std::string& part)
{
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

// What the jury gets for a verdict: the grader's lines and why, the same in
// every protocol as tamor-judge explain prints it for the same files. A
// missing file is passed as a path that names nothing.
inline std::string jury_text(const Case& c, const Files& files)
{
    Judge judge;
    JudgeRun run = judge.run({"explain", files.reference, files.contestant});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.lines, 0), 0u) << "the grader's lines come first: " << run.out;
    EXPECT_GT(run.out.size(), std::string(c.lines).size()) << "no explanation follows the grader's lines";
    if (std::string(c.name).find("warned") != std::string::npos) {
        EXPECT_NE(run.out.find("\nWarning: "), std::string::npos) << "the setter's warnings follow: " << run.out;
    }
    return run.out;
}

} // namespace judge_test
