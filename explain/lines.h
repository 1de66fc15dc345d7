// Lines and columns as the jury's editor shows them, for every position an
// explanation names. A line ends at an LF, at a CR LF (one line end) or at
// a CR alone; a column counts bytes from 1, a tab as one. The grader itself
// ends lines at CR only, so an LF alone starts a new line in the editor but
// not for the grader; the explanations say so where it matters.
//
// The bytes before a position are mostly gone by the time a run is
// explained: the text layer keeps the block last read and the first one.
// So a host that hands every block to the run (the adapter's own, and the
// in-memory one of the tests) tells a LineKeeper of each block as it
// arrives; the keeper counts line ends as they pass and, before a block
// leaves, finds the place of every position the file's records name in it.
// The grading run itself pays nothing for this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/input.h"

// The line ends among a file's first bytes.
struct LineCount {
    std::uint64_t offset;     // the bytes counted
    std::uint64_t line;       // the line of the last byte counted, or of the next one when that ended a line
    std::uint64_t line_start; // where that line begins
    bool after_cr;            // the last byte counted is a CR: an LF next is part of its line end
};

constexpr LineCount LINE_COUNT_START = {0, 1, 0, false};

void count_lines(LineCount* count, const std::uint8_t* bytes, std::size_t length);

// A position's line and column; line 0 when they are not known.
struct LinePlace {
    std::int64_t line;
    std::int64_t column;
};

// What follows the bytes counted, for the place of the next one.
constexpr int NEXT_NONE = -1;    // the data ends there
constexpr int NEXT_UNKNOWN = -2; // a byte that was never read

// The place of the byte at count.offset, next being that byte (or NEXT_*).
// Right after a CR it depends on that byte: an LF is on the CR's line.
LinePlace place_after(const LineCount& count, int next);

constexpr int PLACES_KEPT = 10;

struct KeptPlace {
    std::uint64_t offset;
    LinePlace place;
};

// What a keeper learnt of one file: the block that arrived last, the line
// count up to it, and the places of the positions the file's records named
// in the blocks before it, found while each was at hand.
struct LineBook {
    bool kept;               // a keeper saw the file's blocks
    LineCount before_block;  // up to the block
    std::uint8_t block[TEXT_BUFFER_SIZE];
    std::uint16_t block_length;
    KeptPlace places[PLACES_KEPT];
    int place_count;
};

// The place of a position of the file whose book and records these are;
// size: the file's size, -1 when not known. Line 0 when the book cannot
// tell it (a position in a block that is gone and that no record named
// while it was at hand).
LinePlace place_in_book(const LineBook& book, const ScanLog& log, std::int64_t size, std::uint64_t offset);

struct LineKeeper {
    const TextFile* file; // whose records name the positions
    LineBook book;
};

// A host's watch of one file (see host/embedded.h): context is the
// LineKeeper, bytes the block that a read has just handed to the run.
void keep_lines(void* context, const std::uint8_t* bytes, std::uint16_t count);

// The keepers of a grading run's two files.
struct RunLines {
    LineKeeper answer;
    LineKeeper output;
};

// Empties both keepers and binds them to this thread's grading run: hand
// keep_lines with &lines->answer to the host for the answer file, with
// &lines->output for the contestant's.
void start_keeping_lines(RunLines* lines);
