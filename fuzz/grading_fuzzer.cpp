// libFuzzer target: one whole grading run per input, over the in-memory host.
//
// Input layout (all of it optional; missing header bytes read as 0):
//   [0]    flags: bits 0-1 the reference, bits 2-3 the contestant's file
//          (1 absent, 2 a directory, 0 or 3 a file); bit 4 standard output
//          is a character device; bit 5 the break key was pressed; bit 6
//          standard output takes at most [6] bytes per write
//   [1]    the failing call: value % 5 = none, open, read, close, write
//   [2]    which call of that kind fails (1 = the first; 0 = none)
//   [3..4] what it reports, little-endian (a code, HOST_DEVICE_FAILURE | n,
//          HOST_USER_BREAK)
//   [5]    bytes a failing write still takes
//   [6]    standard output's capacity per write, when bit 6 is set
//   [7..8] the reference's length, little-endian, cut to what is left
//   then   the reference's bytes, then the contestant's.
// Any broken rule aborts, so libFuzzer keeps the input as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grader/grading.h"
#include "tests/support/fake_host.h"
#include "textio/output.h"

namespace {

constexpr std::size_t HEADER_SIZE = 9;
constexpr std::size_t MOST_VERDICT_BYTES = 88;
constexpr std::size_t REPORT_SIZE = 33;

enum class Presence { file, absent, directory };

Presence presence_of(unsigned bits)
{
    switch (bits & 3) {
    case 1: return Presence::absent;
    case 2: return Presence::directory;
    default: return Presence::file;
    }
}

void place(const char* name, Presence presence, const std::string& bytes)
{
    if (presence == Presence::file)
        fake_host::add_file(name, bytes);
    else if (presence == Presence::directory)
        fake_host::add_directory(name);
}

void require(bool holds, const char* rule)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }

// "Runtime error DDD at HHHH:HHHH." CR LF; the DDD as a number, or -1 when
// the line does not have that shape.
int report_digits(const std::string& line)
{
    const std::string start = "Runtime error ";
    if (line.size() != REPORT_SIZE || line.compare(0, start.size(), start) != 0)
        return -1;
    for (std::size_t i = 14; i < 17; ++i)
        if (!is_digit(line[i]))
            return -1;
    if (line.compare(17, 4, " at ") != 0 || line[25] != ':' || line.compare(30, 3, ".\r\n") != 0)
        return -1;
    for (std::size_t i : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u})
        if (!is_upper_hex(line[i]))
            return -1;
    return (line[14] - '0') * 100 + (line[15] - '0') * 10 + (line[16] - '0');
}

bool buffer_invariant_holds(const TextFile& file)
{
    return file.buffer_pos <= file.buffer_end && file.buffer_end <= TEXT_BUFFER_SIZE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t header[HEADER_SIZE] = {};
    for (std::size_t i = 0; i < HEADER_SIZE && i < size; ++i)
        header[i] = data[i];
    const char* rest = reinterpret_cast<const char*>(data) + (size < HEADER_SIZE ? size : HEADER_SIZE);
    std::size_t rest_size = size < HEADER_SIZE ? 0 : size - HEADER_SIZE;
    std::size_t reference_size = static_cast<std::size_t>(header[7] | header[8] << 8);
    if (reference_size > rest_size)
        reference_size = rest_size;
    const std::string reference(rest, reference_size);
    const std::string contestant(rest + reference_size, rest_size - reference_size);

    fake_host::reset();
    place(REFERENCE_FILE_NAME, presence_of(header[0]), reference);
    place(CONTESTANT_FILE_NAME, presence_of(header[0] >> 2), contestant);
    fake_host::set_stdout_device((header[0] & 0x10) != 0);
    if ((header[0] & 0x20) != 0)
        fake_host::press_break();
    if ((header[0] & 0x40) != 0)
        fake_host::set_stdout_capacity(header[6]);
    static constexpr fake_host::Call CALLS[] = {fake_host::Call::none, fake_host::Call::open, fake_host::Call::read,
                                                fake_host::Call::close, fake_host::Call::write};
    fake_host::Fault fault;
    fault.call = CALLS[header[1] % 5];
    fault.nth = header[2];
    fault.result = static_cast<HostResult>(header[3] | header[4] << 8);
    fault.partial = header[5];
    fake_host::set_fault(fault);

    int status = fake_host::run([] {
        start_run();
        run_grading();
    });

    const fake_host::Stats& stats = fake_host::stats();
    const std::string& output = fake_host::output();
    require(status >= 0 && stats.exits == 1, "the run ends exactly once");
    require(buffer_invariant_holds(grading.reference_file), "reference buffer: 0 <= pos <= end <= 128");
    require(buffer_invariant_holds(grading.contestant_file), "contestant buffer: 0 <= pos <= end <= 128");
    require(fake_host::reads_after_end_mark(REFERENCE_FILE_NAME) == 0, "no read of the reference after 0x1A");
    require(fake_host::reads_after_end_mark(CONTESTANT_FILE_NAME) == 0, "no read of the contestant's file after 0x1A");

    bool reported = stats.put_bytes > 0;
    require(reported == is_failing_place(ending.failing_place), "a report line exactly when a step failed");
    if (reported) {
        require(stats.put_bytes == static_cast<int>(REPORT_SIZE) && output.size() >= REPORT_SIZE,
                "the report line is 33 bytes");
        require(report_digits(output.substr(output.size() - REPORT_SIZE)) == status,
                "the report line comes last and shows the exit status");
        require(output.size() - REPORT_SIZE <= MOST_VERDICT_BYTES, "at most 88 bytes before the report line");
    } else {
        require(output.size() <= MOST_VERDICT_BYTES, "at most 88 bytes of verdict lines");
    }
    return 0;
}
