// The facts of a run and of an answer file's check, as data: each a
// position, the bytes around it, a token, a value or a count, taken from the
// run's snapshot alone, so that each can be held against the files' bytes.
// The words are elsewhere, one table per language.
#include "explain/explain.h"

#include <algorithm>
#include <cstring>

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/input.h"
#include "textio/io_status.h"

namespace {

constexpr std::uint64_t UNKNOWN = ~std::uint64_t{0};

// ------------------------------------------- the bytes a snapshot holds

// A run of a file's bytes that the snapshot holds: the block last read,
// and the file's first block once another has replaced it.
struct Region {
    std::uint64_t start;
    std::uint64_t end;
    const std::uint8_t* bytes; // the byte at start
};

bool holds(const Region& region, std::uint64_t from, std::uint64_t to)
{
    return region.bytes != nullptr && from >= region.start && from <= to && to <= region.end;
}

// One of the two files as the explanation speaks of it.
struct Side {
    FileSide side;
    const TextFile& file;
    std::int64_t size; // -1: not known
    const LineBook& lines;

    const ScanLog& log() const { return file.log; }
    Region buffer() const
    {
        return Region{file.buffer_offset, file.buffer_offset + file.buffer_end, file.buffer};
    }
    Region first_block() const
    {
        if (file.buffer_offset == 0 || file.log.first_block_length == 0)
            return Region{0, 0, nullptr};
        return Region{0, file.log.first_block_length, file.log.first_block};
    }
    // The region holding from..to whole, the block last read first; none: bytes nullptr.
    Region holding(std::uint64_t from, std::uint64_t to) const
    {
        if (holds(buffer(), from, to))
            return buffer();
        if (holds(first_block(), from, to))
            return first_block();
        return Region{0, 0, nullptr};
    }
    const std::uint8_t* at(std::uint64_t from, std::uint64_t to) const
    {
        Region region = holding(from, to);
        return region.bytes == nullptr ? nullptr : region.bytes + (from - region.start);
    }
};

// The line and column of an offset: from what the keeper found as the
// blocks passed, else from the bytes at hand from the file's start.
LinePlace place_of(const Side& side, std::uint64_t offset)
{
    LinePlace place = place_in_book(side.lines, side.log(), side.size, offset);
    if (place.line > 0)
        return place;
    LineCount count = LINE_COUNT_START;
    if (const std::uint8_t* bytes = side.at(0, offset)) {
        count_lines(&count, bytes, offset);
    } else {
        // The first block and the one after it, together.
        Region first = side.first_block();
        Region block = side.buffer();
        if (first.bytes == nullptr || block.start != first.end || !holds(block, block.start, offset))
            return LinePlace{0, 0};
        count_lines(&count, first.bytes, first.end);
        count_lines(&count, block.bytes, offset - block.start);
    }
    int next = NEXT_UNKNOWN;
    if (const std::uint8_t* byte = side.at(offset, offset + 1))
        next = *byte;
    else if (side.size >= 0 && offset == static_cast<std::uint64_t>(side.size))
        next = NEXT_NONE;
    return place_after(count, next);
}

// A position, with the bytes around it when context is asked for.
Spot spot(const Side& side, std::uint64_t offset, bool context)
{
    Spot s{};
    s.given = true;
    s.offset = offset;
    LinePlace place = place_of(side, offset);
    s.line = place.line;
    s.column = place.column;
    if (!context)
        return s;
    Region region = side.holding(offset, offset);
    if (region.bytes == nullptr || region.end == region.start)
        return s;
    std::uint64_t before = std::min<std::uint64_t>(CONTEXT_BYTES, offset - region.start);
    std::uint64_t after = std::min<std::uint64_t>(CONTEXT_BYTES, region.end - offset);
    s.context = true;
    s.before_length = static_cast<std::uint8_t>(before);
    s.after_length = static_cast<std::uint8_t>(after);
    std::memcpy(s.before, region.bytes + (offset - before - region.start), before);
    std::memcpy(s.after, region.bytes + (offset - region.start), after);
    return s;
}

// Whether a token of 32 bytes at place was cut: as the text layer saw it,
// else from the byte after it when that is at hand, or the file's size.
TokenCut cut_of(const Side& side, std::uint64_t offset, std::uint8_t length, TokenCut seen)
{
    if (length < TOKEN_MAX || seen != TokenCut::unseen)
        return length < TOKEN_MAX ? TokenCut::no : seen;
    std::uint64_t end = offset + length;
    if (const std::uint8_t* next = side.at(end, end + 1))
        return *next > 0x20 ? TokenCut::yes : TokenCut::no;
    if (side.size >= 0 && end == static_cast<std::uint64_t>(side.size))
        return TokenCut::no;
    return TokenCut::unseen;
}

std::int64_t unread_after(const Side& side, std::uint64_t offset)
{
    if (side.size < 0)
        return -1;
    std::uint64_t size = static_cast<std::uint64_t>(side.size);
    return size > offset + 1 ? static_cast<std::int64_t>(size - offset - 1) : 0;
}

Mark mark_of(ScanEnd end)
{
    switch (end) {
    case ScanEnd::line_end: return Mark::cr;
    case ScanEnd::end_mark: return Mark::end_mark;
    case ScanEnd::data_end: return Mark::data_end;
    default: return Mark::none;
    }
}

// ------------------------------------------------------ building facts

struct Builder {
    const RunSnapshot& run;
    Side answer;
    Side output;
    bool self_check; // the output is the answer file, graded against itself
    FactList list{};

