// The built adapter's GNU-style options: --version and --help answer on
// standard output with status 0, and fail when that answer cannot be
// written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

// status keeps -1 unless the adapter was spawned, waited for and exited normally, so a crash or a
// failed spawn never reads as an exit status.
struct Answer {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs tamor-judge with one argument, standard output to stdout_path (a
// temporary file when empty), standard error to a temporary file.
Answer ask(const char* option, std::string stdout_path = "")
{
    // mkdtemp fills in the XXXXXX in place, so each call gets its own folder and runs never read
    // each other's files.
    char folder[] = "/tmp/judge-options.XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string out_file = std::string(folder) + "/out", err_file = std::string(folder) + "/err";
    if (stdout_path.empty())
        stdout_path = out_file;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the adapter cannot wait on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With stdout_path set to /dev/full, every write fails with ENOSPC and out_file is never
    // created, so answer.out reads as empty.
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(TAMOR_JUDGE), const_cast<char*>(option), nullptr};
    Answer answer;
    pid_t pid;
    int wait_status = 0;
    if (posix_spawn(&pid, TAMOR_JUDGE, &actions, nullptr, argv, environ) == 0 &&
        waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        answer.status = WEXITSTATUS(wait_status);
    posix_spawn_file_actions_destroy(&actions);
    answer.out = slurp(out_file);
    answer.err = slurp(err_file);
    // The files go first because rmdir removes only an empty folder.
    std::remove(out_file.c_str());
    std::remove(err_file.c_str());
    rmdir(folder);
    return answer;
}

TEST(Options, VersionIsOneGnuStyleLine)
{
    Answer answer = ask("--version");
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(std::regex_match(answer.out, std::regex("tamor-judge \\(tamor-grader\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << answer.out;
    EXPECT_EQ(answer.err, "");
}

TEST(Options, HelpShowsEveryProtocolAndTheOptions)
{
    Answer answer = ask("--help");
    EXPECT_EQ(answer.status, 0);
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(answer.out.rfind("usage: tamor-judge", 0), 0u) << answer.out;
    for (const char* word : {"kattis", "domjudge", "cms", "testlib", "ejudge", "--help", "--version"})
        EXPECT_NE(answer.out.find(word), std::string::npos) << word;
    EXPECT_EQ(answer.err, "");
}

// A full disk must not pass for an answer given.
TEST(Options, AnAnswerThatCannotBeWrittenFails)
{
    for (const char* option : {"--version", "--help"}) {
        Answer answer = ask(option, "/dev/full");
        EXPECT_NE(answer.status, 0) << option;
        // A nonzero status that is not -1 means a normal exit that reports the failed write, not a
        // crash.
        EXPECT_NE(answer.status, -1) << option;
    }
}

} // namespace
