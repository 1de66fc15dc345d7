// End-to-end: the built adapter, called as each judge system calls its
// checker, over one table of test cases. Every run gets a fresh TMPDIR that
// must still be empty afterwards: the adapter creates nothing of its own.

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

namespace {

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

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

fs::path make_temp_folder(const fs::path& base)
{
    std::string pattern = (base / "judge-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp in " << base << ": " << std::strerror(errno);
    return pattern;
}

// Feeds bytes to a pipe from a process of its own; its status tells whether
// the reader took every byte.
pid_t start_feeder(int write_end, int read_end, const std::string& bytes)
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
    // Starts the adapter with SIGCHLD ignored, as some judges leave it.
    void ignore_child_signals() { ignore_sigchld_ = true; }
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
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string_view entry(*e);
            bool ours = false;
            for (const char* name : {"TMPDIR=", "EJUDGE_SCORING_CHECKER=", "EJUDGE_MAX_SCORE=", "TAMOR_JUDGE_TIME_LIMIT="})
                ours = ours || entry.rfind(name, 0) == 0;
            if (!ours)
                env.emplace_back(entry);
        }
        env.push_back("TMPDIR=" + tmpdir.value_or(temporary_folder().string()));
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_text{program_};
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
            if (ignore_sigchld_)
                signal(SIGCHLD, SIG_IGN); // kept across execve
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
        if (!tmpdir) {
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
    std::string program_ = TAMOR_JUDGE;
    bool ignore_sigchld_ = false;
    int stdout_fd_ = -1;
};

// A hook for Judge::run that kills an adapter still running after the
// given time, so that a hang fails the test instead of stopping it.
std::function<void(pid_t, int)> kill_after(double seconds, bool* killed)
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

constexpr char REFERENCE[] = "1 2 3\r\n7\r\n";

// A test case as the judge holds it. reference or contestant nullptr: the
// judge's file is not there.
struct Case {
    const char* name;
    const char* reference;
    const char* contestant;
    int score;          // -1: a judge error
    const char* lines;  // a verdict: the grader's lines as plain text; a judge error: what the message must show
};

const Case CASES[] = {
    {"full score", REFERENCE, "3 1 2\r\n7\r\n", 10, "Cerinta a corecta!6\n\nCerinta b corecta! punctaj final=10\n"},
    {"part a only", REFERENCE, "2 3 1\r\n8\r\n", 6, "Cerinta a corecta!6\nCerinta b gresita! punctaj final=6\n"},
    {"part b only", REFERENCE, "1 2 4\r\n7\r\n", 4, "Cerinta a incorecta!0\n\nCerinta b corecta! punctaj final=4\n"},
    {"both parts wrong", REFERENCE, "1 2 4\r\n8\r\n", 0, "Cerinta a incorecta!0\nCerinta b gresita! punctaj final=0\n"},
    {"too few values", REFERENCE, "1 2\r\n7\r\n", 0,
     "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"},
    {"empty output", REFERENCE, "", 0,
     "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"},
    {"missing output", REFERENCE, nullptr, 0, "Fisier inexistent punctaj final=0\n"},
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

Files lay_out(const Case& c, const fs::path& folder, bool relative = false)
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
void expect_files_intact(const Case& c, const fs::path& folder)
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

std::string verdict_line(const Case& c)
{
    std::string lines = c.lines;
    lines.pop_back();
    return lines.substr(lines.rfind('\n') + 1);
}

void expect_contains(const std::string& text, const std::string& part)
{
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

// What the jury gets for a verdict: the grader's lines and why, the same in
// every protocol as tamor-judge explain prints it for the same files. A
// missing file is passed as a path that names nothing.
std::string jury_text(const Case& c, const Files& files)
{
    Judge judge;
    JudgeRun run = judge.run({"explain", files.reference, files.contestant});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.lines, 0), 0u) << "the grader's lines come first: " << run.out;
    EXPECT_GT(run.out.size(), std::string(c.lines).size()) << "no explanation follows the grader's lines";
    return run.out;
}

// kattis and domjudge: the contestant's output arrives on standard input.
// flags: what the judge passes after the feedback folder.
void check_kattis_style(const char* protocol, bool pass_fail, const std::vector<std::string>& flags = {})
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        fs::path feedback = judge.feedback_folder();
        Input input = c.contestant != nullptr ? Input{Input::file, files.contestant} : Input{Input::closed, ""};
        std::vector<std::string> args{protocol, files.input, files.reference, feedback.string() + "/"};
        args.insert(args.end(), flags.begin(), flags.end());
        JudgeRun run = judge.run(args, input);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.out, "");
        expect_files_intact(c, judge.root());
        if (c.score < 0) {
            EXPECT_EQ(run.status, 1);
            expect_contains(read_file(feedback / "judgeerror.txt"), c.lines);
            expect_contains(run.err, c.lines);
            EXPECT_FALSE(fs::exists(feedback / "score.txt"));
            continue;
        }
        bool accepted = pass_fail ? c.score == 10 : c.score > 0;
        EXPECT_EQ(run.status, accepted ? 42 : 43);
        EXPECT_EQ(read_file(feedback / "judgemessage.txt"), jury_text(c, files));
        // The team is shown the verdict alone, never a word of the answer.
        EXPECT_FALSE(fs::exists(feedback / "teammessage.txt"));
        EXPECT_FALSE(fs::exists(feedback / "judgeerror.txt"));
        if (accepted && !pass_fail)
            EXPECT_EQ(read_file(feedback / "score.txt"), std::to_string(c.score) + "\n");
        else
            EXPECT_FALSE(fs::exists(feedback / "score.txt"));
    }
}

