/*
 * Grades one contestant's output against the reference file in a fixed order: open both files,
 * read paired values from each first line, require both lines to end together, search part (a) and
 * write its line, then compare the single part (b) answers. Each step on the reference file or on
 * the grader's own output goes through check_io with its own place. A failed read of the
 * contestant's file is taken with take_io_status and becomes a verdict instead. Every exit goes
 * through finish_with_verdict, so run_grading never returns.
 */
#include "grader/grading.h"

#include "textio/io_status.h"

RUN_LOCAL GradingState grading;

// The verdict is stored first, so it stays recorded even when writing its line fails.
void finish_with_verdict(Verdict verdict, std::int16_t score)
{
    grading.verdict = verdict;
    write_text(verdict_text(verdict), 0);
    write_text(SCORE_LABEL, 0);
    write_integer(score, 0);
    write_line_end();
    check_io(PLACE_VERDICT_LINE);
    end_run(0);
}

// Every reference value must occur among the contestant's; the first one
// missing ends the search. Returns how many were found missing (0 or 1).
static std::int16_t search_part_a(GradingState& g)
{
    // Each reference value is sought among all contestant values, so a repeated reference value is
    // matched by any one equal value. Example: reference 3 5 3 against contestant 5 3 7 finds none
    // missing.
    g.missing_count = 0;
    for (g.search_slot = 1; g.search_slot <= g.pair_count; ++g.search_slot) {
        g.found = false;
        for (std::int16_t j = 1; j <= g.pair_count; ++j)
            if (g.reference_values.slot[g.search_slot] == g.contestant_values.slot[j])
                g.found = true;
        if (!g.found) {
            ++g.missing_count;
            break;
        }
    }
    return g.missing_count;
}

void run_grading()
{
    GradingState& g = grading;
    g = GradingState{}; // a run starts from nothing, even when a test driver repeats it

    g.score = 0;

    open_for_reading(g.reference_file, REFERENCE_FILE_NAME);
    check_io(PLACE_OPEN_REFERENCE);

    open_for_reading(g.contestant_file, CONTESTANT_FILE_NAME);
    if (take_io_status() != 0)
        finish_with_verdict(Verdict::no_file, 0);

    bool reference_empty = seek_file_end(g.reference_file);
    check_io(PLACE_REFERENCE_EMPTY);
    if (reference_empty)
        finish_with_verdict(Verdict::empty_reference, 0);

    g.pair_count = 0;
    // Pairs are read while neither first line has ended. Example: 3 reference values against 4
    // ends the loop with the contestant line still open, which the count check turns into
    // count_differs.
    for (;;) {
        bool reference_line_done = seek_line_end(g.reference_file);
        check_io(PLACE_PAIR_REFERENCE_END);
        if (reference_line_done)
            break;
        bool contestant_line_done = seek_line_end(g.contestant_file);
        check_io(PLACE_PAIR_CONTESTANT_END);
        if (contestant_line_done)
            break;
        // More than MAX_VALUES pairs ends the run with the grader's own code.
        if (g.pair_count == MAX_VALUES)
            fail_run(CODE_TOO_MANY_VALUES, PLACE_TOO_MANY_VALUES);
        ++g.pair_count;
        g.reference_values.slot[g.pair_count] = read_integer(g.reference_file);
        check_io(PLACE_PAIR_REFERENCE_VALUE);
        g.contestant_values.slot[g.pair_count] = read_integer(g.contestant_file);
        if (take_io_status() != 0)
            finish_with_verdict(Verdict::bad_value, 0);
    }

    bool reference_line_ended = seek_line_end(g.reference_file);
    check_io(PLACE_COUNT_REFERENCE);
    if (!reference_line_ended)
        finish_with_verdict(Verdict::count_differs, 0);
    bool contestant_line_ended = seek_line_end(g.contestant_file);
    check_io(PLACE_COUNT_CONTESTANT);
    if (!contestant_line_ended)
        finish_with_verdict(Verdict::count_differs, 0);

    if (search_part_a(g) == 0) {
        g.part_a = PartA::right;
        g.score = static_cast<std::int16_t>(g.score + POINTS_PART_A);
        write_text(PART_A_RIGHT, 0);
        write_integer(g.score, 0);
        write_line_end();
        check_io(PLACE_PART_A_RIGHT_LINE);
    } else {
        g.part_a = PartA::wrong;
        write_text(PART_A_WRONG, 0);
        write_integer(g.score, 0);
        write_line_end();
        check_io(PLACE_PART_A_WRONG_LINE);
    }

    bool no_part_b = seek_file_end(g.contestant_file);
    check_io(PLACE_CONTESTANT_PART_B);
    if (no_part_b)
        finish_with_verdict(Verdict::no_part_b, g.score);

    g.reference_answer = read_integer(g.reference_file);
    skip_line(g.reference_file);
    check_io(PLACE_REFERENCE_ANSWER);

    g.contestant_answer = read_integer(g.contestant_file);
    if (take_io_status() != 0)
        finish_with_verdict(Verdict::bad_part_b, g.score);

    if (g.reference_answer != g.contestant_answer)
        finish_with_verdict(Verdict::part_b_wrong, g.score);

    close_file(g.contestant_file);
    check_io(PLACE_CLOSE_CONTESTANT);

    write_line_end();
    check_io(PLACE_EMPTY_LINE);

    // A run with both parts right scores POINTS_PART_A plus POINTS_PART_B, 6 + 4 = 10.
    g.score = static_cast<std::int16_t>(g.score + POINTS_PART_B);
    finish_with_verdict(Verdict::part_b_right, g.score);
}
