/*
 * Writes the runtime-error report byte by byte to standard output and maps failed host results
 * onto program codes. code_of_host_result ends the run on a break, turns flagged device failures
 * into codes from DEVICE_FAILURE_BASE up, and passes other results through unchanged.
 */
#include "textio/fatal.h"

namespace {

constexpr char REPORT_START[] = "Runtime error ";
constexpr char REPORT_AT[] = " at ";

void put_text(const char* text)
{
    while (*text != '\0')
        host_put_byte(static_cast<std::uint8_t>(*text++));
}

void put_hex4(std::uint16_t value)
{
    // Nibbles go out high first, so 0x1A3 prints "01A3".
    for (int shift = 12; shift >= 0; shift -= 4)
        host_put_byte(static_cast<std::uint8_t>(HEX_DIGITS[(value >> shift) & 0xF]));
}

} // namespace

void write_fatal_report(std::uint16_t code, FailingPlace place)
{
    // Only the low eight bits are shown, so the digits always equal the exit status.
    std::uint8_t v = static_cast<std::uint8_t>(code & 0xFF);
    put_text(REPORT_START);
    // v is at most 255, so three digits suffice: code 359 keeps 103 and prints "103".
    host_put_byte(static_cast<std::uint8_t>('0' + v / 100));
    host_put_byte(static_cast<std::uint8_t>('0' + v % 100 / 10));
    host_put_byte(static_cast<std::uint8_t>('0' + v % 10));
    put_text(REPORT_AT);
    put_hex4(place.unit);
    host_put_byte(':');
    put_hex4(place.offset);
    put_text(".\r\n");
}

void on_user_break()
{
    ending.interrupted = true;
    end_run(USER_BREAK_STATUS);
}

std::uint16_t on_device_failure(std::uint16_t n)
{
    // With n = 33 only 1 is kept, giving 151.
    return static_cast<std::uint16_t>(DEVICE_FAILURE_BASE + (n & 31));
}

std::uint16_t code_of_host_result(HostResult result)
{
    if (result == HOST_USER_BREAK)
        on_user_break();
    if ((result & HOST_DEVICE_FAILURE) != 0)
        return on_device_failure(static_cast<std::uint16_t>(result & ~HOST_DEVICE_FAILURE));
    return result;
}