TEST(Kattis, GradesEveryCase) { check_kattis_style("kattis", false); }

// DOMjudge's compare program learns that a problem is scored from its
// validator flags alone; its domserver refuses a score on any other.
TEST(Domjudge, GradesEveryCaseAsPassOrFail)
{
    check_kattis_style("domjudge", true);
    check_kattis_style("domjudge", true, {"case_sensitive", "space_change_sensitive"});
}

TEST(Domjudge, GradesEveryCaseWithScoresWhenFlaggedScore)
{
    check_kattis_style("domjudge", false, {"score"});
    check_kattis_style("domjudge", false, {"case_sensitive", "score"});
}

// CMS runs the checker in the sandbox folder with relative paths. It copies
// the checker alone into the sandbox, under the name checker, and calls it
// with the three paths only; the protocol's name works as well.
void check_cms(bool named_checker)
{
    Judge judge;
    fs::path sandbox = judge.root() / "box";
    fs::create_directory(sandbox);
    if (named_checker) {
        fs::copy_file(TAMOR_JUDGE, sandbox / "checker");
        judge.use_program(sandbox / "checker");
    }
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        fs::remove(sandbox / "answer.txt");
        fs::remove(sandbox / "output.txt");
        Files files = lay_out(c, sandbox, true);
        std::vector<std::string> args{files.input, files.reference, files.contestant};
        if (!named_checker)
            args.insert(args.begin(), "cms");
        // A BatchAndOutput task says which kind of test this is.
        if (c.score == 6)
            args.push_back("batch");
        if (c.score == 4)
            args.push_back("outputonly");
        JudgeRun run = judge.run(args, {}, sandbox, {"PATH="});
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, sandbox);
        if (c.score < 0) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            expect_contains(run.err, c.lines);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        const char* fraction = c.score == 10 ? "1.0\n" : c.score == 6 ? "0.6\n" : c.score == 4 ? "0.4\n" : "0.0\n";
        EXPECT_EQ(run.out, fraction);
        // CMS reads the first line for the contestant and, of the others,
        // only those marked for the admins.
        std::string admin;
        std::istringstream lines(jury_text(c, lay_out(c, sandbox)));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                admin += "ADMIN_MESSAGE: " + line + "\n";
        EXPECT_EQ(run.err, verdict_line(c) + "\n" + admin);
    }
}

TEST(Cms, GradesEveryCaseInTheSandboxFolder) { check_cms(false); }

TEST(Cms, GradesEveryCaseAsTheOnlyProgramNamedChecker) { check_cms(true); }

TEST(Cms, CheckerNameStillTakesAProtocolAndRefusesAShortCall)
{
    Judge judge;
    fs::copy_file(TAMOR_JUDGE, judge.root() / "checker");
    judge.use_program(judge.root() / "checker");
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun named = judge.run({"testlib", files.input, files.contestant, files.reference});
    EXPECT_EQ(named.status, 7) << named.err;
    JudgeRun short_call = judge.run({files.input, files.reference});
    EXPECT_EQ(short_call.status, 1);
    expect_contains(short_call.err, "usage:");
}

// The points line as DMOJ finds it in standard error: a line of its own,
// an integer of the test's 10 points.
std::string dmoj_points(const std::string& err)
{
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("points ", 0) == 0 && line.size() > 7 &&
            line.find_first_not_of("0123456789", 7) == std::string::npos)
            return line.substr(7);
    return "";
}

enum class ResultFile { none, plain, appes };

