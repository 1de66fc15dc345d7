/*
 * Turns a snapshot of a grading run into a list of facts, then renders each fact as one English
 * sentence. The snapshot holds the grading state, how the run ended, and each file's scan log and
 * bytes. Builder holds the answer file and the output as two Sides and collects facts in one
 * FactList. facts_of_run branches first on how the run ended, then on the verdict;
 * facts_of_answer_check does the same for the answer file graded against itself. Positions come
 * from the line book when it knows them, otherwise from counting lines over the bytes still held.
 * Rendering fills each pattern's {name} slots through argument.
 */
#include "explain/explain.h"
#include "explain/text.h"

#include <algorithm>
#include <cstring>

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/input.h"
#include "textio/io_status.h"

namespace {

// Marks an offset that could not be found. Callers compare against this all-ones value rather than
// zero, because zero is a real offset.
constexpr std::uint64_t UNKNOWN = ~std::uint64_t{0};

// ------------------------------------------- the bytes a snapshot holds

// A run of a file's bytes that the snapshot holds: the block last read,
// and the file's first block once another has replaced it.
struct Region {
    // Offsets run from start up to, but not including, end; end - start bytes are readable from
    // bytes.
    std::uint64_t start;
    std::uint64_t end;
    const std::uint8_t* bytes; // the byte at start
};

// True when the half-open range from..to lies inside the region. An empty range (from == to)
// counts, even at region.end, so holding(offset, offset) can return a region that ends exactly at
// offset. A region whose bytes are null holds nothing.
bool holds(const Region& region, std::uint64_t from, std::uint64_t to)
{
    return region.bytes != nullptr && from >= region.start && from <= to && to <= region.end;
}

// One of the two files as the explanation speaks of it.
struct Side {
    // Tells which file a fact is about; Builder::add copies it into every fact made for this side.
    FileSide side;
    const TextFile& file;
    // A known size lets later steps tell "the file ends here" apart from "the bytes are not at
    // hand".
    std::int64_t size; // -1: not known
    const LineBook& lines;

    const ScanLog& log() const { return file.log; }
    // buffer_end counts the valid bytes in the buffer, so a buffer read at offset 512 holding 300
    // bytes covers 512..812.
    Region buffer() const
    {
        return Region{file.buffer_offset, file.buffer_offset + file.buffer_end, file.buffer};
    }
    // No separate first block is reported while the buffer itself still starts at offset 0, or
    // when the log kept none.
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
    // A non-null result means all to - from bytes starting at from can be read through it.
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
        // Joining is only sound when the buffer begins exactly where the first block ends, so no
        // byte between them is skipped, and when offset lies inside the buffer.
        if (first.bytes == nullptr || block.start != first.end || !holds(block, block.start, offset))
            return LinePlace{0, 0};
        count_lines(&count, first.bytes, first.end);
        count_lines(&count, block.bytes, offset - block.start);
    }
    // The byte at offset goes to place_after. It is NEXT_NONE only when offset is exactly the
    // known end of the file, and NEXT_UNKNOWN when that byte is not held.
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
    // Starts copying at the byte that lies `before` places ahead of offset, so before and after
    // meet exactly at offset.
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

// Counts the bytes after the one at offset. With size 10 and offset 7 that is 2 (bytes 8 and 9).
// An offset at or past the last byte gives 0, and an unknown size gives -1.
std::int64_t unread_after(const Side& side, std::uint64_t offset)
{
    if (side.size < 0)
        return -1;
    std::uint64_t size = static_cast<std::uint64_t>(side.size);
    return size > offset + 1 ? static_cast<std::int64_t>(size - offset - 1) : 0;
}

// A line scan that stopped at a line end is spoken of as stopping at its CR; any end not listed
// gets no mark, which end_text renders as a bare position.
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
    // Everything the builder needs is read from this snapshot; the two Sides hold references into
    // it, so it must outlive the builder.
    const RunSnapshot& run;
    Side answer;
    Side output;
    // Copied into answer_named on every fact, which makes argument name the output side "the
    // answer file" too.
    bool self_check; // the output is the answer file, graded against itself
    FactList list{};

