// The POSIX system's services: every system call of the project, and the
// one table that turns errno values into the program's codes.

#include "host/os.h"
#include "host/run_local.h"

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Op { open, read, write, close };

HostResult device_failure(std::uint16_t n) { return static_cast<HostResult>(HOST_DEVICE_FAILURE | n); }

HostResult map_error(int error, Op op)
{
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: return 5;
    case EBADF: return 6;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case EPIPE: return 109;
    // EIO is the one real device failure: its number tells which service failed.
    case EIO: return device_failure(op == Op::read ? 11 : op == Op::write ? 10 : 12);
    case ENXIO: case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return device_failure(2);
    default: return device_failure(12);
    }
}

// The break key (SIGINT) acts at the program's next call into this file,
// not inside the handler: the handler only records the break. A call that
// could wait forever (opening a FIFO with no writer, writing to a pipe
// nobody drains) is made with a jump armed, so that the handler leaves it at
// once; a break that came just before such a call is seen before the call
// starts. Either way the call reports HOST_USER_BREAK and the layer above
// runs the ending. One report is enough: the ending's own calls go through,
// so that what standard output still holds is written out. For the same
// reason a write is made even when a break came before it: the bytes it
// carries are the ones the ending must deliver, and the withdrawal still
// reports the break. The jump and the report belong to a run: in a program
// that grades on several threads at once, each thread's own (with no break
// to catch).
volatile sig_atomic_t break_pressed;
RUN_LOCAL bool break_reported;
RUN_LOCAL volatile sig_atomic_t wait_armed;
RUN_LOCAL sigjmp_buf wait_escape;
struct sigaction previous_sigint;
bool sigint_caught;

void on_break(int)
{
    break_pressed = 1;
    if (wait_armed) {
        wait_armed = 0;
        siglongjmp(wait_escape, 1);
    }
}

enum class EarlierBreak { ends_the_call, left_for_later };

// Runs a system call that may wait; false when the break key ended it.
template <typename Call>
bool run_waiting(Call call, long* result, EarlierBreak earlier = EarlierBreak::ends_the_call)
{
    // The mask is not saved: that would be one more system call for every
    // read and write. The handler runs with SA_NODEFER, so a jump out of it
    // finds the mask as the interrupted call had it.
    if (sigsetjmp(wait_escape, 0) != 0) {
        break_reported = true;
        return false;
    }
    wait_armed = 1;
    if (earlier == EarlierBreak::ends_the_call && break_pressed && !break_reported) {
        wait_armed = 0;
        break_reported = true;
        return false;
    }
    *result = call();
    wait_armed = 0;
    return true;
}

HostResult wait_until_ready(int fd, short event, Op op)
{
    pollfd ready{fd, event, 0};
    long n;
    do {
        // A write waits for room even after a break, as the write itself would.
        EarlierBreak earlier = op == Op::write ? EarlierBreak::left_for_later : EarlierBreak::ends_the_call;
        if (!run_waiting([&] { return static_cast<long>(poll(&ready, 1, -1)); }, &n, earlier))
            return HOST_USER_BREAK;
    } while (n < 0 && errno == EINTR);
    return n < 0 ? map_error(errno, op) : 0;
}

HostFileKind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return HostFileKind::regular;
    // A socket is read as a pipe is: some judges connect their checker so.
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return HostFileKind::pipe;
    if (S_ISDIR(mode))
        return HostFileKind::directory;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return HostFileKind::device;
    return HostFileKind::other;
}

// A handler that breaks: no SA_RESTART, since a waiting call must come back
// with EINTR; SA_NODEFER leaves the signal unblocked in the handler, which
// run_waiting relies on.
struct sigaction breaking_handler(void (*handler)(int))
{
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_NODEFER;
    return ours;
}

bool standard_given[3];

bool fd_is_open(int fd) { return !(fcntl(fd, F_GETFD) == -1 && errno == EBADF); }

