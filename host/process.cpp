// The host of a grading run that is a process of its own: every call goes
// straight to the system's service. Portable code: no system call here.

#include "host/host.h"
#include "host/os.h"

void host_start_process() { os_start_process(); }

void host_install_handlers() { os_install_break(); }

bool host_withdraw_handlers() { return os_withdraw_break(); }

HostResult host_open_read(const char* name, HostHandle* handle) { return os_open_read(name, handle); }

HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    return os_read(handle, buffer, max, got);
}

HostResult host_close(HostHandle handle) { return os_close(handle); }

HostResult host_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
{
    return os_write(handle, bytes, count, written);
}

bool host_is_char_device(HostHandle handle) { return os_is_char_device(handle); }

void host_put_byte(std::uint8_t byte) { os_put_byte(byte); }

void host_exit(std::uint8_t status) { os_exit(status); }
