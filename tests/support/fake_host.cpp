/*
 * Implements the host calls over one in-memory World that the test fills through the setters and
 * then inspects after a run. Each host_* call appends a CallRecord, bumps its per-kind count in
 * stats, lets injected() turn that call into a failure, and otherwise acts on the map of files or
 * the captured output. host_exit stores the status and longjmps back into run(), so a program's
 * ending returns to the test instead of leaving the process. The world is one global for the whole
 * process, so the order is: reset, the setters, run, then the readers.
 */
#include "tests/support/fake_host.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <map>

namespace fake_host {
namespace {

// position is the next byte to deliver; two handles open on one name advance separately.
struct OpenFile {
    std::string name;
    std::size_t position = 0;
};

struct Watch {
    BlockWatch watch = nullptr;
    void* context = nullptr;
};

// reset assigns a fresh World, so each initializer here is the state a new case starts from.
struct World {
    std::map<std::string, std::string> files;
    std::map<std::string, Watch> watches;
    std::map<std::string, bool> directories;
    std::map<std::string, std::size_t> delivered;
    std::map<HostHandle, OpenFile> open_files;
    // Handles count up from 3 and are not reused until reset.
    HostHandle next_handle = 3;
    bool stdout_device = false;
    // 0xFFFF is the largest 16-bit count, so by default no write is cut short and no read is
    // split.
    std::uint16_t stdout_capacity = 0xFFFF;
    std::uint16_t read_chunk = 0xFFFF;
    std::vector<CallRecord> calls;
    Fault fault;
    bool break_pressed = false;
    bool installed = false;
    std::string output;
    std::vector<std::uint16_t> write_sizes;
    Stats stats;
    int exit_status = -1;
};

World world;
std::jmp_buf exit_jump;
// True only inside run(), so host_exit knows whether exit_jump holds a live target.
bool running;

// The result the Nth call of this kind must give, or 0.
HostResult injected(Call call, int count)
{
    // count has already been bumped, so nth 1 matches the first call of the kind; a fault whose
    // result is 0 acts as no fault.
    if (world.fault.call == call && world.fault.nth == count)
        return world.fault.result;
    return 0;
}

} // namespace

void reset()
{
    world = World{};
}
void add_file(const std::string& name, const std::string& bytes) { world.files[name] = bytes; }
void add_directory(const std::string& name) { world.directories[name] = true; }
void set_stdout_device(bool is_device) { world.stdout_device = is_device; }
void set_stdout_capacity(std::uint16_t capacity) { world.stdout_capacity = capacity; }
void set_read_chunk(std::uint16_t most) { world.read_chunk = most; }
void set_fault(const Fault& fault) { world.fault = fault; }
void watch_blocks(const std::string& name, BlockWatch watch, void* context) { world.watches[name] = Watch{watch, context}; }
void press_break() { world.break_pressed = true; }

int run(const std::function<void()>& body)
{
    running = true;
    // setjmp gives 0 on entry and 1 when host_exit jumps back; running is cleared on both paths.
    if (setjmp(exit_jump) == 0) {
        body();
        running = false;
        return -1;
    }
    running = false;
    return world.exit_status;
}

const std::string& output() { return world.output; }
const std::vector<std::uint16_t>& write_sizes() { return world.write_sizes; }
const Stats& stats() { return world.stats; }
// operator[] yields 0 for a name never read.
std::size_t bytes_read(const std::string& name) { return world.delivered[name]; }
int reads_after_end_mark(const std::string& name)
{
    // A read starting at position p follows the delivery of bytes [0, p):
    // it came too late when those held 0x1A. Failed reads count too, since
    // asking is the mistake, whatever the answer.
    const std::string& bytes = world.files[name];
    // find returns npos when the file holds no 0x1A, which is never below the bound, so such a
    // file counts 0. With "12\x1A..." a read at position 3 counts, one at position 2 does not.
    int count = 0;
    for (const CallRecord& record : world.calls)
        if (record.call == Call::read && record.name == name &&
            bytes.find('\x1A') < std::min(record.position, bytes.size()))
            ++count;
    return count;
}
bool handlers_installed() { return world.installed; }
const std::vector<CallRecord>& calls() { return world.calls; }

} // namespace fake_host