void check_testlib(ResultFile mode, const std::vector<std::string>& options = {})
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        std::vector<std::string> args{"testlib"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {files.input, files.contestant, files.reference});
        fs::path result = judge.root() / "result.txt";
        if (mode != ResultFile::none)
            args.push_back(result.string());
        if (mode == ResultFile::appes)
            args.push_back("-appes");
        JudgeRun run = judge.run(args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.out, "");
        expect_files_intact(c, judge.root());
        EXPECT_EQ(fs::exists(result), mode != ResultFile::none);
        std::string in_file = mode != ResultFile::none ? read_file(result) : "";
        if (c.score < 0) {
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err.rfind("FAIL tamor-judge: judge error: ", 0), 0u) << run.err;
            expect_contains(run.err, c.lines);
            if (mode == ResultFile::plain) {
                EXPECT_EQ(in_file.rfind("tamor-judge: judge error: ", 0), 0u) << in_file;
            } else if (mode == ResultFile::appes) {
                EXPECT_EQ(in_file.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"fail\">"
                                        "tamor-judge: judge error: ",
                                        0),
                          0u)
                    << in_file;
            }
            continue;
        }
        std::string message = verdict_line(c) + "\n" + jury_text(c, files);
        std::string points = std::to_string(c.score);
        bool partial = c.score != 0 && c.score != 10;
        EXPECT_EQ(run.status, c.score == 10 ? 0 : c.score == 0 ? 1 : 7);
        const char* head = c.score == 10 ? "ok " : "wrong answer ";
        EXPECT_EQ(run.err, partial ? "points " + points + "\n" + message : head + message);
        EXPECT_EQ(dmoj_points(run.err), partial ? points : "");
        if (mode == ResultFile::plain) {
            EXPECT_EQ(in_file, partial ? points + " " + message : message);
        } else if (mode == ResultFile::appes) {
            std::string xml_message;
            for (char ch : partial ? points + " " + message : message) {
                switch (ch) {
                case '\n': xml_message += '.'; break;
                case '"': xml_message += "&quot;"; break;
                case '&': xml_message += "&amp;"; break;
                case '<': xml_message += "&lt;"; break;
                case '>': xml_message += "&gt;"; break;
                default: xml_message += ch; break;
                }
            }
            const char* outcome = c.score == 10 ? "accepted" : c.score == 0 ? "wrong-answer" : "points";
            std::string attributes = std::string("outcome = \"") + outcome + "\"";
            if (partial)
                attributes += " points = \"" + points + "\"";
            EXPECT_EQ(in_file, "<?xml version=\"1.0\" encoding=\"windows-1251\"?><result " + attributes + ">" +
                                   xml_message + "</result>\n");
        }
    }
}

TEST(Testlib, GradesEveryCaseIntoTheResultFile) { check_testlib(ResultFile::plain); }

TEST(Testlib, GradesEveryCaseOntoStandardError) { check_testlib(ResultFile::none); }

// PCMS2 and APPES-style judges ask for testlib's XML result.
TEST(Testlib, GradesEveryCaseIntoAnXmlResult) { check_testlib(ResultFile::appes); }

// testlib drops --testset and --group with their values wherever they stand.
TEST(Testlib, IgnoresTestsetAndGroupOptions) { check_testlib(ResultFile::plain, {"--testset", "t1", "--group", "g"}); }

// ejudge's exit statuses: 0 the full score only, 5 anything less, 6 a judge error.
void check_ejudge(bool scoring, int max_score = 10)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        std::vector<std::string> env;
        if (scoring) {
            env.push_back("EJUDGE_SCORING_CHECKER=1");
            env.push_back("EJUDGE_MAX_SCORE=" + std::to_string(max_score));
        }
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {}, env);
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, judge.root());
        if (c.score < 0) {
            EXPECT_EQ(run.status, 6);
            EXPECT_EQ(run.out, "");
            expect_contains(run.err, c.lines);
            continue;
        }
        EXPECT_EQ(run.err, jury_text(c, files));
        EXPECT_EQ(run.status, c.score == 10 ? 0 : 5);
        EXPECT_EQ(run.out, scoring ? std::to_string(c.score * max_score / 10) + "\n" : "");
    }
}

TEST(Ejudge, GradesEveryCase) { check_ejudge(false); }

TEST(Ejudge, GradesEveryCaseForAScoringChecker)
{
    check_ejudge(true);
    check_ejudge(true, 100);
    check_ejudge(true, 5);
}