    Fact& add(FactId id, const Side& side)
    {
        // The list holds the most any run states; a last slot is reused
        // rather than written past.
        Fact& fact = list.fact[list.count < MAX_FACTS ? list.count++ : MAX_FACTS - 1];
        fact = Fact{};
        fact.id = id;
        fact.side = side.side;
        fact.answer_named = self_check;
        fact.unread = -1;
        return fact;
    }
};

void set_values(Fact& fact, const ValueList& list, int count)
{
    fact.value_count = static_cast<std::int16_t>(count);
    for (int i = 1; i <= count && i <= VALUES_SHOWN; ++i)
        fact.values[i - 1] = list.slot[i];
}

void set_token(Fact& fact, const std::uint8_t* bytes, std::size_t length)
{
    fact.byte_count = static_cast<std::uint8_t>(length);
    std::memcpy(fact.bytes, bytes, length);
}

Builder builder_of(const RunSnapshot& run, const ExplainFacts& facts, bool self_check)
{
    return Builder{run,
                   Side{FileSide::answer, run.grading.reference_file, facts.answer_size, run.answer_lines},
                   Side{FileSide::output, run.grading.contestant_file,
                        self_check ? facts.answer_size : facts.output_size, run.output_lines},
                   self_check};
}

// A token that the reading refused or a read that failed during it.
// code: the code that the run took or ended with for that read.
void token_failure(Builder& b, const Side& side, Role role, int number, std::uint16_t code)
{
    const ScanLog& log = side.log();
    const ScanRecord& scan = log.token_scan;
    std::uint64_t offset = scan.stop - log.token_length;
    if (code != CODE_INVALID_NUMBER || log.token_fault == NumberFault::none) {
        Fact& fact = b.add(FactId::read_failed_in_token, side);
        fact.at = spot(side, scan.stop, false);
        fact.code = code;
        fact.role = role;
        fact.count = number;
        set_token(fact, log.token, log.token_length);
        return;
    }
    Fact& refused = b.add(FactId::not_an_integer, side);
    refused.at = spot(side, offset, true);
    refused.mark = Mark::token;
    refused.integer = Integer::no;
    refused.role = role;
    refused.count = number;
    refused.read_failed_after = scan.end == ScanEnd::read_failed;
    set_token(refused, log.token, log.token_length);

    Fact& why = b.add(FactId::why_refused, side);
    why.at = spot(side, offset, false);
    why.mark = Mark::token;
    set_token(why, log.token, log.token_length);
    why.fault = log.token_fault;
    why.hexadecimal_token = log.token_hexadecimal;
    why.at2 = spot(side, offset + log.fault_index, false);
    why.cut = scan.end == ScanEnd::token_full ? cut_of(side, offset, log.token_length, log.token_cut) : TokenCut::no;
    why.read_failed_after = scan.end == ScanEnd::read_failed;
}

// The notes on the first hexadecimal and the first cut token of a first
// line that ends at line_end, when their bytes are at hand (or kept).
void first_line_notes(Builder& b, const Side& side, std::uint64_t line_end)
{
    const ScanLog& log = side.log();
    const TokenPlace& hex = log.first_hex_token;
    if (hex.length > 0 && hex.offset < line_end) {
        const std::uint8_t* bytes = side.at(hex.offset, hex.offset + hex.length);
        std::int32_t value = 0;
        if (bytes != nullptr && parse_integer(bytes, hex.length, &value)) {
            Fact& fact = b.add(FactId::hexadecimal, side);
            fact.at = spot(side, hex.offset, false);
            fact.mark = Mark::token;
            set_token(fact, bytes, hex.length);
            fact.integer = Integer::yes;
            fact.value = value;
        } else {
            Fact& fact = b.add(FactId::hexadecimal_far, side);
            fact.at = spot(side, hex.offset, false);
        }
    }
    const TokenPlace& cut = log.first_cut_token;
    if (cut.length > 0 && cut.offset < line_end && cut_of(side, cut.offset, cut.length, cut.cut) == TokenCut::yes) {
        const std::uint8_t* bytes = side.at(cut.offset, cut.offset + cut.length);
        Fact& fact = b.add(bytes != nullptr ? FactId::cut_in_line : FactId::cut_in_line_far, side);
        fact.at = spot(side, cut.offset, false);
        fact.cut = TokenCut::yes;
        if (bytes != nullptr) {
            fact.mark = Mark::token;
            set_token(fact, bytes, cut.length);
        }
    }
}

// The first LF among the bytes from..to that are at hand; UNKNOWN if none.
std::uint64_t first_lf(const Side& side, std::uint64_t from, std::uint64_t to)
{
    for (Region region : {side.first_block(), side.buffer()}) {
        if (region.bytes == nullptr)
            continue;
        std::uint64_t a = std::max(from, region.start);
        std::uint64_t z = std::min(to, region.end);
        if (a >= z)
            continue;
        const std::uint8_t* begin = region.bytes + (a - region.start);
        const std::uint8_t* found = std::find(begin, begin + (z - a), LF);
        if (found != begin + (z - a))
            return a + static_cast<std::uint64_t>(found - begin);
    }
    return UNKNOWN;
}

void lf_blank(Builder& b, const Side& side, std::uint64_t from, std::uint64_t to)
{
    std::uint64_t lf = first_lf(side, from, to);
    if (lf == UNKNOWN)
        return;
    Fact& fact = b.add(FactId::lf_blank, side);
    fact.at = spot(side, lf, false);
    fact.mark = Mark::lf;
}

// What a first line that goes on at next goes on with, from the bytes at
// hand: the token the next read would take, and whether it is an integer.
// Integer::unstated when its bytes are not all at hand.
Integer next_token(const Side& side, std::uint64_t next, Fact& fact)
{
    Region region = side.holding(next, next);
    if (region.bytes == nullptr)
        return Integer::unstated;
    std::uint64_t end = next;
    while (end < region.end && end - next < TOKEN_MAX && region.bytes[end - region.start] > 0x20)
        ++end;
    bool whole = end - next == TOKEN_MAX || end < region.end ||
                 (side.size >= 0 && end == static_cast<std::uint64_t>(side.size));
    if (!whole || end == next)
        return Integer::unstated;
    set_token(fact, region.bytes + (next - region.start), end - next);
    std::int32_t value = 0;
    return parse_integer(fact.bytes, fact.byte_count, &value) ? Integer::yes : Integer::no;
}

// A first line that goes on at next after count values.
void goes_on(Builder& b, const Side& side, const ValueList& values, int count, std::uint64_t next)
{
    bool is_answer = side.side == FileSide::answer;
    Fact probe{};
    Integer integer = next_token(side, next, probe);
    FactId id;
    if (integer == Integer::yes)
        id = count == 0 && is_answer ? FactId::answer_line_has_value
             : is_answer             ? FactId::answer_line_holds_more
                                     : FactId::first_line_goes_on_value;
    else if (integer == Integer::no)
        id = is_answer ? FactId::answer_line_goes_on_other : FactId::first_line_goes_on_other;
    else
        id = is_answer ? FactId::answer_line_goes_on : FactId::first_line_goes_on;
    Fact& fact = b.add(id, side);
    fact.at = spot(side, next, true);
    fact.count = count + 1;
    set_values(fact, values, count);
    if (integer != Integer::unstated) {
        fact.mark = Mark::token;
        fact.integer = integer;
        set_token(fact, probe.bytes, probe.byte_count);
    }
}

// A first line that ends at the stop of seek after count values.
void line_ends(Builder& b, const Side& side, const ValueList& values, int count, const ScanRecord& seek)
{
    FactId id = FactId::first_line_ends;
    if (count == 0)
        id = seek.end == ScanEnd::data_end && seek.stop == 0 ? FactId::output_empty : FactId::first_line_empty;
    Fact& fact = b.add(id, side);
    fact.at = spot(side, seek.stop, id != FactId::output_empty);
    fact.mark = mark_of(seek.end);
    if (fact.mark == Mark::end_mark)
        fact.unread = unread_after(side, seek.stop);
    set_values(fact, values, count);
}

void empty_answer(Builder& b)
{
    const Side& answer = b.answer;
    const ScanRecord& seek = answer.log().file_seek;
    if (seek.end == ScanEnd::end_mark) {
        Fact& fact = b.add(seek.stop == 0 ? FactId::answer_starts_with_mark : FactId::answer_blanks_then_mark, answer);
        fact.at = spot(answer, seek.stop, true);
        fact.mark = Mark::end_mark;
        fact.unread = unread_after(answer, seek.stop);
        return;
    }
    Fact& fact = b.add(seek.stop == 0 ? FactId::answer_empty : FactId::answer_only_blanks, answer);
    fact.at = spot(answer, seek.stop, false);
    fact.mark = Mark::data_end;
}

void count_facts(Builder& b)
{
    const GradingState& g = b.run.grading;
    const Side& out = b.output;
    const Side& ans = b.answer;
    const ScanRecord& out_seek = out.log().line_seek;
    const ScanRecord& ans_seek = ans.log().line_seek;
    int n = g.pair_count;
    if (out_seek.end == ScanEnd::non_blank) {
        // The answer's line ended with n values; the output's goes on.
        std::uint64_t next = out_seek.stop;
        line_ends(b, ans, g.reference_values, n, ans_seek);
        first_line_notes(b, ans, ans_seek.stop);
        goes_on(b, out, g.contestant_values, n, next);
        // The seek began right after value n: an LF in the blanks it
        // passed is why the line went on.
        std::uint64_t lf = first_lf(out, out_seek.start, next);
        if (lf != UNKNOWN) {
            Fact& fact = b.add(FactId::lf_runs_on, out);
            fact.at = spot(out, lf, false);
            fact.mark = Mark::lf;
            fact.at2 = spot(out, next, false);
        } else {
            lf_blank(b, out, 0, next);
        }
        first_line_notes(b, out, next);
        return;
    }
    line_ends(b, out, g.contestant_values, n, out_seek);
    lf_blank(b, out, 0, out_seek.stop);
    first_line_notes(b, out, out_seek.stop);
    goes_on(b, ans, g.reference_values, n, ans_seek.stop);
    first_line_notes(b, ans, ans_seek.stop);
}

int times_on(const ValueList& list, int count, std::int32_t value)
{
    return static_cast<int>(std::count(list.slot + 1, list.slot + 1 + count, value));
}

void add_entry(Fact& fact, std::int32_t value, int place, int times, int other_times)
{
    if (fact.entry_count++ >= VALUES_SHOWN)
        return;
    ValueEntry& entry = fact.entries[fact.entry_count - 1];
    entry.value = value;
    entry.place = static_cast<std::uint8_t>(place);
    entry.times = static_cast<std::uint8_t>(times);
    entry.other_times = static_cast<std::uint8_t>(other_times);
}

// A wrong part (a) whole, from the two value lists the run kept: every
// value of the answer's first line that the output's lacks (the first of
// them, where the grader's search stopped, decides), every value of the
// output's that the answer's lacks, the values the output's repeats more
// often than the answer's, and the answer's list.
void part_a_wrong_facts(Builder& b)
{
    const GradingState& g = b.run.grading;
    const ValueList& answer = g.reference_values;
    const ValueList& output = g.contestant_values;
    int n = g.pair_count;
    Fact& wrong = b.add(FactId::part_a_wrong, b.answer);
    wrong.count = g.search_slot;
    wrong.value = answer.slot[g.search_slot];
    wrong.value_count = static_cast<std::int16_t>(n);
    for (int i = 1; i <= n; ++i)
        if (times_on(output, n, answer.slot[i]) == 0)
            add_entry(wrong, answer.slot[i], i, 1, 0);

    // Each list is added as a fact only when it holds something.
    Fact* extra = nullptr;
    Fact* repeated = nullptr;
    for (int i = 1; i <= n; ++i) {
        std::int32_t value = output.slot[i];
        if (times_on(answer, n, value) > 0)
            continue;
        if (extra == nullptr) {
            extra = &b.add(FactId::part_a_extra, b.output);
            extra->value_count = static_cast<std::int16_t>(n);
        }
        add_entry(*extra, value, i, 1, 0);
    }
    for (int i = 1; i <= n; ++i) {
        std::int32_t value = output.slot[i];
        int on_answer = times_on(answer, n, value);
        int on_output = times_on(output, n, value);
        bool first = times_on(output, i - 1, value) == 0;
        if (!first || on_answer == 0 || on_output <= on_answer)
            continue;
        if (repeated == nullptr)
            repeated = &b.add(FactId::part_a_repeated, b.output);
        add_entry(*repeated, value, i, on_output, on_answer);
    }
    set_values(b.add(FactId::answer_first_line, b.answer), answer, n);
}

void first_line_facts(Builder& b)
{
    const GradingState& g = b.run.grading;
    const Side& out = b.output;
    const ScanRecord& seek = out.log().line_seek;
    line_ends(b, out, g.contestant_values, g.pair_count, seek);
    lf_blank(b, out, 0, seek.stop);
    first_line_notes(b, out, seek.stop);
    first_line_notes(b, b.answer, b.answer.log().line_seek.stop);
    if (g.part_a == PartA::right) {
        Fact& fact = b.add(FactId::part_a_right, b.answer);
        set_values(fact, g.reference_values, g.pair_count);
    } else if (g.part_a == PartA::wrong) {
        part_a_wrong_facts(b);
    }
}

void no_part_b(Builder& b)
{
    const Side& out = b.output;
    const ScanLog& log = out.log();
    switch (log.line_seek.end) {
    case ScanEnd::end_mark: {
        Fact& fact = b.add(FactId::part_b_missing_mark_in_line, out);
        fact.at = spot(out, log.line_seek.stop, false);
        fact.mark = Mark::end_mark;
        return;
    }
    case ScanEnd::data_end: {
        Fact& fact = b.add(FactId::part_b_missing_no_cr, out);
        fact.at = spot(out, log.line_seek.stop, false);
        fact.mark = Mark::data_end;
        return;
    }
    default:
        break;
    }
    const ScanRecord& seek = log.file_seek;
    const std::uint8_t* passed = out.at(seek.start, seek.stop);
    std::uint64_t length = seek.stop - seek.start;
    bool line_end_alone = passed != nullptr && (length == 1 || length == 2) && passed[0] == CR &&
                          (length == 1 || passed[1] == LF);
    bool at_mark = seek.end == ScanEnd::end_mark;
    FactId id = line_end_alone ? (at_mark ? FactId::part_b_missing_mark_after_line
                                          : FactId::part_b_missing_end_after_line)
                               : (at_mark ? FactId::part_b_missing_blanks_mark : FactId::part_b_missing_blanks_end);
    Fact& fact = b.add(id, out);
    fact.at = spot(out, seek.stop, at_mark);
    fact.mark = at_mark ? Mark::end_mark : Mark::data_end;
    fact.at2 = spot(out, seek.start, false);
    if (at_mark)
        fact.unread = unread_after(out, seek.stop);
}

// What the part (b) tokens of both files tell beyond their values.
void part_b_notes(Builder& b)
{
    for (const Side* side : {&b.output, &b.answer}) {
        const ScanLog& log = side->log();
        const ScanRecord& scan = log.token_scan;
        if (log.token_length == 0) {
            b.add(FactId::part_b_counts_zero, *side);
            continue;
        }
        std::uint64_t offset = scan.stop - log.token_length;
        if (log.token_hexadecimal) {
            Fact& fact = b.add(FactId::hexadecimal, *side);
            fact.at = spot(*side, offset, false);
            fact.mark = Mark::token;
            set_token(fact, log.token, log.token_length);
            fact.integer = Integer::yes;
            fact.value = side->side == FileSide::output ? b.run.grading.contestant_answer
                                                        : b.run.grading.reference_answer;
        }
        if (scan.end == ScanEnd::token_full && cut_of(*side, offset, log.token_length, log.token_cut) == TokenCut::yes) {
            Fact& fact = b.add(FactId::cut_part_b, *side);
            fact.at = spot(*side, offset, false);
            fact.mark = Mark::token;
            fact.cut = TokenCut::yes;
            set_token(fact, log.token, log.token_length);
        }
        // After the output's answer nothing is read in any case; a 0x1A
        // there only tells why the bytes after it are lost to a reader.
        if (side->side == FileSide::output && scan.end == ScanEnd::end_mark) {
            Fact& fact = b.add(FactId::mark_after_answer, *side);
            fact.at = spot(*side, scan.stop, false);
            fact.mark = Mark::end_mark;
            fact.unread = unread_after(*side, scan.stop);
        }
    }
}

void part_b_facts(Builder& b, Verdict verdict)
{
    const GradingState& g = b.run.grading;
    const Side& out = b.output;
    const ScanLog& log = out.log();
    std::uint64_t offset = log.token_scan.stop - log.token_length;
    switch (verdict) {
    case Verdict::no_part_b:
        no_part_b(b);
        return;
    case Verdict::bad_part_b:
        token_failure(b, out, Role::part_b_answer, 0, b.run.last_taken_io_status);
        return;
    case Verdict::part_b_wrong:
    case Verdict::part_b_right: {
        Fact& fact = b.add(verdict == Verdict::part_b_wrong ? FactId::part_b_wrong : FactId::part_b_right, out);
        fact.at = spot(out, offset, true);
        fact.mark = Mark::token;
        set_token(fact, log.token, log.token_length);
        fact.integer = Integer::yes;
        fact.value = g.contestant_answer;
        fact.value2 = g.reference_answer;
        part_b_notes(b);
        return;
    }
    default:
        return;
    }
}

// The score point by point: what each part earned, as the run kept it.
void score_fact(Builder& b)
{
    const GradingState& g = b.run.grading;
    if (g.verdict == Verdict::none)
        return;
    Fact& fact = b.add(FactId::score, b.output);
    fact.value = g.part_a == PartA::right ? POINTS_PART_A : 0;
    fact.value2 = g.score - fact.value;
    fact.score = g.score;
}

void verdict_reason_facts(Builder& b);

void verdict_facts(Builder& b)
{
    verdict_reason_facts(b);
    score_fact(b);
}

void verdict_reason_facts(Builder& b)
{
    const GradingState& g = b.run.grading;
    switch (g.verdict) {
    case Verdict::no_file: {
        Fact& fact = b.add(FactId::output_not_opened, b.output);
        fact.code = b.run.last_taken_io_status;
        return;
    }
    case Verdict::empty_reference:
        empty_answer(b);
        return;
    case Verdict::bad_value:
        token_failure(b, b.output, Role::first_line_value, g.pair_count, b.run.last_taken_io_status);
        return;
    case Verdict::count_differs:
        count_facts(b);
        return;
    case Verdict::no_part_b:
    case Verdict::bad_part_b:
    case Verdict::part_b_wrong:
    case Verdict::part_b_right:
        first_line_facts(b);
        part_b_facts(b, g.verdict);
        return;
    case Verdict::none:
        return;
    }
}

// The grading steps that read a file, each with the file and the scan
// that its failing read leaves behind.
enum class Scan : std::uint8_t { line_seek, file_seek, token };
struct StepRead {
    FailingPlace place;
    FileSide side;
    Scan scan;
};
const StepRead STEP_READS[] = {
    {PLACE_REFERENCE_EMPTY, FileSide::answer, Scan::file_seek},
    {PLACE_PAIR_REFERENCE_END, FileSide::answer, Scan::line_seek},
    {PLACE_COUNT_REFERENCE, FileSide::answer, Scan::line_seek},
    {PLACE_PAIR_CONTESTANT_END, FileSide::output, Scan::line_seek},
    {PLACE_COUNT_CONTESTANT, FileSide::output, Scan::line_seek},
    {PLACE_CONTESTANT_PART_B, FileSide::output, Scan::file_seek},
    {PLACE_PAIR_REFERENCE_VALUE, FileSide::answer, Scan::token},
    {PLACE_REFERENCE_ANSWER, FileSide::answer, Scan::token},
};

const StepRead* step_read(FailingPlace place)
{
    for (const StepRead& step : STEP_READS)
        if (step.place == place)
            return &step;
    return nullptr;
}

// Where a failed read of a step began, from the scan it left; UNKNOWN when
// the scan did not end at a failed read.
std::uint64_t failed_read_at(const Side& side, const StepRead& step)
{
    const ScanLog& log = side.log();
    const ScanRecord& scan = step.scan == Scan::line_seek   ? log.line_seek
                             : step.scan == Scan::file_seek ? log.file_seek
                                                            : log.token_scan;
    if (scan.end == ScanEnd::read_failed)
        return scan.stop;
    // The answer's part (b) line is skipped after its token: a read that
    // fails there leaves the file at the block it could not read.
    if (step.scan == Scan::token && step.place == PLACE_REFERENCE_ANSWER &&
        side.file.buffer_end == 0 && side.file.buffer_pos == 0)
        return side.file.buffer_offset;
    return UNKNOWN;
}

void fatal_facts(Builder& b)
{
    const RunSnapshot& run = b.run;
    FailingPlace place = run.ending.failing_place;
    std::uint16_t code = run.ending.exit_code;
    Fact& failed = b.add(FactId::run_failed, b.output);
    failed.place = place;
    failed.code = code;
    if (place == PLACE_TOO_MANY_VALUES) {
        b.add(FactId::too_many_values, b.answer);
        return;
    }
    if (place == PLACE_CLOSE_CONTESTANT) {
        Fact& fact = b.add(FactId::output_close_failed, b.output);
        fact.code = code;
        return;
    }
    const StepRead* step = step_read(place);
    if (step == nullptr)
        return;
    const Side& side = step->side == FileSide::answer ? b.answer : b.output;
    const ScanRecord& token = side.log().token_scan;
    bool in_token = step->scan == Scan::token &&
                    (code == CODE_INVALID_NUMBER || token.end == ScanEnd::read_failed);
    if (in_token) {
        bool part_b = place == PLACE_REFERENCE_ANSWER;
        token_failure(b, side, part_b ? Role::part_b_answer : Role::first_line_value,
                      part_b ? 0 : run.grading.pair_count, code);
        return;
    }
    std::uint64_t at = failed_read_at(side, *step);
    if (at == UNKNOWN)
        return;
    Fact& fact = b.add(step->side == FileSide::answer ? FactId::answer_unreadable : FactId::output_unreadable, side);
    fact.at = spot(side, at, false);
    fact.code = code;
}

// An answer file that starts with lines holding no value.
bool starts_with_blank_line(const RunSnapshot& run)
{
    const TextFile& s = run.grading.contestant_file;
    return run.grading.pair_count == 0 && s.log.line_seek.end == ScanEnd::line_end;
}

void answer_without_part_b(Builder& b)
{
    const Side& file = b.output; // the answer file as an output: line 1 is its first line
    const ScanLog& log = file.log();
    const GradingState& g = b.run.grading;
    switch (log.line_seek.end) {
    case ScanEnd::data_end: {
        Fact& fact = b.add(FactId::check_one_line, file);
        fact.at = spot(file, log.line_seek.stop, false);
        fact.mark = Mark::data_end;
        set_values(fact, g.reference_values, g.pair_count);
        int before = b.list.count;
        lf_blank(b, file, 0, log.line_seek.stop);
        if (b.list.count > before)
            b.add(FactId::check_crlf_advice, file);
        return;
    }
    case ScanEnd::end_mark: {
        Fact& fact = b.add(FactId::check_line_one_mark, file);
        fact.at = spot(file, log.line_seek.stop, true);
        fact.mark = Mark::end_mark;
        fact.unread = unread_after(file, log.line_seek.stop);
        return;
    }
    default:
        break;
    }
    bool at_mark = log.file_seek.end == ScanEnd::end_mark;
    Fact& fact = b.add(at_mark ? FactId::check_no_part_b_mark : FactId::check_no_part_b_end, file);
    fact.at = spot(file, log.file_seek.stop, at_mark);
    fact.mark = at_mark ? Mark::end_mark : Mark::data_end;
    fact.at2 = spot(file, log.line_seek.stop, false);
    if (at_mark)
        fact.unread = unread_after(file, log.file_seek.stop);
}

void append(FactList& to, const FactList& from)
{
    for (int i = 0; i < from.count && to.count < MAX_FACTS; ++i)
        to.fact[to.count++] = from.fact[i];
}

} // namespace

