#include "judge/run.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grader/grading.h"
#include "textio/output.h"

namespace {

// The grader writes at most a few lines; far more than that is kept so that
// a foreign output still shows, and whatever goes beyond is read and dropped.
constexpr std::size_t CAPTURE_SIZE = 4096;
constexpr std::size_t COPY_BLOCK = 1 << 16;
// The child's status when it could not even start the grading run; its
// reason goes to the pipe, so the parent reports it as any other failure.
constexpr int CHILD_SETUP_FAILED = 127;

bool standard_input_given;
sigset_t caller_signal_mask;
// Readable once a stop request is pending; -1 when there is no such watch.
int stop_watch = -1;
char captured[CAPTURE_SIZE];
std::uint8_t copy_buffer[COPY_BLOCK];

std::string system_problem(std::string_view what, std::string_view path)
{
    std::string text(what);
    if (!path.empty()) {
        text += " '";
        text += path;
        text += "'";
    }
    text += ": ";
    text += std::strerror(errno);
    return text;
}

bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string scratch_path(const char* folder, const char* name) { return std::string(folder) + "/" + name; }

bool make_scratch(std::string* folder, std::string* problem)
{
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0')
        base = "/tmp";
    std::string pattern = std::string(base) + "/tamor-judge.XXXXXX";
    // mkdtemp creates the folder with mode 0700: no other user can look in
    // or slip a file of their own under the fixed names.
    if (mkdtemp(pattern.data()) == nullptr) {
        *problem = system_problem("cannot create a scratch folder in", base);
        return false;
    }
    *folder = pattern;
    return true;
}

bool remove_scratch(const std::string& folder, std::string* problem)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        *problem = system_problem("cannot open the scratch folder", folder);
        return false;
    }
    bool removed = true;
    // The grader creates nothing, but whatever is found goes too.
    for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) != 0 && removed) {
            *problem = system_problem("cannot remove", scratch_path(folder.c_str(), entry->d_name));
            removed = false;
        }
    }
    closedir(dir);
    if (rmdir(folder.c_str()) != 0 && removed) {
        *problem = system_problem("cannot remove the scratch folder", folder);
        removed = false;
    }
    return removed;
}

// Copies everything the descriptor gives into a new file.
bool copy_into(int from, std::string_view from_name, const std::string& to, std::string* problem)
{
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *problem = system_problem("cannot create", to);
        return false;
    }
    bool copied = true;
    for (;;) {
        // Standard input may keep the adapter waiting for as long as the
        // judge likes: a stop request ends the wait instead of being held.
        pollfd watched[2] = {{from, POLLIN, 0}, {stop_watch, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            *problem = system_problem("cannot wait for", from_name);
            copied = false;
            break;
        }
        if (watched[1].revents != 0) {
            *problem = "stopped by a signal while reading " + std::string(from_name);
            copied = false;
            break;
        }
        ssize_t got = read(from, copy_buffer, sizeof copy_buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *problem = system_problem("cannot read", from_name);
            copied = false;
            break;
        }
        if (got == 0)
            break;
        if (!write_all(out, reinterpret_cast<const char*>(copy_buffer), static_cast<std::size_t>(got))) {
            *problem = system_problem("cannot write", to);
            copied = false;
            break;
        }
    }
    if (close(out) != 0 && copied) {
        *problem = system_problem("cannot write", to);
        copied = false;
    }
    return copied;
}