    // Every field is reset, so a fact only shows what its caller sets afterwards. unread starts at
    // -1, which unread_text reads as "nothing after it is read". Once the list is full, the
    // returned reference is still valid but each new fact replaces the last one.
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

// ValueList slots are numbered from 1, so slot[1] lands in values[0]. value_count keeps the full
// count even beyond VALUES_SHOWN, so values_text can add " ..." for values not copied. A count of
// 0 copies nothing.
void set_values(Fact& fact, const ValueList& list, int count)
{
    fact.value_count = static_cast<std::int16_t>(count);
    for (int i = 1; i <= count && i <= VALUES_SHOWN; ++i)
        fact.values[i - 1] = list.slot[i];
}

// The caller must pass no more bytes than fact.bytes holds; byte_count is narrowed to 8 bits.
void set_token(Fact& fact, const std::uint8_t* bytes, std::size_t length)
{
    fact.byte_count = static_cast<std::uint8_t>(length);
    std::memcpy(fact.bytes, bytes, length);
}

// When grading the answer file against itself, the output side reads contestant_file but takes the
// answer file's size, since the two are the same file.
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
    // at2 - at equals fault_index, and fault_text uses that difference to pick the offending byte
    // out of the fact's token bytes.
    why.at2 = spot(side, offset + log.fault_index, false);
    // A cut can only be checked when the scan stopped because the token filled up; any other end
    // rules it out.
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

// At most one fact: for the first LF found in from..to, and none when no LF is at hand.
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

// Reads the answer's file_seek. A stop at a 0x1A is told apart by whether the mark is the first
// byte (stop 0) or comes after blanks. Any other end is spoken of as the end of the data, again
// split on whether anything came before it.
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

// Both first lines matched on n values and one of them went on. When the output's seek stopped at
// a non-blank byte, the answer ended and the output goes on at that stop. Otherwise the output
// ended and the answer goes on. Only the output is checked for LFs read as blanks.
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
        // An LF inside the blanks just passed explains the run-on; failing that, any earlier LF on
        // the line is still reported.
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

// Reached once both first lines held the same pair_count values. search_slot numbers the answer's
// values from 1, like set_values, so slot[search_slot] is the value part (a) missed. A PartA other
// than right or wrong adds no fact.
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
        Fact& fact = b.add(FactId::part_a_wrong, b.answer);
        fact.count = g.search_slot;
        fact.value = g.reference_values.slot[g.search_slot];
    }
}

// A first line that ended at a 0x1A or at the end of data leaves no room for part (b). Otherwise
// it ended at a CR, and file_seek went on from there. When the bytes passed are exactly CR or CR
// LF (say 20..22 holding CR, LF), the file stops right after its line end. Any longer run means
// blanks came in between. at is where the seek stopped, and at2 is where it began.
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

// The output's token starts at its scan stop minus its length. bad_part_b reports the status of
// the last read the run took. A right or wrong answer shows both values, then the notes on both
// tokens.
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

// For any part (b) verdict, the first-line facts come before the part (b) ones, which sets the
// order of the sentences. Verdict::none adds no fact.
void verdict_facts(Builder& b)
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
// Ties a failing place to the file it read and to the scan record left by its failed read.
struct StepRead {
    FailingPlace place;
    FileSide side;
    Scan scan;
};
// Places not listed here are not file reads; fatal_facts adds nothing for them beyond run_failed,
// and failed_file decides their file by other checks.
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

// Linear search; null when the place is not a listed read step.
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

// run_failed is the first fact, carrying the place and the code. Two places get a fixed follow-up.
// For a read step, a token step ending in an invalid number or a failed read is explained as a
// token failure; its role is part (b) only at PLACE_REFERENCE_ANSWER. Any other step gets an
// unreadable fact, but only when failed_read_at finds where the read began.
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

// Here the output side is the answer file read a second time. A first line that ran to the end of
// data makes the whole file one line. The CR LF advice is added only if lf_blank added a fact,
// which is seen when the count grew. A first line ending at a 0x1A ends the data there. Otherwise
// the line ended at its CR (at2), and file_seek found only blanks up to a 0x1A or the end (at).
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

// ------------------------------------------------------------- words

std::string quoted(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text = "\"";
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = bytes[i];
        if (byte == CR)
            text += "\\r";
        else if (byte == LF)
            text += "\\n";
        else if (byte == '"' || byte == '\\')
            (text += '\\') += static_cast<char>(byte);
        else if (byte >= 0x20 && byte <= 0x7E)
            text += static_cast<char>(byte);
        else
            ((text += "\\x") += HEX[byte >> 4]) += HEX[byte & 0xF];
    }
    text += '"';
    return text;
}