RunSnapshot take_run_snapshot(const RunLines* lines)
{
    RunSnapshot snapshot{};
    if (lines != nullptr) {
        snapshot.answer_lines = lines->answer.book;
        snapshot.output_lines = lines->output.book;
    }
    snapshot.grading = grading;
    snapshot.ending = ending;
    snapshot.io_status = io_status();
    snapshot.last_taken_io_status = last_taken_io_status();
    return snapshot;
}

RunEndKind end_of_run(const RunSnapshot& run)
{
    if (run.ending.interrupted)
        return RunEndKind::interrupted;
    if (is_failing_place(run.ending.failing_place))
        return RunEndKind::fatal;
    return run.ending.exit_code == 0 ? RunEndKind::verdict : RunEndKind::lost_verdict;
}

FailedFile failed_file(const RunSnapshot& run)
{
    if (end_of_run(run) != RunEndKind::fatal)
        return FailedFile::none;
    FailingPlace place = run.ending.failing_place;
    if (place == PLACE_CLOSE_CONTESTANT)
        return FailedFile::output;
    if (place == PLACE_OPEN_REFERENCE)
        return FailedFile::answer;
    if (const StepRead* step = step_read(place))
        return step->side == FileSide::answer ? FailedFile::answer : FailedFile::output;
    if (place == PLACE_TOO_MANY_VALUES)
        return FailedFile::none;
    return FailedFile::standard_output;
}

