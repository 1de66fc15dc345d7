#include "textio/output.h"

#include <cstring>

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/io_status.h"

RUN_LOCAL OutputStream standard_output;
RUN_LOCAL EndingRecord ending;

namespace {

// Nothing reads standard input; the stream exists so that the ending closes it.
RUN_LOCAL bool standard_input_open;

std::uint16_t flush_output()
{
    // held drops to 0 before the write: an ending that starts during the
    // write (the break key) must not pass the same bytes on a second time.
    std::uint16_t count = standard_output.held;
    standard_output.held = 0;
    if (count == 0)
        return 0;
    std::uint16_t written = 0;
    HostResult result = host_write(standard_output.handle, standard_output.buffer, count, &written);
    std::uint16_t code = 0;
    if (result != 0)
        code = code_of_host_result(result);
    else if (!standard_output.is_device && written < count)
        code = CODE_SHORT_WRITE;
    if (code != 0)
        set_io_status(code);
    return code;
}

// Takes count bytes into the buffer; bytes == nullptr takes that many blanks.
void accept_bytes(const char* bytes, std::size_t count)
{
    if (io_status() != 0)
        return;
    if (!standard_output.open_for_writing) {
        set_io_status(CODE_WRITE_NOT_OPEN);
        return;
    }
    // A failed flush does not stop the copying: later bytes wait in the
    // buffer for the next flush, as the bytes of a working stream would.
    while (count > 0) {
        std::size_t room = OUTPUT_BUFFER_SIZE - standard_output.held;
        std::size_t taken = count < room ? count : room;
        std::uint8_t* end = standard_output.buffer + standard_output.held;
        if (bytes != nullptr) {
            std::memcpy(end, bytes, taken);
            bytes += taken;
        } else {
            std::memset(end, ' ', taken);
        }
        standard_output.held = static_cast<std::uint16_t>(standard_output.held + taken);
        count -= taken;
        if (standard_output.held == OUTPUT_BUFFER_SIZE)
            flush_output();
    }
}

// The ending's last flush; the code of that flush, 0 when there was none to
// make because the stream was closed already (io_status then holds 103).
std::uint16_t close_output()
{
    if (!standard_output.open_for_writing) {
        set_io_status(CODE_CLOSE_NOT_OPEN);
        return 0;
    }
    std::uint16_t code = flush_output();
    standard_output.open_for_writing = false;
    return code;
}

[[noreturn]] void run_ending(std::uint16_t code, FailingPlace place)
{
    ending.exit_code = code;
    ending.failing_place = place;
    standard_input_open = false;
    std::uint16_t last_flush = close_output();
    if (host_withdraw_handlers()) {
        // A break the run had not acted on yet still turns this into an
        // interrupted end, a verdict or a fatal one alike.
        ending.exit_code = USER_BREAK_STATUS;
        ending.failing_place = NO_FAILING_PLACE;
        ending.interrupted = true;
    } else if (!is_failing_place(ending.failing_place) && ending.exit_code == 0 && last_flush != 0) {
        // A verdict that never reached its reader is no success.
        ending.exit_code = last_flush;
    }
    if (is_failing_place(ending.failing_place))
        write_fatal_report(ending.exit_code, ending.failing_place);
    host_exit(static_cast<std::uint8_t>(ending.exit_code & 0xFF));
}

} // namespace

void start_run()
{
    host_start_process();
    standard_output = OutputStream{};
    ending = EndingRecord{};
    take_io_status(); // io_status starts at 0
    host_install_handlers();
    standard_input_open = true;
    standard_output.handle = HOST_STDOUT;
    standard_output.is_device = host_is_char_device(HOST_STDOUT);
    standard_output.open_for_writing = true;
}

void write_text(TextView text, std::int16_t width)
{
    if (width > 0 && static_cast<std::size_t>(width) > text.size())
        accept_bytes(nullptr, static_cast<std::size_t>(width) - text.size());
    if (!text.empty())
        accept_bytes(text.data(), text.size());
}

void write_integer(std::int32_t value, std::int16_t width)
{
    char digits[11];
    std::size_t start = sizeof digits;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--start] = '-';
    write_text(TextView(digits + start, sizeof digits - start), width);
}

void write_line_end()
{
    bool accepted = io_status() == 0 && standard_output.open_for_writing;
    accept_bytes("\r\n", 2);
    if (accepted && standard_output.is_device)
        flush_output();
}

void check_io(FailingPlace place)
{
    if (io_status() != 0)
        fail_run(io_status(), place);
}

void end_run(std::uint16_t status) { run_ending(status, NO_FAILING_PLACE); }

void fail_run(std::uint16_t code, FailingPlace place) { run_ending(code, place); }