// Endings 11 to 13 (counted mod 100) always take "th", so 112 gives "112th" while 21 gives "21st"
// and 102 gives "102nd".
std::string ordinal(int n)
{
    const char* suffix = "th";
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    return concat({std::to_string(n), suffix});
}

// "a 4th", "an 8th", "an 11th".
std::string with_article(int n)
{
    // These are the numbers up to 899 whose spoken ordinal begins with a vowel sound: eight,
    // eleven, eighteen, the eighties and the eight hundreds.
    bool vowel = n == 8 || n == 11 || n == 18 || (n >= 80 && n < 90) || (n >= 800 && n < 900);
    return concat({vowel ? "an " : "a ", ordinal(n)});
}

// Only an ASCII lower-case first letter is changed.
std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// "line 3, column 5, offset 12": where an editor shows it, and the byte offset.
std::string position_text(const Spot& s)
{
    std::string place;
    if (s.line > 0)
        place = concat({"line ", std::to_string(s.line), ", column ", std::to_string(s.column), ", "});
    return concat({place, "offset ", std::to_string(s.offset)});
}

// The bar stands at the position itself, between the bytes before it and the bytes from it onward.
std::string context_text(const Spot& s)
{
    if (!s.context)
        return "";
    return concat({" (", quoted(s.before, s.before_length), " | ", quoted(s.after, s.after_length), ")"});
}

// At most VALUES_SHOWN values, separated by spaces; " ..." marks those that value_count counts but
// that were not kept.
std::string values_text(const Fact& fact)
{
    std::string text;
    for (int i = 0; i < fact.value_count && i < VALUES_SHOWN; ++i) {
        if (i > 0)
            text += ' ';
        text += std::to_string(fact.values[i]);
    }
    if (fact.value_count > VALUES_SHOWN)
        text += " ...";
    return text;
}

// "no value", "1 value (7)", "3 values (1 2 3)".
std::string holding_text(const Fact& fact)
{
    if (fact.value_count == 0)
        return "no value";
    return concat({std::to_string(fact.value_count), fact.value_count == 1 ? " value (" : " values (",
                   values_text(fact), ")"});
}

// -1 (size not known) is worded as nothing after the mark being read. 0 gives no words, since
// nothing follows the mark.
std::string unread_text(std::int64_t unread)
{
    if (unread < 0)
        return ": nothing after it is read";
    if (unread == 1)
        return ": the 1 byte after it is never read";
    if (unread > 1)
        return concat({": the ", std::to_string(unread), " bytes after it are never read"});
    return "";
}

struct PlaceName {
    FailingPlace place;
    const char* step;
};

// Both part (a) places share one wording. A place not in this table is shown by its code alone,
// through place_text.
const PlaceName PLACE_NAMES[] = {
    {PLACE_OPEN_REFERENCE, "opening the answer file"},
    {PLACE_REFERENCE_EMPTY, "looking for the answer file's first value"},
    {PLACE_PAIR_REFERENCE_END, "looking for the end of the answer file's first line"},
    {PLACE_PAIR_CONTESTANT_END, "looking for the end of the output's first line"},
    {PLACE_TOO_MANY_VALUES, "keeping a 101st pair of values"},
    {PLACE_PAIR_REFERENCE_VALUE, "reading a value of the answer file's first line"},
    {PLACE_COUNT_REFERENCE, "checking where the answer file's first line ends"},
    {PLACE_COUNT_CONTESTANT, "checking where the output's first line ends"},
    {PLACE_PART_A_RIGHT_LINE, "writing the part (a) line"},
    {PLACE_PART_A_WRONG_LINE, "writing the part (a) line"},
    {PLACE_CONTESTANT_PART_B, "looking for the output's part (b) answer"},
    {PLACE_REFERENCE_ANSWER, "reading the answer file's part (b) answer"},
    {PLACE_CLOSE_CONTESTANT, "closing the output"},
    {PLACE_EMPTY_LINE, "writing the empty line"},
    {PLACE_VERDICT_LINE, "writing the verdict line"},
};

