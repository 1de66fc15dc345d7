// The POSIX host: every system call of the program, and the one table that
// turns errno values into the program's codes.

#include "host/host.h"
#include "host/handover.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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

// The break key (SIGINT) acts at the program's next call into this file, not
// inside the handler: the handler only records it. A call that could wait
// forever (opening a FIFO with no writer, writing to a pipe nobody drains) is
// made with a jump armed, so that the handler leaves it at once; a break that
// came just before such a call is seen before the call starts. Either way
// the call reports HOST_USER_BREAK and the layer above runs the ending.
// One report is enough: the ending's own calls go through, so that what
// standard output still holds is written out. For the same reason a write
// is made even when a break came before it: the bytes it carries are the
// ones the ending must deliver, and the withdrawal still reports the break.
volatile sig_atomic_t break_pressed;
bool break_reported;
volatile sig_atomic_t wait_armed;
sigjmp_buf wait_escape;
struct sigaction previous_sigint;
bool sigint_caught;

void on_sigint(int)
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

} // namespace

void host_start_process()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    signal(SIGPIPE, SIG_IGN);
}

void host_install_handlers()
{
    break_pressed = 0;
    break_reported = false;
    struct sigaction ours {};
    ours.sa_handler = on_sigint;
    sigemptyset(&ours.sa_mask);
    // No SA_RESTART: a waiting call must come back with EINTR. SA_NODEFER
    // leaves SIGINT unblocked in the handler, which run_waiting relies on.
    ours.sa_flags = SA_NODEFER;
    sigaction(SIGINT, nullptr, &previous_sigint);
    // A shell starts background jobs with SIGINT ignored so that the break key
    // spares them; such a run keeps ignoring it.
    sigint_caught = previous_sigint.sa_handler != SIG_IGN;
    if (sigint_caught)
        sigaction(SIGINT, &ours, nullptr);
}

bool host_withdraw_handlers()
{
    if (sigint_caught)
        sigaction(SIGINT, &previous_sigint, nullptr);
    sigint_caught = false;
    return break_pressed != 0;
}

HostResult host_open_read(const char* name, HostHandle* handle)
{
    if (HostResult given; open_handed_over(name, handle, &given))
        return given;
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

HostResult host_open_at_once(const char* name, HostHandle* handle, HostFileKind* kind)
{
    int fd;
    do {
        // O_NONBLOCK makes opening a FIFO without a writer, or a device, come
        // back at once; on the regular files that pass, it changes nothing.
        fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return map_error(errno, Op::open);
    *handle = fd;
    *kind = host_kind_of(fd);
    return 0;
}

HostFileKind host_kind_of(HostHandle handle)
{
    struct stat info;
    return fstat(handle, &info) == 0 ? kind_of_mode(info.st_mode) : HostFileKind::other;
}

HostResult host_rewind(HostHandle handle)
{
    return lseek(handle, 0, SEEK_SET) == 0 ? 0 : map_error(errno, Op::read);
}

bool host_hand_over(const char* name, HostHandle handle, HostResult open_result)
{
    return record_hand_over(name, handle, open_result);
}

HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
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
        if (errno != EINTR)
            if (HostResult waited = wait_until_ready(handle, POLLIN, Op::read); waited != 0)
                return waited;
    }
    if (n < 0)
        return map_error(errno, Op::read);
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

HostResult host_close(HostHandle handle)
{
    // After EINTR Linux has released the descriptor already: retrying could
    // close a stranger's, so it counts as done.
    if (close(handle) == 0 || errno == EINTR)
        return 0;
    return map_error(errno, Op::close);
}

HostResult host_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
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
            if (HostResult waited = wait_until_ready(handle, POLLOUT, Op::write); waited != 0)
                return waited;
        } else if (errno != EINTR) {
            return map_error(errno, Op::write);
        }
    }
    return 0;
}

bool host_is_char_device(HostHandle handle)
{
    struct stat info;
    return fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
}

void host_put_byte(std::uint8_t byte)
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

void host_exit(std::uint8_t status) { _exit(status); }