HostOpenProblem open_problem_of(int error, const char* name)
{
    switch (error) {
    // A folder on the way that is a file: nothing can be at that path.
    case ENOENT: case ENOTDIR: return HostOpenProblem::not_there;
    case ELOOP: return HostOpenProblem::link_loop;
    case ENAMETOOLONG: return HostOpenProblem::name_too_long;
    case ENXIO: {
        // What open says of a socket; a device that is not there says it too.
        struct stat info;
        if (stat(name, &info) == 0 && S_ISSOCK(info.st_mode))
            return HostOpenProblem::socket;
        return HostOpenProblem::other;
    }
    default: return HostOpenProblem::other;
    }
}

// Milliseconds for poll from seconds left, rounded up so that a wait never
// ends before its deadline, and capped at what poll takes.
int poll_milliseconds(double seconds)
{
    double milliseconds = std::ceil(seconds * 1000);
    return milliseconds >= 2147483647.0 ? 2147483647 : static_cast<int>(milliseconds);
}

} // namespace

void os_start_process()
{
    for (int fd = 0; fd <= 2; ++fd) {
        standard_given[fd] = fd_is_open(fd);
        if (!standard_given[fd])
            open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    }
    signal(SIGPIPE, SIG_IGN);
}

void os_ignore_file_size_signal()
{
    // Past a file-size limit a write then fails and is reported, instead of
    // the signal ending the process with no word said.
    signal(SIGXFSZ, SIG_IGN);
}

bool os_standard_handle_given(HostHandle handle)
{
    return host_is_standard_handle(handle) && standard_given[handle];
}

void os_install_break()
{
    break_pressed = 0;
    break_reported = false;
    struct sigaction ours = breaking_handler(on_break);
    sigaction(SIGINT, nullptr, &previous_sigint);
    // A shell starts background jobs with SIGINT ignored so that the break key
    // spares them; such a run keeps ignoring it.
    sigint_caught = previous_sigint.sa_handler != SIG_IGN;
    if (sigint_caught)
        sigaction(SIGINT, &ours, nullptr);
}

bool os_withdraw_break()
{
    if (sigint_caught)
        sigaction(SIGINT, &previous_sigint, nullptr);
    sigint_caught = false;
    return break_pressed != 0;
}