// A score that is no whole number of the test's points cannot be given:
// ejudge would take it for invalid and count the test's maximum.
TEST(Ejudge, RefusesAScoreThatDoesNotScaleToWholePoints)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root()); // 6 of 10
    for (const char* max : {"1", "3", "7"}) {
        SCOPED_TRACE(max);
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                                 {"EJUDGE_SCORING_CHECKER=1", std::string("EJUDGE_MAX_SCORE=") + max});
        EXPECT_EQ(run.status, 6);
        EXPECT_EQ(run.out, "");
        expect_contains(run.err, "is no whole number of points out of EJUDGE_MAX_SCORE=");
    }
    for (const char* max : {"", "x", "-1", "10.5"}) {
        SCOPED_TRACE(max);
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                                 {"EJUDGE_SCORING_CHECKER=1", std::string("EJUDGE_MAX_SCORE=") + max});
        EXPECT_EQ(run.status, 6);
        expect_contains(run.err, "is not a whole number");
    }
}

TEST(Ejudge, OnlyTheValueOneMakesAScoringChecker)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                             {"EJUDGE_SCORING_CHECKER=0"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "");
}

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

// The pid of the adapter's one child, once it has one; 0 when none shows.
pid_t child_of(pid_t adapter)
{
    std::ifstream children("/proc/" + std::to_string(adapter) + "/task/" + std::to_string(adapter) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

// Whether the process is gone: reaped, or a zombie that runs no more.
bool process_gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t state = text.rfind(") ");
    return text.empty() || (state != std::string::npos && text[state + 2] == 'Z');
}

// The signals judges' limits send end the adapter at once, and its grading
// run with it: nothing keeps running or holds the judge's files.
TEST(Judges, LeaveNoGradingRunBehindWhenKilled)
{
    if (!fs::exists("/proc/self/task/" + std::to_string(getpid()) + "/children"))
        GTEST_SKIP() << "this kernel does not list a process's children";
    for (int stop : {SIGKILL, SIGTERM, SIGXCPU, SIGALRM, SIGUSR1}) {
        SCOPED_TRACE(strsignal(stop));
        Judge judge;
        Files files = lay_out(CASES[0], judge.root());
        fs::path feedback = judge.feedback_folder();
        pid_t grading_run = 0;
        bool gone = false;
        auto kill_midway = [&](pid_t adapter, int feed) {
            // Once these bytes are taken, the grading run itself is reading
            // the pipe, waiting for more that never comes before the signal.
            std::string head = "3 1 2" + std::string(1 << 20, ' ');
            EXPECT_EQ(write(feed, head.data(), head.size()), static_cast<ssize_t>(head.size()));
            for (int i = 0; i < 500 && grading_run == 0; ++i) {
                grading_run = child_of(adapter);
                if (grading_run == 0)
                    usleep(10000);
            }
            kill(adapter, stop);
            for (int i = 0; i < 500 && grading_run != 0 && !gone; ++i) {
                gone = process_gone(grading_run);
                if (!gone)
                    usleep(10000);
            }
            close(feed);
        };
        JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::pipe, ""}, {},
                                 {}, {}, kill_midway);
        EXPECT_NE(grading_run, 0) << "the grading run never showed";
        EXPECT_TRUE(gone) << "the grading run outlived the adapter";
        EXPECT_FALSE(run.exited);
        EXPECT_EQ(run.status, -stop);
        EXPECT_TRUE(fs::is_empty(feedback));
    }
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

// A verdict the judge cannot be given turns into a judge error.
TEST(Judges, ReportAnUnwritableVerdictAsAJudgeError)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    std::string missing = (judge.root() / "no" / "such").string();
    JudgeRun kattis = judge.run({"kattis", files.input, files.reference, missing}, {Input::file, files.contestant});
    EXPECT_EQ(kattis.status, 1);
    expect_contains(kattis.err, "cannot create '" + missing + "/judgemessage.txt'");
    JudgeRun testlib = judge.run({"testlib", files.input, files.contestant, files.reference, missing});
    EXPECT_EQ(testlib.status, 3);
    expect_contains(testlib.err, "FAIL tamor-judge: judge error: cannot create '" + missing + "'");
}

TEST(Judges, ReportAWrongCallWithTheirOwnJudgeErrorStatus)
{
    struct Call {
        std::vector<std::string> args;
        int status;
    };
    const Call calls[] = {
        {{}, 2},
        {{"nosuch", "a", "b", "c"}, 2},
        {{"KATTIS", "a", "b", "c"}, 2},
        {{"kattis", "a", "b"}, 1},
        {{"domjudge", "a"}, 1},
        {{"cms", "a", "b"}, 1},
        {{"cms", "a", "b", "c", "d"}, 1},
        {{"testlib", "a", "b"}, 3},
        {{"testlib", "a", "b", "c", "d", "e"}, 3},
        {{"ejudge", "a", "b"}, 6},
        {{"ejudge", "a", "b", "c", "d"}, 6},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.args.empty() ? std::string("no arguments") : call.args[0]);
        Judge judge;
        JudgeRun run = judge.run(call.args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, call.status);
        EXPECT_EQ(run.out, "");
        expect_contains(run.err, "usage: tamor-judge PROTOCOL ARGS...");
    }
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

