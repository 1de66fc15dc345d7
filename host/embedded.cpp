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
thread_local std::jmp_buf exit_jump;


// The handed file behind a handle, or -1.
int file_of(HostHandle handle)
{
    for (int i = 0; i < file_count_now; ++i)
        if (files_now[i].open_result == 0 && files_now[i].handle == handle)
            return i;
    return -1;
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

void host_install_handlers() { os_rearm_break_report(); }

// The break of an embedded run is its time bound.
bool host_withdraw_handlers()
{
    run_now->interrupted = os_time_bound_passed();
    return run_now->interrupted;
}

HostResult host_open_read(const char* name, HostHandle* handle)
{
    for (int i = 0; i < file_count_now; ++i) {
        if (std::strcmp(files_now[i].name, name) == 0) {
            if (files_now[i].open_result == 0)
                *handle = files_now[i].handle;
            return files_now[i].open_result;
        }
    }
    return CODE_NO_SUCH_FILE;
}

HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    HostResult result = os_read(handle, buffer, max, got);
    int file = file_of(handle);
    if (result != 0 && result != HOST_USER_BREAK && file >= 0 && run_now->read_failure[file] == 0)
        run_now->read_failure[file] = result;
    if (result == 0 && *got > 0 && file >= 0 && files_now[file].watch != nullptr)
        files_now[file].watch(files_now[file].watch_context, buffer, *got);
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
