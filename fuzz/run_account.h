// The fuzzer's own account of a run: the outcome worked out from what the
// scans left behind and the order of the grading steps, never from the
// verdict the run recorded. Beside that record it catches a run whose steps
// and record part ways.
#pragma once

#include <cstdint>

#include "explain/explain.h"

struct RunAccount {
    RunEndKind end;
    Verdict verdict;       // for verdict and lost_verdict; none otherwise
    bool part_a_line;      // the run came as far as the part (a) line
    bool part_a_right;     // with part_a_line
    int score;             // the score the run held at its end
    std::uint16_t code;    // the exit code (before its low 8 bits are taken)
    FailingPlace place;    // for fatal
};

inline RunAccount account_of_run(const RunSnapshot& run)
{
    const GradingState& g = run.grading;
    const ScanLog& r = g.reference_file.log;
    const ScanLog& s = g.contestant_file.log;
    RunAccount account{};
    account.code = run.ending.exit_code;
    account.place = run.ending.failing_place;
    account.score = g.score;
    // The part (a) search starts at slot 1 once the count check has passed.
    account.part_a_line = g.search_slot > 0;
    account.part_a_right = account.part_a_line && g.missing_count == 0;
    account.verdict = Verdict::none;
    if (run.ending.interrupted) {
        account.end = RunEndKind::interrupted;
        return account;
    }
    if (is_failing_place(run.ending.failing_place)) {
        account.end = RunEndKind::fatal;
        return account;
    }
    account.end = run.ending.exit_code == 0 ? RunEndKind::verdict : RunEndKind::lost_verdict;

    // The run's steps, each told by the scans it left: the contestant's
    // file is scanned first in the pair loop, and sought to its end only
    // once the part (a) line is out.
    bool output_scanned = s.line_seek.end != ScanEnd::none || s.file_seek.end != ScanEnd::none ||
                          s.token_scan.end != ScanEnd::none;
    if (g.contestant_file.state != FileState::open_for_reading && !output_scanned)
        account.verdict = Verdict::no_file;
    else if (r.file_seek.end != ScanEnd::non_blank)
        account.verdict = Verdict::empty_reference;
    else if (s.file_seek.end == ScanEnd::none)
        account.verdict = run.last_taken_io_status != 0 ? Verdict::bad_value : Verdict::count_differs;
    else if (s.file_seek.end != ScanEnd::non_blank)
        account.verdict = Verdict::no_part_b;
    else if (run.last_taken_io_status != 0)
        account.verdict = Verdict::bad_part_b;
    else if (g.contestant_file.state == FileState::open_for_reading)
        account.verdict = Verdict::part_b_wrong; // the contestant's file is closed only when part (b) is right
    else
        account.verdict = Verdict::part_b_right;
    return account;
}