// Puts the judge's file under the grader's name: a hard link when the
// scratch folder is on the same file system and linking is allowed, else a
// byte-for-byte copy. A file that is not there stays out.
bool place_file(const char* path, const std::string& folder, const char* name, std::string* problem)
{
    std::string target = scratch_path(folder.c_str(), name);
    // Following a symbolic link gives the grader the file itself.
    if (linkat(AT_FDCWD, path, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    int from = open(path, O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        *problem = system_problem("cannot read", path);
        return false;
    }
    bool copied = copy_into(from, path, target, problem);
    close(from);
    return copied;
}

bool place_standard_input(const std::string& folder, const char* name, std::string* problem)
{
    if (!standard_input_given)
        return true;
    return copy_into(STDIN_FILENO, "standard input", scratch_path(folder.c_str(), name), problem);
}

[[noreturn]] void child_setup_failed(int report_fd, std::string_view what)
{
    std::string text = system_problem(what, "") + "\r\n";
    write_all(report_fd, text.data(), text.size());
    _exit(CHILD_SETUP_FAILED);
}

// The child's side: the grading run keeps its state in process-wide
// variables and ends the process itself, so it only ever runs here.
[[noreturn]] void run_child(const std::string& folder, int read_end, int write_end)
{
    close(read_end);
    close(stop_watch);
    sigprocmask(SIG_SETMASK, &caller_signal_mask, nullptr);
    if (chdir(folder.c_str()) != 0)
        child_setup_failed(write_end, "cannot enter the scratch folder");
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0)
        child_setup_failed(write_end, "cannot open /dev/null");
    close(null_input);
    if (dup2(write_end, STDOUT_FILENO) < 0)
        child_setup_failed(write_end, "cannot bind the output pipe");
    close(write_end);
    start_run();
    run_grading();
}

Outcome run_grading_in_child(const std::string& folder)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return judge_error(system_problem("cannot create a pipe", ""));
    pid_t child = fork();
    if (child < 0) {
        std::string problem = system_problem("cannot start the grading run", "");
        close(ends[0]);
        close(ends[1]);
        return judge_error(problem);
    }
    if (child == 0)
        run_child(folder, ends[0], ends[1]);
    close(ends[1]);

    // Everything is read, even past what is kept: a reader that leaves early
    // would turn the grader's last write into a failure of its own.
    std::size_t kept = 0;
    bool cut = false;
    std::string read_problem;
    for (;;) {
        char* into = kept < CAPTURE_SIZE ? captured + kept : reinterpret_cast<char*>(copy_buffer);
        std::size_t room = kept < CAPTURE_SIZE ? CAPTURE_SIZE - kept : sizeof copy_buffer;
        ssize_t got = read(ends[0], into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read_problem = system_problem("cannot read the grading run's output", "");
            break;
        }
        if (got == 0)
            break;
        if (kept < CAPTURE_SIZE)
            kept += static_cast<std::size_t>(got);
        else
            cut = true;
    }
    close(ends[0]);

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0)
        return judge_error(system_problem("cannot learn how the grading run ended", ""));
    if (!read_problem.empty())
        return judge_error(read_problem);
    RunEnd end{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)};
    return outcome_of_run(end, std::string_view(captured, kept), cut);
}

} // namespace

void start_judge_process()
{
    standard_input_given = !(fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF);
    // Closed standard handles get an occupant first, so that no file or pipe
    // opened later takes one of their numbers.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);
    signal(SIGPIPE, SIG_IGN);
}

Outcome grade_files(const char* reference_path, const char* contestant_path)
{
    // A stop request would leave the scratch folder behind: it is held
    // until the folder is gone and then takes its ordinary effect. Only the
    // wait for the judge's input ends early for it; the grading run itself
    // never waits for anything.
    sigset_t stops;
    sigemptyset(&stops);
    for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, stop);
    sigprocmask(SIG_BLOCK, &stops, &caller_signal_mask);
    stop_watch = signalfd(-1, &stops, SFD_CLOEXEC);

    std::string folder;
    std::string problem;
    Outcome outcome;
    if (!make_scratch(&folder, &problem)) {
        outcome = judge_error(problem);
    } else {
        bool placed = place_file(reference_path, folder, REFERENCE_FILE_NAME, &problem) &&
                      (contestant_path != nullptr
                           ? place_file(contestant_path, folder, CONTESTANT_FILE_NAME, &problem)
                           : place_standard_input(folder, CONTESTANT_FILE_NAME, &problem));
        outcome = placed ? run_grading_in_child(folder) : judge_error(problem);
        // A folder left behind is a fault of the judge's machine that its
        // operators must see, so it outweighs the verdict.
        if (!remove_scratch(folder, &problem))
            outcome = judge_error(problem);
    }

    if (stop_watch >= 0)
        close(stop_watch);
    stop_watch = -1;
    sigprocmask(SIG_SETMASK, &caller_signal_mask, nullptr);
    return outcome;
}

bool write_whole_file(const std::string& path, std::string_view text, std::string* problem)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *problem = system_problem("cannot create", path);
        return false;
    }
    bool written = write_all(fd, text.data(), text.size());
    if (!written)
        *problem = system_problem("cannot write", path);
    if (close(fd) != 0 && written) {
        *problem = system_problem("cannot write", path);
        written = false;
    }
    return written;
}

bool write_to_stdout(std::string_view text) { return write_all(STDOUT_FILENO, text.data(), text.size()); }

bool write_to_stderr(std::string_view text) { return write_all(STDERR_FILENO, text.data(), text.size()); }