FactList facts_of_run(const RunSnapshot& run, const ExplainFacts& facts)
{
    Builder b = builder_of(run, facts, false);
    switch (end_of_run(run)) {
    case RunEndKind::interrupted:
        b.add(FactId::interrupted, b.output);
        break;
    case RunEndKind::fatal:
        fatal_facts(b);
        break;
    case RunEndKind::lost_verdict:
        b.add(FactId::verdict_lost, b.output).code = run.ending.exit_code;
        verdict_facts(b);
        break;
    case RunEndKind::verdict:
        verdict_facts(b);
        break;
    }
    return b.list;
}

FactList facts_of_answer_check(const RunSnapshot& run, const ExplainFacts& facts)
{
    const GradingState& g = run.grading;
    RunEndKind end = end_of_run(run);
    bool full_score = g.verdict == Verdict::part_b_right && g.score == POINTS_PART_A + POINTS_PART_B;
    Builder b = builder_of(run, facts, true);
    if (end == RunEndKind::verdict && full_score)
        return b.list;
    if (end == RunEndKind::fatal) {
        FailingPlace place = run.ending.failing_place;
        std::uint16_t code = run.ending.exit_code;
        if (code == CODE_INVALID_NUMBER && place == PLACE_PAIR_REFERENCE_VALUE)
            token_failure(b, b.answer, Role::first_line_value, g.pair_count, code);
        else if (code == CODE_INVALID_NUMBER && place == PLACE_REFERENCE_ANSWER)
            token_failure(b, b.answer, Role::part_b_answer, 0, code);
        else if (place == PLACE_TOO_MANY_VALUES)
            b.add(FactId::check_too_many_values, b.answer);
        else {
            Fact& fact = b.add(FactId::check_failed, b.answer);
            fact.place = place;
            fact.code = code;
        }
        return b.list;
    }
    if (end == RunEndKind::interrupted) {
        b.add(FactId::check_interrupted, b.answer);
        return b.list;
    }
    // A verdict that did not go out says nothing against the file when it was the full score.
    if (full_score) {
        b.add(FactId::check_lost_full_score, b.answer).code = run.ending.exit_code;
        return b.list;
    }
    switch (g.verdict) {
    case Verdict::no_file:
        b.add(FactId::check_reopen_failed, b.answer).code = run.last_taken_io_status;
        return b.list;
    case Verdict::empty_reference:
        empty_answer(b);
        return b.list;
    case Verdict::count_differs:
        if (starts_with_blank_line(run)) {
            Fact& fact = b.add(FactId::check_blank_first_line, b.output);
            fact.at = spot(b.output, b.output.log().line_seek.stop, true);
            fact.mark = Mark::cr;
            b.add(FactId::check_skip_advice, b.output);
            return b.list;
        }
        break;
    case Verdict::no_part_b:
        answer_without_part_b(b);
        return b.list;
    default:
        break;
    }
    Fact& fact = b.add(g.verdict != Verdict::none ? FactId::check_not_ten : FactId::check_not_ten_no_verdict, b.answer);
    fact.verdict = g.verdict;
    fact.score = g.score;
    append(b.list, facts_of_run(run, facts));
    return b.list;
}