HostResult os_open_read(const char* name, HostHandle* handle)
{
    long fd;
    do {
        // No O_CLOEXEC: the grading run starts no program, and musl pays for
        // the flag with a system call of its own on every open.
        if (!run_waiting([&] { return static_cast<long>(open(name, O_RDONLY | O_NOCTTY)); }, &fd))
            return HOST_USER_BREAK;
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return map_error(errno, Op::open);
    struct stat info;
    if (fstat(static_cast<int>(fd), &info) == 0 && S_ISDIR(info.st_mode)) {
        close(static_cast<int>(fd));
        return 5;
    }
    *handle = static_cast<HostHandle>(fd);
    return 0;
}

HostResult os_open_at_once(const char* name, HostHandle* handle, HostFileKind* kind, HostOpenProblem* problem)
{
    int fd;
    do {
        // O_NONBLOCK makes opening a FIFO without a writer, or a device, come
        // back at once; on the regular files that pass, it changes nothing.
        fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int error = errno;
        *problem = open_problem_of(error, name);
        return map_error(error, Op::open);
    }
    *problem = HostOpenProblem::none;
    *handle = fd;
    *kind = os_kind_of(fd);
    return 0;
}

HostFileKind os_kind_of(HostHandle handle)
{
    struct stat info;
    return fstat(handle, &info) == 0 ? kind_of_mode(info.st_mode) : HostFileKind::other;
}

std::int64_t os_size_of(HostHandle handle)
{
    struct stat info;
    return fstat(handle, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
}

HostResult os_read_at(HostHandle handle, std::int64_t offset, std::uint8_t* buffer, std::uint16_t max,
                      std::uint16_t* got)
{
    *got = 0;
    ssize_t n;
    do {
        n = pread(handle, buffer, max, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return map_error(errno, Op::read);
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

bool os_path_taken(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0 || errno != ENOENT;
}

HostResult os_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    *got = 0;
    long n;
    for (;;) {
        if (!run_waiting([&] { return static_cast<long>(read(handle, buffer, max)); }, &n))
            return HOST_USER_BREAK;
        if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        // A handed-over pipe may be non-blocking by its writer's choice: the
        // data is waited for, as a blocking read would.
        if (errno != EINTR) {
            HostResult waited = wait_until_ready(handle, POLLIN, Op::read);
            if (waited != 0)
                return waited;
        }
    }
    if (n < 0)
        return map_error(errno, Op::read);
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

HostResult os_close(HostHandle handle)
{
    if (host_is_standard_handle(handle))
        return 0;
    // After EINTR Linux has released the descriptor already: retrying could
    // close a stranger's, so it counts as done.
    if (close(handle) == 0 || errno == EINTR)
        return 0;
    return map_error(errno, Op::close);
}

HostResult os_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
{
    *written = 0;
    while (*written < count) {
        long n;
        if (!run_waiting([&] { return static_cast<long>(write(handle, bytes + *written, count - *written)); }, &n,
                         EarlierBreak::left_for_later))
            return HOST_USER_BREAK;
        if (n > 0) {
            *written = static_cast<std::uint16_t>(*written + n);
        } else if (n == 0) {
            return 0; // the device takes no more: a short count, for the caller to judge
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            HostResult waited = wait_until_ready(handle, POLLOUT, Op::write);
            if (waited != 0)
                return waited;
        } else if (errno != EINTR) {
            return map_error(errno, Op::write);
        }
    }
    return 0;
}

bool os_is_char_device(HostHandle handle)
{
    struct stat info;
    return fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
}

bool os_is_terminal(HostHandle handle) { return isatty(handle) == 1; }

void os_put_byte(std::uint8_t byte)
{
    // Called after the break handling is withdrawn, so no jump is armed here.
    for (;;) {
        long n = write(STDOUT_FILENO, &byte, 1);
        if (n >= 0)
            return;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return;
        } else if (errno != EINTR) {
            return;
        }
    }
}

double os_seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

HostResult os_read_bounded(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got,
                           HostBound* bound)
{
    *got = 0;
    // The read is made only once poll says it will not wait: data, the
    // writer's end, or an error for the read to report.
    while (!bound->unkept) {
        double left = bound->deadline - os_seconds_now();
        if (left <= 0) {
            bound->passed = true;
            return HOST_USER_BREAK;
        }
        pollfd readable{handle, POLLIN, 0};
        int ready = poll(&readable, 1, poll_milliseconds(left));
        if (ready > 0)
            break;
        // A sandbox that refuses poll leaves a read without a limit.
        if (ready < 0 && errno != EINTR)
            bound->unkept = true;
    }
    return os_read(handle, buffer, max, got);
}

void os_drain_input(const HostBound& bound)
{
    if (os_kind_of(HOST_STDIN) != HostFileKind::pipe)
        return;
    char dropped[4096];
    for (;;) {
        double left = bound.deadline - os_seconds_now();
        pollfd readable{STDIN_FILENO, POLLIN, 0};
        int ready = left > 0 ? poll(&readable, 1, poll_milliseconds(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        ssize_t got = read(STDIN_FILENO, dropped, sizeof dropped);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
    }
}

void os_exit(std::uint8_t status) { _exit(status); }

int os_terminal_columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

int os_usable_cpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    return CPU_COUNT(&allowed);
}

bool os_exchange_paths(const char* first, const char* second)
{
    // Older kernels and some file systems refuse the exchange (EINVAL,
    // ENOSYS); the caller then falls back to two renames. Called by its
    // number: not every C library has a function for it.
    constexpr unsigned EXCHANGE = 2; // RENAME_EXCHANGE
    return syscall(SYS_renameat2, AT_FDCWD, first, AT_FDCWD, second, EXCHANGE) == 0;
}

bool os_each_name_here(void (*visit)(const char* name, void* context), void* context)
{
    DIR* folder = opendir(".");
    if (folder == nullptr)
        return false;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name, context);
        errno = 0;
    }
    bool whole = errno == 0;
    closedir(folder);
    return whole;
}
