// Why a grading run came to its verdict, in plain English for a jury, told
// from the run's own records: what the text layer found while reading and
// what the grading run kept. Nothing is read again and nothing is graded a
// second time; nothing here calls the operating system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "grader/grading.h"
#include "textio/output.h"

// The first field of every snapshot: bytes that begin otherwise are none.
constexpr std::uint32_t RUN_SNAPSHOT_FORMAT = 0x7A6D5201;

// The grading run's state as the run ends, whole: both TextFiles with the
// block last read and their scan records, both value lists, the counts and
// the ending. Fixed size and free of pointers, so that the grading process
// can hand it over as bytes, in one write.
struct RunSnapshot {
    std::uint32_t format;
    GradingState grading;
    EndingRecord ending;
    std::uint16_t io_status;
    std::uint16_t last_taken_io_status;
};
static_assert(std::is_trivially_copyable_v<RunSnapshot>);
// A pipe takes up to PIPE_BUF bytes (4096 on Linux) in one piece.
static_assert(sizeof(RunSnapshot) <= 4096);

// Copies the process-wide state of the run. Call it once the ending has run
// (after end_run or fail_run has recorded it), before the process ends.
// Allocates nothing.
RunSnapshot take_run_snapshot();

enum class RunEndKind : std::uint8_t {
    verdict,      // the verdict line went out and the status is 0
    lost_verdict, // a verdict was reached, but its last write failed: the status is that code
    fatal,        // a checked step failed: the report line, the code as status
    interrupted,  // the break key: status 255, no verdict
};

enum class VerdictKind : std::uint8_t {
    none, // no verdict was reached
    no_file,
    empty_reference,
    bad_value,
    count_differs,
    no_part_b,
    bad_part_b,
    part_b_wrong,
    part_b_right,
};

// What a run came to, worked out from its records alone (how each scan
// ended, the codes taken, the counts and the ending), never from the text
// it wrote: a check that the records tell the same story as the verdict.
struct RunAccount {
    RunEndKind end;
    VerdictKind verdict;   // for verdict and lost_verdict; none otherwise
    bool part_a_line;      // the run came as far as the part (a) line
    bool part_a_right;     // with part_a_line
    int score;             // the score the run held at its end
    std::uint16_t code;    // the exit code (before its low 8 bits are taken)
    FailingPlace place;    // for fatal
};

RunAccount account_of_run(const RunSnapshot& run);

// A program's code in words: "code 4 (too many open files)".
std::string code_text(std::uint16_t code);

// The grader's text for each verdict; empty for none.
std::string_view verdict_text(VerdictKind verdict);

// What the caller learnt of the files by itself; -1 when it does not know
// (a pipe). Used to say how many bytes after a 0x1A were never read.
struct ExplainFacts {
    std::int64_t answer_size = -1;
    std::int64_t output_size = -1;
};

// The "why" lines of a contestant's run, each ending in LF: for each
// position a line (as the grader counts lines, ended by CR only, when the
// bytes before it are at hand) and a byte offset from 0, and the bytes
// around it, escaped.
std::string explain_run(const RunSnapshot& run, const ExplainFacts& facts);

// For a run that graded the answer file against itself: empty when it
// scored 10, the file being usable; otherwise what is wrong with the answer
// file and where, for the problem setter to act on. facts.output_size is
// the answer file's size as well.
std::string explain_answer_check(const RunSnapshot& run, const ExplainFacts& facts);