// ------------------------------------------------- the setter's warnings

namespace {

// An answer file's bytes, read here as the grader reads them: its data ends
// at the first 0x1A, a line at a CR alone, a token is at most 32 non-blank
// bytes.
struct AnswerBytes {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t data_end; // the first 0x1A, else size
};

bool is_blank(std::uint8_t byte) { return byte <= 0x20; }

// A position with its line and column as an editor shows them, and the
// bytes around it: all of the file is at hand.
Spot spot_in(const AnswerBytes& file, std::size_t offset, bool context)
{
    Spot s{};
    s.given = true;
    s.offset = offset;
    LineCount count = LINE_COUNT_START;
    count_lines(&count, file.bytes, offset);
    LinePlace place = place_after(count, offset < file.size ? file.bytes[offset] : NEXT_NONE);
    s.line = place.line;
    s.column = place.column;
    if (!context)
        return s;
    std::size_t before = std::min<std::size_t>(CONTEXT_BYTES, offset);
    std::size_t after = std::min<std::size_t>(CONTEXT_BYTES, file.size - offset);
    s.context = true;
    s.before_length = static_cast<std::uint8_t>(before);
    s.after_length = static_cast<std::uint8_t>(after);
    std::memcpy(s.before, file.bytes + offset - before, before);
    std::memcpy(s.after, file.bytes + offset, after);
    return s;
}

// The end of the non-blank run at from, within the data.
std::size_t run_end(const AnswerBytes& file, std::size_t from)
{
    while (from < file.data_end && !is_blank(file.bytes[from]))
        ++from;
    return from;
}

bool hexadecimal_token(const std::uint8_t* token, std::size_t length)
{
    std::size_t i = length > 0 && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    return i < length && token[i] == '$';
}

Fact& add_warning(FactList& list, FactId id)
{
    Fact& fact = list.fact[list.count < MAX_FACTS ? list.count++ : MAX_FACTS - 1];
    fact = Fact{};
    fact.id = id;
    fact.side = FileSide::answer;
    fact.unread = -1;
    return fact;
}

// A warning on the number token at `at`, length bytes of it kept.
Fact& token_warning(FactList& list, FactId id, const AnswerBytes& file, std::size_t at, std::size_t length, Role role,
                    std::int32_t value)
{
    Fact& fact = add_warning(list, id);
    fact.at = spot_in(file, at, true);
    fact.mark = Mark::token;
    set_token(fact, file.bytes + at, length);
    fact.value = value;
    fact.role = role;
    return fact;
}

// Which warnings on numbers a place (the first line, the part (b) answer)
// has had: each kind is said once per place, for the first number of that
// kind, so that a line of a hundred such numbers leaves room for the rest.
struct NumberWarned {
    bool long_number;
    bool hexadecimal;
};

// The warnings on one number the grader reads: longer than 32 bytes, or
// hexadecimal. Returns where the grader's next read begins.
std::size_t number_warnings(FactList& list, const AnswerBytes& file, std::size_t at, Role role, int number,
                            NumberWarned& warned)
{
    std::size_t end = run_end(file, at);
    std::size_t length = std::min<std::size_t>(end - at, TOKEN_MAX);
    std::int32_t value = 0;
    bool integer = parse_integer(file.bytes + at, length, &value);
    if (end - at > TOKEN_MAX && !warned.long_number) {
        warned.long_number = true;
        Fact& fact = token_warning(list, FactId::warn_long_number, file, at, length, role, value);
        fact.cut = TokenCut::yes;
        fact.integer = integer ? Integer::yes : Integer::no;
        fact.count = static_cast<std::int32_t>(std::min<std::size_t>(end - at, INT32_MAX));
        fact.value2 = number;
    }
    if (integer && hexadecimal_token(file.bytes + at, length) && !warned.hexadecimal) {
        warned.hexadecimal = true;
        Fact& fact = token_warning(list, FactId::warn_hexadecimal, file, at, length, role, value);
        fact.integer = Integer::yes;
    }
    return at + length;
}

} // namespace

