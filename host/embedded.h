// A grading run inside a longer-lived program, such as an adapter that a
// judge system calls: the files the run opens are handed to it already
// open, what it writes to standard output is kept in memory, and its ending
// returns to the caller instead of ending the process. Each thread may
// have a run of its own under way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "host/os.h"

constexpr int EMBEDDED_FILES_MAX = 4;
// A grading run writes at most a few lines; far more than that is kept so
// that a foreign output still shows, and the rest is counted as cut.
constexpr std::size_t EMBEDDED_OUTPUT_MAX = 4096;

// Told of each block a read hands to the run, as it arrives (count > 0):
// whoever reports on the run may note what the run will not keep.
using BlockWatch = void (*)(void* context, const std::uint8_t* bytes, std::uint16_t count);

// A file handed to the run: opening name gives handle, or fails with
// open_result when that is not 0 (the opener's own failure). watch, when
// not null, is told of every block read from it.
struct EmbeddedFile {
    const char* name;
    HostHandle handle;
    HostResult open_result;
    // A regular file read from its first byte at a position of the run's
    // own, leaving the handle's alone: one handle may then be handed under
    // both names, and each is read as if opened apart.
    bool own_position;
    // A handle whose read can wait (a pipe): its reads end at this bound's
    // deadline, and the run is then cut short as by the break key.
    // nullptr: no bound.
    HostBound* bound;
    BlockWatch watch;
    void* watch_context;
};

struct EmbeddedRun {
    int exit_status;                    // -1: the body returned without ending the run
    char output[EMBEDDED_OUTPUT_MAX];   // standard output, as the run wrote it
    std::size_t output_kept;
    bool output_cut;                    // it wrote more than is kept
    bool interrupted;                   // a bound passed during one of its reads
    HostResult read_failure[EMBEDDED_FILES_MAX]; // each file's first failed read, or 0
};

// Runs body(argument), a grading run from its start_run, with the given
// files and nothing else to open (any other name fails with 2, as a file
// that is not there), and fills *run. The handles stay the caller's: the
// run's closing them releases nothing.
void run_embedded(void (*body)(void*), void* argument, const EmbeddedFile* files, int file_count,
                  EmbeddedRun* run);