// Each of unit and offset is written as four hex digits, most significant first, and the two are
// joined by a colon. For example, unit 0x0012 and offset 0x03A4 give 0012:03A4, written in the
// digits HEX_DIGITS holds.
std::string place_text(FailingPlace place)
{
    std::string code;
    for (std::uint16_t value : {place.unit, place.offset}) {
        if (!code.empty())
            code += ':';
        for (int shift = 12; shift >= 0; shift -= 4)
            code += HEX_DIGITS[(value >> shift) & 0xF];
    }
    for (const PlaceName& name : PLACE_NAMES)
        if (name.place == place)
            return concat({name.step, " (", code, ")"});
    return concat({"step ", code});
}

// Why the number reader refused a token, as the end of a sentence whose
// subject is the token (or its first 32 bytes).
std::string fault_text(const Fact& fact)
{
    const char* digit = fact.hexadecimal_token ? "hexadecimal digit" : "digit";
    std::uint64_t index = fact.at2.offset - fact.at.offset;
    switch (fact.fault) {
    case NumberFault::sign_only: return "is a sign with no digits after it";
    case NumberFault::no_hex_digit: return "has no hexadecimal digit after its \"$\"";
    case NumberFault::bad_digit:
        return concat({"holds ", quoted(fact.bytes + index, 1), " at ", position_text(fact.at2), ", which is no ",
                       digit});
    case NumberFault::too_large:
        return fact.hexadecimal_token ? "has more hexadecimal digits than 32 bits hold"
                                      : "lies outside the 32-bit range, -2147483648 to 2147483647";
    case NumberFault::none: break;
    }
    return "is refused";
}

// The name of the token a fact speaks of: "value 2 of the output's first line".
std::string role_text(const Fact& fact, const std::string& owner)
{
    if (fact.role == Role::first_line_value)
        return concat({"value ", std::to_string(fact.count), " of ", owner, " first line"});
    return concat({owner, " part (b) answer"});
}

// The sentences, one per fact. In the patterns: {Own}/{own} the file's
// possessive ("The output's"), {Name}/{name} the file, {at} the position,
// {ctx} the bytes around it, {at2} the second position, {tok} the token,
// {v}/{v2} the values, {hold} the values held, {n} the count, {nth} "a
// 4th", {code} a code in words, {unread} the bytes never read after a
// 0x1A, {end} how a line ends, {label}/{Label} the token's role, {why} why
// a token was refused, {step} a failing step, {verdict} and {score}.
struct Wording {
    FactId id;
    const char* pattern;
};

