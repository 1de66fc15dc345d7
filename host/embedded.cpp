// The host of a grading run embedded in a longer-lived program. Portable
// code: reads go to the system's services (os.h), everything else stays in
// this thread's memory.

#include "host/embedded.h"

#include <csetjmp>
#include <cstring>

#include "host/os.h"
#include "textio/codes.h"

namespace {

// The run under way on this thread.
thread_local EmbeddedRun* run_now;
thread_local const EmbeddedFile* files_now;
thread_local int file_count_now;
thread_local std::int64_t positions_now[EMBEDDED_FILES_MAX]; // of the files read at their own position
thread_local std::jmp_buf exit_jump;

// The run knows each handed file by a handle of its own, its place in the
// list past the standard ones: one system handle may be handed twice.
constexpr HostHandle FIRST_RUN_HANDLE = 3;

// The handed file behind a run's handle, or -1.
int file_of(HostHandle handle)
{
    int i = handle - FIRST_RUN_HANDLE;
    return i >= 0 && i < file_count_now && files_now[i].open_result == 0 ? i : -1;
}

void keep_output(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t room = EMBEDDED_OUTPUT_MAX - run_now->output_kept;
    std::size_t taken = count < room ? count : room;
    std::memcpy(run_now->output + run_now->output_kept, bytes, taken);
    run_now->output_kept += taken;
    if (taken < count)
        run_now->output_cut = true;
}

} // namespace

void run_embedded(void (*body)(void*), void* argument, const EmbeddedFile* files, int file_count,
                  EmbeddedRun* run)
{
    run->exit_status = -1;
    run->output_kept = 0;
    run->output_cut = false;
    run->interrupted = false;
    for (HostResult& failure : run->read_failure)
        failure = 0;
    for (std::int64_t& position : positions_now)
        position = 0;
    run_now = run;
    files_now = files;
    file_count_now = file_count < EMBEDDED_FILES_MAX ? file_count : EMBEDDED_FILES_MAX;
    // The run keeps its state in plain variables and holds nothing that
    // needs unwinding, so its ending may jump straight back here.
    if (setjmp(exit_jump) == 0)
        body(argument);
    run_now = nullptr;
    files_now = nullptr;
    file_count_now = 0;
}

void host_start_process() {}

void host_install_handlers() {}

// The break of an embedded run is a bound that passed.
bool host_withdraw_handlers() { return run_now->interrupted; }

HostResult host_open_read(const char* name, HostHandle* handle)
{
    for (int i = 0; i < file_count_now; ++i) {
        if (std::strcmp(files_now[i].name, name) == 0) {
            if (files_now[i].open_result == 0)
                *handle = FIRST_RUN_HANDLE + i;
            return files_now[i].open_result;
        }
    }
    return CODE_NO_SUCH_FILE;
}

HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    int file = file_of(handle);
    if (file < 0) {
        // Standard input, or a handle the run was never given.
        *got = 0;
        return handle == HOST_STDIN ? os_read(HOST_STDIN, buffer, max, got) : CODE_INVALID_HANDLE;
    }
    const EmbeddedFile& handed = files_now[file];
    HostResult result;
    if (handed.own_position) {
        result = os_read_at(handed.handle, positions_now[file], buffer, max, got);
        positions_now[file] += *got;
    } else if (handed.bound != nullptr) {
        result = os_read_bounded(handed.handle, buffer, max, got, handed.bound);
        if (result == HOST_USER_BREAK)
            run_now->interrupted = true;
    } else {
        result = os_read(handed.handle, buffer, max, got);
    }
    if (result != 0 && result != HOST_USER_BREAK && run_now->read_failure[file] == 0)
        run_now->read_failure[file] = result;
    if (result == 0 && *got > 0 && handed.watch != nullptr)
        handed.watch(handed.watch_context, buffer, *got);
    return result;
}

HostResult host_close(HostHandle handle) { return file_of(handle) >= 0 ? 0 : CODE_INVALID_HANDLE; }

HostResult host_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
{
    *written = 0;
    if (handle != HOST_STDOUT)
        return CODE_INVALID_HANDLE;
    keep_output(bytes, count);
    *written = count;
    return 0;
}

// Kept like a file's: in full blocks and at the end.
bool host_is_char_device(HostHandle) { return false; }

void host_put_byte(std::uint8_t byte) { keep_output(&byte, 1); }

void host_exit(std::uint8_t status)
{
    run_now->exit_status = status;
    std::longjmp(exit_jump, 1);
}