FactList warnings_of_answer_file(const std::uint8_t* bytes, std::size_t size)
{
    FactList list{};
    const std::uint8_t* mark = std::find(bytes, bytes + size, END_OF_FILE_MARK);
    AnswerBytes file{bytes, size, static_cast<std::size_t>(mark - bytes)};
    std::size_t end = file.data_end;

    // The first line: from its first non-blank byte to a CR.
    std::size_t p = 0;
    while (p < end && is_blank(bytes[p]))
        ++p;
    ValueList values{};
    int count = 0;
    NumberWarned line_warned{};
    while (p < end && bytes[p] != CR) {
        if (is_blank(bytes[p])) {
            ++p;
            continue;
        }
        std::size_t length = std::min<std::size_t>(run_end(file, p) - p, TOKEN_MAX);
        std::int32_t value = 0;
        if (count < MAX_VALUES && parse_integer(bytes + p, length, &value))
            values.slot[++count] = value;
        // A cut number's rest is read as the next value, warned about once.
        bool after_cut = p >= TOKEN_MAX && !is_blank(bytes[p - 1]);
        p = after_cut ? p + length : number_warnings(list, file, p, Role::first_line_value, count, line_warned);
    }
    Fact* repeated = nullptr;
    for (int i = 1; i <= count; ++i) {
        int times = times_on(values, count, values.slot[i]);
        if (times < 2 || times_on(values, i - 1, values.slot[i]) > 0)
            continue;
        if (repeated == nullptr) {
            repeated = &add_warning(list, FactId::warn_repeated_values);
            repeated->value_count = static_cast<std::int16_t>(count);
        }
        add_entry(*repeated, values.slot[i], i, times, 0);
    }

    // The part (b) answer, then what follows it.
    while (p < end && is_blank(bytes[p]))
        ++p;
    if (p < end) {
        NumberWarned answer_warned{};
        number_warnings(list, file, p, Role::part_b_answer, 0, answer_warned);
        p = run_end(file, p);
        for (;;) {
            while (p < end && is_blank(bytes[p]))
                ++p;
            if (p >= end)
                break;
            std::size_t length = std::min<std::size_t>(run_end(file, p) - p, TOKEN_MAX);
            std::int32_t value = 0;
            if (run_end(file, p) - p <= TOKEN_MAX && parse_integer(bytes + p, length, &value)) {
                Fact& fact = add_warning(list, FactId::warn_more_after_answer);
                fact.at = spot_in(file, p, true);
                fact.mark = Mark::token;
                set_token(fact, bytes + p, length);
                fact.integer = Integer::yes;
                fact.value = value;
                break;
            }
            p = run_end(file, p);
        }
    }

    if (end + 1 < size) {
        Fact& fact = add_warning(list, FactId::warn_end_mark);
        fact.at = spot_in(file, end, true);
        fact.mark = Mark::end_mark;
        fact.unread = static_cast<std::int64_t>(size - end - 1);
    }

    // Line ends within the data: the first CR LF and the first LF alone.
    std::size_t crlf = end;
    std::size_t lone_lf = end;
    for (std::size_t i = 0; i < end && (crlf == end || lone_lf == end); ++i) {
        if (bytes[i] != LF)
            continue;
        if (i > 0 && bytes[i - 1] == CR)
            crlf = std::min(crlf, i - 1);
        else
            lone_lf = std::min(lone_lf, i);
    }
    if (crlf < end && lone_lf < end) {
        Fact& fact = add_warning(list, FactId::warn_mixed_line_ends);
        fact.at = spot_in(file, crlf, false);
        fact.mark = Mark::cr;
        fact.at2 = spot_in(file, lone_lf, false);
    }
    return list;
}