// Looked up by a linear search on id. An id with no entry gets an empty pattern, and its sentence
// is a bare line end.
const Wording WORDING[] = {
    {FactId::interrupted, "The grading run was interrupted by the break key and gave no verdict."},
    {FactId::verdict_lost, "The verdict was never written out: writing standard output failed with {code}."},
    {FactId::run_failed, "The grading run failed while {step}, with {code}."},
    {FactId::output_unreadable,
     "Reading {name} failed at {at}: {name} could not be read whole, so the grader gave no verdict on it."},
    {FactId::output_close_failed, "Closing {name} failed, with {code}, so the grader gave no verdict on it."},
    {FactId::answer_unreadable, "Reading {name} failed at {at}: {name} could not be read whole."},
    {FactId::too_many_values, "Both first lines hold more than {max} values, the most the grader keeps."},
    {FactId::output_not_opened, "{Name} could not be opened: {code}."},
    {FactId::answer_starts_with_mark,
     "{Name} holds no value: it begins with a 0x1A at {at}{ctx}, which ends the file's data{unread}."},
    {FactId::answer_blanks_then_mark, "{Name} holds no value: only blanks and line ends come before a 0x1A at "
                                      "{at}{ctx}, which ends the file's data{unread}."},
    {FactId::answer_empty, "{Name} holds no value: it is empty."},
    {FactId::answer_only_blanks, "{Name} holds no value: it holds only blanks and line ends, up to its end at {at}."},
    {FactId::not_an_integer, "{Label} is not an integer: {tok} at {at}{ctx}."},
    {FactId::why_refused, "Why: {why}."},
    {FactId::read_failed_in_token, "Reading {name} failed with {code} while {label} was being read, at {at}{after}."},
    {FactId::first_line_ends, "{Own} first line holds {hold} and ends at {end}."},
    {FactId::first_line_empty, "{Own} first line holds no value: it ends at {end}."},
    {FactId::output_empty, "{Own} first line holds no value: {name} is empty."},
    {FactId::first_line_goes_on_value, "{Own} first line holds {hold} and goes on with {nth} value at {at}{ctx}."},
    {FactId::first_line_goes_on_other,
     "{Own} first line holds {hold} and goes on with {tok} at {at}{ctx}, which is not an integer."},
    {FactId::first_line_goes_on, "{Own} first line holds {hold} and goes on at {at}{ctx}."},
    {FactId::answer_line_has_value, "{Own} first line holds a value, at {at}{ctx}."},
    {FactId::answer_line_holds_more, "{Own} first line holds more: its {nth_bare} value is at {at}{ctx}."},
    {FactId::answer_line_goes_on_other, "{Own} first line goes on with {tok} at {at}{ctx}, which is not an integer."},
    {FactId::answer_line_goes_on, "{Own} first line goes on at {at}{ctx}."},
    {FactId::lf_runs_on, "LF does not end a line here, only CR does: {own} LF at {at} is read as a blank, so the "
                         "first line runs on into the line after it."},
    {FactId::lf_blank, "LF does not end a line here, only CR does: {own} LF at {at} is read as a blank."},
    {FactId::hexadecimal, "{Own} {tok} at {at} is hexadecimal: it is read as {v}."},
    {FactId::hexadecimal_far, "{Own} value at {at} is written in hexadecimal, after \"$\"."},
    {FactId::cut_in_line, "{Own} number at {at} is longer than 32 bytes, the most one value holds: its first 32 "
                          "bytes, {tok}, are one value, and what follows them is read apart from it."},
    {FactId::cut_in_line_far, "{Own} number at {at} is longer than 32 bytes, the most one value holds: it is read "
                              "as more than one value."},
    {FactId::cut_part_b, "{Own} number at {at} is longer than 32 bytes, the most one value holds: only its first 32 "
                         "bytes, {tok}, are read, as one value, and nothing after them."},
    {FactId::part_a_right, "Part (a) is right: each of the answer file's {hold} is on it."},
    {FactId::part_a_wrong, "Part (a) is wrong: value {n} of the answer file's first line, {v}, is not on it."},
    {FactId::part_b_missing_mark_in_line,
     "Part (b) is missing: the 0x1A that ends the first line ends {own} data."},
    {FactId::part_b_missing_no_cr, "Part (b) is missing: {name} holds no CR, so all of it is its first line."},
    {FactId::part_b_missing_mark_after_line,
     "Part (b) is missing: a 0x1A right after the first line's line end, at {at}{ctx}, ends {own} data{unread}."},
    {FactId::part_b_missing_end_after_line,
     "Part (b) is missing: {name} ends right after its first line's line end, at {at}."},
    {FactId::part_b_missing_blanks_mark, "Part (b) is missing: only blanks and line ends follow the first line, up "
                                         "to a 0x1A at {at}{ctx}, which ends the file's data{unread}."},
    {FactId::part_b_missing_blanks_end, "Part (b) is missing: only blanks and line ends follow the first line, up "
                                        "to the end of the file, at {at}."},
    {FactId::part_b_wrong,
     "Part (b) is wrong: {name} gives {v}, at {at}{ctx}, where the answer file gives {v2}."},
    {FactId::part_b_right, "Part (b) is right: {name} gives {v}, at {at}{ctx}, as the answer file does."},
    {FactId::part_b_counts_zero, "{Name} holds nothing after its first line, so its part (b) answer counts as 0."},
    {FactId::mark_after_answer, "A 0x1A right after {own} answer, at {at}, ends its data{unread}."},
    {FactId::check_lost_full_score,
     "Grading the answer file against itself gave no verdict: writing its output failed with {code}."},
    {FactId::check_reopen_failed, "The answer file could not be opened a second time, as an output: {code}."},
    {FactId::check_blank_first_line, "The answer file's first line holds no value: it ends at its CR at {at}{ctx}."},
    {FactId::check_skip_advice, "The grader skips such lines at the start of the answer file only, so an output "
                                "that copies this file scores 0: remove the lines before the first line of values."},
    {FactId::check_one_line, "The answer file's first line ends at the end of the file, at {at}: it holds no CR, "
                             "so the whole file is one line, read as {hold}, and there is no part (b) answer."},
    {FactId::check_crlf_advice, "End every line with CR LF."},
    {FactId::check_line_one_mark, "The answer file's first line ends at a 0x1A at {at}{ctx}, which ends the file's "
                                  "data{unread}; no part (b) answer comes before it."},
    {FactId::check_no_part_b_mark, "The part (b) answer is missing: only blanks and line ends follow the first line "
                                   "(its CR is at {at2}), up to a 0x1A at {at}{ctx}, which ends the file's "
                                   "data{unread}."},
    {FactId::check_no_part_b_end, "The part (b) answer is missing: only blanks and line ends follow the first line "
                                  "(its CR is at {at2}), up to the end of the file, at {at}."},
    {FactId::check_too_many_values, "The answer file's first line holds more than {max} values, the most the grader "
                                    "keeps."},
    {FactId::check_failed, "Grading the answer file against itself failed while {step}, with {code}."},
    {FactId::check_interrupted, "Grading the answer file against itself was interrupted by the break key."},
    {FactId::check_not_ten, "Graded against itself, the answer file does not score 10: it gets \"{verdict}\" with "
                            "{score}."},
    {FactId::check_not_ten_no_verdict, "Graded against itself, the answer file does not score 10."},
};

