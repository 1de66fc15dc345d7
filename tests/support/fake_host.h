// An in-memory host for tests and fuzzing: files as byte arrays, standard
// output captured, and any call of a kind made to fail on its Nth time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/embedded.h"
#include "host/host.h"

namespace fake_host {

enum class Call { open, read, close, write, none };

struct Fault {
    Call call = Call::none;
    int nth = 0;                  // 1 = the first call of that kind
    HostResult result = 0;        // what the failing call reports
    std::uint16_t partial = 0;    // for a write: bytes it still takes before failing
};

// One host call as the program made it: which file (empty for standard
// output) and where in it the call began.
struct CallRecord {
    Call call = Call::none;
    std::string name;
    std::size_t position = 0;
};

struct Stats {
    int opens = 0, reads = 0, closes = 0, writes = 0, put_bytes = 0;
    int exits = 0;
};

// Forgets every file, fault, count and captured byte.
void reset();
void add_file(const std::string& name, const std::string& bytes);
void add_directory(const std::string& name);
void set_stdout_device(bool is_device);
// The most bytes one write to standard output takes (a short write beyond it).
void set_stdout_capacity(std::uint16_t capacity);
// The most bytes one read delivers: a pipe or a slow device hands over less
// than asked, and a small chunk makes every scan step a host call of its own.
void set_read_chunk(std::uint16_t most);
void set_fault(const Fault& fault);
// Tells watch of every block a read of the named file delivers, as the
// adapter's host does.
void watch_blocks(const std::string& name, BlockWatch watch, void* context);
// The break key "pressed" before the run: withdrawing the handlers reports it.
void press_break();

// Runs body; host_exit jumps back here. Returns the exit status, or -1 when
// body returned by itself.
int run(const std::function<void()>& body);

// Every byte the process put on standard output, in order.
const std::string& output();
// The sizes of the writes to standard output, one entry per host_write.
const std::vector<std::uint16_t>& write_sizes();
const Stats& stats();
// How many bytes of the named file the program has been given so far.
std::size_t bytes_read(const std::string& name);
// How many read calls the named file got after one of its blocks holding
// 0x1A had been delivered. That byte is never consumed, so the buffer
// holding it never runs empty again: any such call read past the data's end.
int reads_after_end_mark(const std::string& name);
bool handlers_installed();
// Every open, read, close and write in the order the program made them.
const std::vector<CallRecord>& calls();

} // namespace fake_host