using namespace fake_host;

void host_start_process() {}

void host_install_handlers() { world.installed = true; }

bool host_withdraw_handlers()
{
    world.installed = false;
    return world.break_pressed;
}

HostResult host_open_read(const char* name, HostHandle* handle)
{
    // Recorded before the fault check, so a failed open still shows in calls().
    world.calls.push_back(CallRecord{Call::open, name, 0});
    if (HostResult r = injected(Call::open, ++world.stats.opens); r != 0)
        return r;
    // Checked before files, so a name that is also a directory gets 5.
    if (world.directories.count(name) != 0)
        return 5;
    if (world.files.count(name) == 0)
        return 2;
    *handle = world.next_handle++;
    world.open_files[*handle] = OpenFile{name, 0};
    return 0;
}

HostResult host_read(HostHandle handle, std::uint8_t* buffer, std::uint16_t max, std::uint16_t* got)
{
    *got = 0;
    // A read on an unknown handle is still recorded and counted, with an empty name, before it
    // fails with 6.
    auto open = world.open_files.find(handle);
    if (open == world.open_files.end())
        world.calls.push_back(CallRecord{Call::read, "", 0});
    else
        world.calls.push_back(CallRecord{Call::read, open->second.name, open->second.position});
    if (HostResult r = injected(Call::read, ++world.stats.reads); r != 0)
        return r;
    if (open == world.open_files.end())
        return 6;
    const std::string& bytes = world.files[open->second.name];
    std::size_t most = std::min<std::size_t>(max, world.read_chunk);
    // Example: a 10-byte file at position 8 with max 128 gives n = 2; at the end n = 0 and the
    // call succeeds with *got 0.
    std::size_t n = std::min<std::size_t>(most, bytes.size() - open->second.position);
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<std::uint8_t>(bytes[open->second.position + i]);
    open->second.position += n;
    world.delivered[open->second.name] += n;
    *got = static_cast<std::uint16_t>(n);
    auto watched = world.watches.find(open->second.name);
    // Told only of non-empty blocks, after the position has moved past them.
    if (n > 0 && watched != world.watches.end())
        watched->second.watch(watched->second.context, buffer, *got);
    return 0;
}

HostResult host_close(HostHandle handle)
{
    auto open = world.open_files.find(handle);
    // An unknown handle fails here without a record or a count.
    if (open == world.open_files.end())
        return 6;
    world.calls.push_back(CallRecord{Call::close, open->second.name, open->second.position});
    world.open_files.erase(open);
    // The fault is checked after the erase, so a failing close has still released the handle.
    return injected(Call::close, ++world.stats.closes);
}

HostResult host_write(HostHandle handle, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t* written)
{
    *written = 0;
    // Recorded and sized for any handle, but only writes to HOST_STDOUT advance the write count
    // that faults match.
    world.calls.push_back(CallRecord{Call::write, "", world.output.size()});
    world.write_sizes.push_back(count);
    if (handle != HOST_STDOUT)
        return 6;
    if (HostResult r = injected(Call::write, ++world.stats.writes); r != 0) {
        // A failing write still takes fault.partial bytes: partial 5 of a 20-byte write appends 5
        // and reports 5 written.
        std::uint16_t taken = std::min(world.fault.partial, count);
        world.output.append(reinterpret_cast<const char*>(bytes), taken);
        *written = taken;
        return r;
    }
    std::uint16_t taken = std::min(world.stdout_capacity, count);
    world.output.append(reinterpret_cast<const char*>(bytes), taken);
    *written = taken;
    return 0;
}

// Answers for standard output whatever handle is asked about.
bool host_is_char_device(HostHandle) { return world.stdout_device; }

void host_put_byte(std::uint8_t byte)
{
    ++world.stats.put_bytes;
    world.output.push_back(static_cast<char>(byte));
}

void host_exit(std::uint8_t status)
{
    ++world.stats.exits;
    world.exit_status = status;
    // Outside run() there is nowhere to return to, so the process aborts.
    if (running)
        std::longjmp(exit_jump, 1);
    std::abort();
}