const char* pattern_of(FactId id)
{
    for (const Wording& wording : WORDING)
        if (wording.id == id)
            return wording.pattern;
    return "";
}

// How a line ends at the fact's position, after "ends at".
std::string end_text(const Fact& fact)
{
    switch (fact.mark) {
    case Mark::cr: return concat({"its CR at ", position_text(fact.at), context_text(fact.at)});
    case Mark::end_mark:
        return concat({"a 0x1A at ", position_text(fact.at), context_text(fact.at), ", which ends the file's data",
                       unread_text(fact.unread)});
    case Mark::data_end:
        return concat({"the end of the file, at ", position_text(fact.at), context_text(fact.at)});
    default: return position_text(fact.at);
    }
}

// For a cut token, the subject becomes its first 32 bytes, ending in "which", so the verb phrase
// from fault_text reads on from it. Otherwise the subject is plain "it".
std::string why_text(const Fact& fact)
{
    std::string text = concat({fact.cut == TokenCut::yes
                                   ? "the number written there is longer than 32 bytes, the most one value holds; "
                                     "its first 32 bytes are read as one value, which "
                                   : "it ",
                               fault_text(fact)});
    if (fact.read_failed_after)
        text += "; the read after it failed";
    return text;
}

// The file is named as the answer file for answer-side facts and for any self-check fact. A name
// not listed comes back inside its braces, so it shows up unchanged in the sentence.
std::string argument(const Fact& fact, TextView name)
{
    bool as_answer = fact.side == FileSide::answer || fact.answer_named;
    std::string file = as_answer ? "the answer file" : "the output";
    std::string owner = concat({file, "'s"});
    if (name == "Own") return capitalised(owner);
    if (name == "own") return owner;
    if (name == "Name") return capitalised(file);
    if (name == "name") return file;
    if (name == "at") return position_text(fact.at);
    if (name == "at2") return position_text(fact.at2);
    if (name == "ctx") return context_text(fact.at);
    if (name == "tok") return quoted(fact.bytes, fact.byte_count);
    if (name == "v") return std::to_string(fact.value);
    if (name == "v2") return std::to_string(fact.value2);
    if (name == "hold") return holding_text(fact);
    if (name == "n") return std::to_string(fact.count);
    if (name == "nth") return with_article(fact.count);
    if (name == "nth_bare") return ordinal(fact.count);
    if (name == "code") return code_text(fact.code);
    if (name == "unread") return unread_text(fact.unread);
    if (name == "end") return end_text(fact);
    if (name == "label") return role_text(fact, owner);
    if (name == "Label") return capitalised(role_text(fact, owner));
    if (name == "why") return why_text(fact);
    if (name == "step") return place_text(fact.place);
    if (name == "verdict") return std::string(verdict_text(fact.verdict));
    if (name == "score") return std::to_string(fact.score);
    if (name == "max") return std::to_string(MAX_VALUES);
    if (name == "after")
        return fact.byte_count > 0 ? concat({", after its first bytes ", quoted(fact.bytes, fact.byte_count)}) : "";
    // Leaving the slot as written keeps the rest of the sentence readable.
    return concat({"{", name, "}"});
}