// A grading run that waits past the time limit (a pipe whose writer never
// ends it) is killed, and the result is a judge error.
TEST(Judges, KillAGradingRunPastTheTimeLimit)
{
    Judge judge;
    Files files = lay_out(CASES[0], judge.root());
    fs::path feedback = judge.feedback_folder();
    bool killed = false;
    auto hold_open = [&](pid_t adapter, int feed) {
        EXPECT_EQ(write(feed, "3 1 2", 5), 5);
        kill_after(20, &killed)(adapter, feed);
    };
    JudgeRun run = judge.run({"kattis", files.input, files.reference, feedback.string()}, {Input::pipe, ""}, {},
                             {"TAMOR_JUDGE_TIME_LIMIT=0.5"}, {}, hold_open);
    ASSERT_FALSE(killed) << "the adapter hung";
    EXPECT_EQ(run.status, 1);
    expect_contains(read_file(feedback / "judgeerror.txt"), "did not end within the time limit of 0.5 s");

    for (const char* setting : {"", "0", "-1", "abc", "5s", "inf", "nan"}) {
        SCOPED_TRACE(setting);
        JudgeRun bad = judge.run({"cms", files.input, files.reference, files.contestant}, {}, {},
                                 {std::string("TAMOR_JUDGE_TIME_LIMIT=") + setting});
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.out, "");
        expect_contains(bad.err, "is not a number of seconds");
    }
}

// Some judges start their checkers with SIGCHLD ignored, which would leave
// no status of the grading run to wait for.
TEST(Judges, GradeWhenStartedWithChildSignalsIgnored)
{
    Judge judge;
    judge.ignore_child_signals();
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun run = judge.run({"cms", files.input, files.reference, files.contestant});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0.6\n");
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

// tamor-judge explain: the grader's lines, then why, for a person; an
// answer file that cannot be used is status 1 with what is wrong with it.
TEST(Explain, SaysWhyTheGraderCameToItsVerdict)
{
    struct Example {
        const char* name;
        const char* answer;
        const char* output;
        int status;
        std::string out;
        const char* err_part;
    };
    const Example examples[] = {
        {"an output with LF line ends", "1 2 3\r\n6\r\n", "3 2 1\n6\n", 0,
         "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"
         "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, offset 5 "
         "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
         "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 1, offset 6 "
         "(\"3 2 1\\n\" | \"6\\n\").\n"
         "LF does not end a line here, only CR does: the output's LF at line 1, offset 5 is read as a blank, so the "
         "first line runs on into the line after it.\n",
         ""},
        {"a wrong part (b)", "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0,
         "Cerinta a corecta!6\n"
         "Cerinta b gresita! punctaj final=6\n"
         "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, offset 5 "
         "(\"3 2 1\" | \"\\r\\n7\\r\\n\").\n"
         "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
         "Part (b) is wrong: the output gives 7, at line 2, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where the "
         "answer file gives 6.\n",
         ""},
        {"an unusable answer file", "1 2 3\n6\n", "3 2 1\r\n6\r\n", 1, "",
         "Line 1 ends at the end of the file, at offset 8: it holds no CR, so the whole file is one line"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        Judge judge;
        write_file(judge.root() / "tamor.rez", e.answer);
        write_file(judge.root() / "tamoret.out", e.output);
        JudgeRun run = judge.run({"explain", "tamor.rez", "tamoret.out"});
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, e.status);
        EXPECT_EQ(run.out, e.out);
        expect_contains(run.err, e.err_part);
    }
}

// GNU-style options: the answer on standard output with status 0, and a
// failure when that answer cannot be written (a full disk must not pass
// for an answer given).
TEST(Options, VersionAndHelpAnswerOnStandardOutput)
{
    Judge judge;
    JudgeRun version = judge.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tamor-judge \\(tamor-grader\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
    JudgeRun help = judge.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tamor-judge", 0), 0u) << help.out;
    for (const char* word : {"kattis", "domjudge", "cms", "testlib", "ejudge", "explain", "--help", "--version"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.err, "");

    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    judge.use_standard_output(full);
    for (const char* option : {"--version", "--help"}) {
        JudgeRun unwritten = judge.run({option});
        EXPECT_TRUE(unwritten.exited) << option;
        EXPECT_EQ(unwritten.status, 1) << option;
    }
    close(full);
}

} // namespace