// A '{' starts a slot only when a '}' follows it somewhere; the text between them goes to
// argument, and i jumps to the '}'. A '{' with no '}' after it is copied as it is. Every sentence
// ends with a line end, so render_facts can join them directly.
std::string sentence(const Fact& fact)
{
    TextView pattern = pattern_of(fact.id);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        std::size_t close = pattern[i] == '{' ? pattern.find('}', i) : TextView::npos;
        if (close == TextView::npos) {
            text += pattern[i];
            continue;
        }
        text += argument(fact, pattern.substr(i + 1, close - i - 1));
        i = close;
    }
    text += '\n';
    return text;
}

// Facts that do not fit are dropped, unlike Builder::add, which overwrites the last slot.
void append(FactList& to, const FactList& from)
{
    for (int i = 0; i < from.count && to.count < MAX_FACTS; ++i)
        to.fact[to.count++] = from.fact[i];
}

} // namespace

// Checked in order: the shared table of code meanings, the too-many-values code, then a
// device-failure range of 32 codes shown by their index (DEVICE_FAILURE_BASE + 5 gives "device
// failure 5"), and finally the bare number.
static std::string code_meaning(std::uint16_t code)
{
    if (const char* meaning = meaning_of_code(code))
        return meaning;
    if (code == CODE_TOO_MANY_VALUES)
        return "more values on both first lines than the grader keeps";
    if (code >= DEVICE_FAILURE_BASE && code <= DEVICE_FAILURE_BASE + 31)
        return concat({"device failure ", std::to_string(code - DEVICE_FAILURE_BASE)});
    return concat({"error code ", std::to_string(code)});
}

std::string code_text(std::uint16_t code)
{
    return concat({"code ", std::to_string(code), " (", code_meaning(code), ")"});
}

// Copies the grading and ending state and the two I/O statuses as they stand at the call, so it
// belongs after the run is over. The line books are copied only when lines is given; otherwise
// they stay value-initialised, and place_of falls back on counting bytes.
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

// Checked in order of precedence: an interrupt outweighs a failing place, and only a run with
// neither is judged by its exit code. A nonzero code there means the verdict was reached but not
// written.
RunEndKind end_of_run(const RunSnapshot& run)
{
    if (run.ending.interrupted)
        return RunEndKind::interrupted;
    if (is_failing_place(run.ending.failing_place))
        return RunEndKind::fatal;
    return run.ending.exit_code == 0 ? RunEndKind::verdict : RunEndKind::lost_verdict;
}

// Says which file a fatal end concerns. The listed read steps follow their side. Too many values
// concerns neither file. Any other failing place, such as writing a line, is put down to standard
// output.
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

// A lost verdict was still reached, so verdict_lost is followed by the same verdict facts as a run
// that wrote its verdict.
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
    // Full score means part (b) is right and the score is the sum of both parts' points.
    bool full_score = g.verdict == Verdict::part_b_right && g.score == POINTS_PART_A + POINTS_PART_B;
    Builder b = builder_of(run, facts, true);
    if (end == RunEndKind::verdict && full_score)
        return b.list;
    if (end == RunEndKind::fatal) {
        FailingPlace place = run.ending.failing_place;
        std::uint16_t code = run.ending.exit_code;
        // An invalid number at either of the answer file's token reads is explained as a refused
        // token; any other fatal end gets check_failed with its place and code.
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
        // The second open of the answer file, as an output, is what failed, so the last status
        // taken is the one to report.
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
    // The ordinary run facts are appended from a builder that is not self-checking, so they call
    // the output side "the output" and use the output's own size.
    Fact& fact = b.add(g.verdict != Verdict::none ? FactId::check_not_ten : FactId::check_not_ten_no_verdict, b.answer);
    fact.verdict = g.verdict;
    fact.score = g.score;
    append(b.list, facts_of_run(run, facts));
    return b.list;
}

// Sentences come out in the order the facts were added.
std::string render_facts(const FactList& facts)
{
    std::string text;
    for (int i = 0; i < facts.count; ++i)
        text += sentence(facts.fact[i]);
    return text;
}

// Builds the facts of a graded run and renders them, one sentence per line.
std::string explain_run(const RunSnapshot& run, const ExplainFacts& facts)
{
    return render_facts(facts_of_run(run, facts));
}

// Renders nothing when the answer file scored full marks against itself, since that case adds no
// fact.
std::string explain_answer_check(const RunSnapshot& run, const ExplainFacts& facts)
{
    return render_facts(facts_of_answer_check(run, facts));
}
