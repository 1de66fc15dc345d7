/*
 * Turns a snapshot of a grading run into a verdict kind and a plain-English account of why the run
 * ended as it did. take_run_snapshot copies the global grading and ending state with the I/O
 * statuses, and everything after it works only from that copy. account_of_run reads which scans
 * each file left behind to decide how the run ended and which verdict it reached. explain_run and
 * explain_answer_check then pick one text builder per verdict or failing place. Each builder
 * speaks of a file through a Side and quotes bytes only from the file's last buffered block, so
 * line numbers and context are left out when those bytes are not at hand.
 */
#include "judge/explain.h"

#include <algorithm>

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/input.h"
#include "textio/io_status.h"

namespace {

// How many bytes around shows on each side of an offset, fewer where the buffered block ends
// first.
constexpr std::uint64_t CONTEXT_BYTES = 10;
// The most values values_of lists before it writes " ..." instead.
constexpr int VALUES_SHOWN = 10;
constexpr std::uint64_t UNKNOWN = ~std::uint64_t{0};

// One of the two files as the explanation speaks of it.
struct Side {
    // Refers into the RunSnapshot passed to sides_of, so a Side must not outlive that snapshot.
    const TextFile& file;
    const char* name;  // "the output"
    const char* owner; // "the output's"
    // From ExplainFacts; a negative size makes unread_after say that nothing after a 0x1A is read,
    // without a byte count.
    std::int64_t size; // -1: not known
    // Where line 1 ends at a CR, when the run found it: lines after it can be
    // counted from there even when the file's first block is gone.
    std::uint64_t line_one_end;
};

// Only an ASCII lowercase first letter is raised, so "the output's" becomes "The output's" and any
// other text is returned unchanged.
std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string number(std::uint64_t n) { return std::to_string(n); }

// 11, 12 and 13 take "th" because of the hundreds test: 112 gives "112th", while 22 gives "22nd"
// and 101 gives "101st".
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
    return std::to_string(n) + suffix;
}

// Bytes as a quoted text a person can read back exactly.
std::string quoted(const std::uint8_t* bytes, std::size_t count)
{
    // CR, LF, quote and backslash are written as escapes, bytes 0x20..0x7E as themselves, and all
    // others as \x with two lowercase hex digits: the bytes '1', CR, LF become "1\r\n", and a tab
    // becomes "\x09".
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
    return text + "\"";
}

// The bytes of the file that the snapshot holds: its last block.
std::uint64_t hand_start(const TextFile& f) { return f.buffer_offset; }
// The snapshot keeps buffer_end bytes of the file, starting at file offset buffer_offset; any
// offset outside that range cannot be quoted.
std::uint64_t hand_end(const TextFile& f) { return f.buffer_offset + f.buffer_end; }
// The end is inclusive, so an offset equal to hand_end is at hand as an empty range; from must not
// exceed to.
bool at_hand(const TextFile& f, std::uint64_t from, std::uint64_t to)
{
    return from >= hand_start(f) && from <= to && to <= hand_end(f);
}
// Does no range check: every caller tests at_hand (or clamps to the block) before taking a
// pointer.
const std::uint8_t* byte_at(const TextFile& f, std::uint64_t offset) { return f.buffer + (offset - f.buffer_offset); }

// How many of the bytes from..to are CR; both ends at hand.
int count_cr(const TextFile& f, std::uint64_t from, std::uint64_t to)
{
    // Counts over the half-open range, so a CR at exactly to is not counted.
    return static_cast<int>(std::count(byte_at(f, from), byte_at(f, to), CR));
}

// The line of an offset as the grader counts lines, or 0 when the bytes
// before it are not at hand.
int line_of(const Side& side, std::uint64_t offset)
{
    const TextFile& f = side.file;
    if (at_hand(f, 0, offset))
        return 1 + count_cr(f, 0, offset);
    if (side.line_one_end != UNKNOWN && offset >= side.line_one_end && at_hand(f, side.line_one_end, offset))
        return 1 + count_cr(f, side.line_one_end, offset);
    return 0;
}

// "line 2, offset 7"; known_line when the caller knows it without the bytes.
std::string at(const Side& side, std::uint64_t offset, int known_line = 0)
{
    int line = known_line > 0 ? known_line : line_of(side, offset);
    return (line > 0 ? "line " + std::to_string(line) + ", " : std::string()) + "offset " + number(offset);
}

// The bytes before and from an offset, as far as they are at hand:
// ` ("3 2 1" | "\r\n6\r\n")`, or nothing.
std::string around(const Side& side, std::uint64_t offset)
{
    const TextFile& f = side.file;
    // With nothing buffered, or the offset outside the block, no context is shown at all.
    if (f.buffer_end == 0 || !at_hand(f, offset, offset))
        return "";
    // Both ends are clamped to the block: with hand_start 100 and offset 104, only the 4 bytes
    // from 100 are shown before the bar.
    std::uint64_t from = offset - std::min<std::uint64_t>(CONTEXT_BYTES, offset - hand_start(f));
    std::uint64_t to = offset + std::min<std::uint64_t>(CONTEXT_BYTES, hand_end(f) - offset);
    return " (" + quoted(byte_at(f, from), offset - from) + " | " + quoted(byte_at(f, offset), to - offset) + ")";
}

// The first LF among the bytes from..to that are at hand; UNKNOWN if none.
std::uint64_t first_lf(const TextFile& f, std::uint64_t from, std::uint64_t to)
{
    // Clamping to the block means an LF outside it goes unseen and UNKNOWN is returned, so lf_note
    // then writes nothing.
    from = std::max(from, hand_start(f));
    to = std::min(to, hand_end(f));
    if (from >= to)
        return UNKNOWN;
    const std::uint8_t* found = std::find(byte_at(f, from), byte_at(f, to), LF);
    return found == byte_at(f, to) ? UNKNOWN : from + static_cast<std::uint64_t>(found - byte_at(f, from));
}

std::string values_of(const ValueList& list, int count)
{
    std::string text;
    // Slots are read from 1, not 0; with count 12, slots 1..10 are listed and " ..." is added.
    for (int i = 1; i <= count && i <= VALUES_SHOWN; ++i) {
        if (i > 1)
            text += ' ';
        text += std::to_string(list.slot[i]);
    }
    if (count > VALUES_SHOWN)
        text += " ...";
    return text;
}

// "no value", "1 value (7)", "3 values (1 2 3)".
std::string holding(const ValueList& list, int count)
{
    if (count == 0)
        return "no value";
    return std::to_string(count) + (count == 1 ? " value (" : " values (") + values_of(list, count) + ")";
}


// Pairs a failing place with the step it names; the two part (a) places share one wording.
struct PlaceName {
    FailingPlace place;
    const char* step;
};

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

// The code is unit and offset, each as four digits from HEX_DIGITS, joined by ':'; a place missing
// from PLACE_NAMES is shown as "step" and its code alone.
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
            return std::string(name.step) + " (" + code + ")";
    return "step " + code;
}

// Why parse_integer refused a token, as the end of a sentence whose
// subject is the token. The token's form tells it: a sign, "$", digits.
std::string token_fault(const std::uint8_t* token, std::size_t length, std::uint64_t offset)
{
    // Works out the fault from the token's form alone: one optional sign, one optional "$", then
    // digits.
    std::size_t i = 0;
    if (token[0] == '+' || token[0] == '-')
        ++i;
    bool hexadecimal = i < length && token[i] == '$';
    if (hexadecimal)
        ++i;
    // A token that is only a prefix has no digits: "-$" stops here with i == length and gets the
    // hexadecimal wording.
    if (i == length)
        return hexadecimal ? "has no hexadecimal digit after its \"$\"" : "is a sign with no digits after it";
    for (; i < length; ++i) {
        std::uint8_t byte = token[i];
        bool digit = (byte >= '0' && byte <= '9') ||
                     (hexadecimal && ((byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f')));
        // The first byte that is not a digit is reported at its file offset, offset + i: "12x4" at
        // offset 50 names "x" at offset 52.
        if (!digit)
            return "holds " + quoted(&byte, 1) + " at offset " + number(offset + i) + ", which is no " +
                   (hexadecimal ? "hexadecimal digit" : "digit");
    }
    // Every byte was a digit, so the refusal must have been the 32-bit range.
    return hexadecimal ? "has more hexadecimal digits than 32 bits hold"
                       : "lies outside the 32-bit range, -2147483648 to 2147483647";
}

bool is_hexadecimal_token(const std::uint8_t* token, std::size_t length)
{
    // Uses the same prefix rule as token_fault, but checks for an empty token first.
    std::size_t i = length > 0 && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    return i < length && token[i] == '$';
}

// What is lost after a 0x1A at offset: ": the 4 bytes after it are never
// read", or nothing when it is the file's last byte.
std::string unread_after(const Side& side, std::uint64_t offset)
{
    if (side.size < 0)
        return ": nothing after it is read";
    // The guard stops the unsigned subtraction from wrapping when the mark is the last byte: with
    // size 20 and a 0x1A at offset 15, 4 bytes follow it.
    std::uint64_t after = static_cast<std::uint64_t>(side.size) > offset + 1 ? side.size - offset - 1 : 0;
    if (after == 1)
        return ": the 1 byte after it is never read";
    if (after > 1)
        return ": the " + number(after) + " bytes after it are never read";
    return "";
}

std::string end_mark_tail(const Side& side, std::uint64_t offset)
{
    return ", which ends the file's data" + unread_after(side, offset);
}

// Where a seek that found the end of a line stopped, after "ends at".
std::string line_end_text(const Side& side, const ScanRecord& seek, int known_line)
{
    std::uint64_t p = seek.stop;
    // known_line is passed on so that at can name the line without counting CRs; ScanEnd kinds
    // with no wording get a bare offset.
    switch (seek.end) {
    case ScanEnd::line_end:
        return "its CR at " + at(side, p, known_line) + around(side, p);
    case ScanEnd::end_mark:
        return "a 0x1A at " + at(side, p, known_line) + around(side, p) + end_mark_tail(side, p);
    case ScanEnd::data_end:
        return "the end of the file, at offset " + number(p) + around(side, p);
    default:
        return "offset " + number(p);
    }
}

// The note on LF bytes in a first line that ran from..to with no CR in it.
std::string lf_note(const Side& side, std::uint64_t from, std::uint64_t to, const char* consequence)
{
    std::uint64_t lf = first_lf(side.file, from, to);
    if (lf == UNKNOWN)
        return "";
    return "LF does not end a line here, only CR does: " + std::string(side.owner) + " LF at " + at(side, lf, 1) +
           " is read as a blank" + consequence + ".\n";
}

// A token that the reading refused or a read that failed during it.
// code: the code that the run took or ended with for that read.
std::string token_failure(const Side& side, const std::string& label, std::uint16_t code, int known_line)
{
    const TextFile& f = side.file;
    const ScanRecord& scan = f.token_scan;
    // The scan stops just past the token, so its start is the stop minus the kept length.
    std::uint64_t offset = scan.stop - f.token_length;
    // Any code but an invalid number is a failed read, reported where the scan stopped, with
    // whatever token bytes it had kept.
    if (code != CODE_INVALID_NUMBER) {
        std::string text = "Reading " + std::string(side.name) + " failed with " + code_text(code) + " while " +
                           label + " was being read, at " + at(side, scan.stop, known_line);
        if (f.token_length > 0)
            text += ", after its first bytes " + quoted(f.token, f.token_length);
        return text + ".\n";
    }
    std::string text = capitalised(label) + " is not an integer: " + quoted(f.token, f.token_length) + " at " +
                       at(side, offset, known_line) + around(side, offset) + ".\n";
    std::string fault = token_fault(f.token, f.token_length, offset);
    // token_full means the token was cut at 32 bytes, so the fault concerns only those first 32
    // bytes.
    if (scan.end == ScanEnd::token_full)
        return text + "Why: the number written there is longer than 32 bytes, the most one value holds; its first "
                      "32 bytes are read as one value, which " + fault + ".\n";
    if (scan.end == ScanEnd::read_failed)
        fault += "; the read after it failed";
    return text + "Why: it " + fault + ".\n";
}

// Notes on a token that was read in a way a reader may not expect.
std::string token_notes(const Side& side, const TokenPlace& place, const std::uint8_t* bytes, bool hexadecimal,
                        bool full, int known_line)
{
    std::string text;
    if (hexadecimal) {
        std::int32_t value = 0;
        text += capitalised(side.owner) + " " + quoted(bytes, place.length) + " at " +
                at(side, place.offset, known_line) + " is hexadecimal";
        // The decimal value is added only when parse_integer accepts the bytes; otherwise the note
        // just says the token is hexadecimal.
        if (parse_integer(bytes, place.length, &value))
            text += ": it is read as " + std::to_string(value);
        text += ".\n";
    }
    if (full)
        text += capitalised(side.owner) + " number at " + at(side, place.offset, known_line) +
                " is longer than 32 bytes, the most one value holds: its first 32 bytes, " +
                quoted(bytes, place.length) + ", are one value, and what follows them is read apart from it.\n";
    return text;
}

// The notes on the first hexadecimal and the first cut token of a first
// line that ends at line_end, when their bytes are at hand (or kept).
std::string first_line_notes(const Side& side, std::uint64_t line_end)
{
    const TextFile& f = side.file;
    std::string text;
    const TokenPlace& hex = f.first_hex_token;
    // Only tokens that start before the first line's end are noted; a zero length means no such
    // token was recorded.
    if (hex.length > 0 && hex.offset < line_end) {
        // When the token's bytes are no longer buffered, a shorter note is written that does not
        // quote them.
        if (at_hand(f, hex.offset, hex.offset + hex.length))
            text += token_notes(side, hex, byte_at(f, hex.offset), true, false, 1);
        else
            text += capitalised(side.owner) + " value at " + at(side, hex.offset, 1) +
                    " is written in hexadecimal, after \"$\".\n";
    }
    const TokenPlace& full = f.first_full_token;
    if (full.length > 0 && full.offset < line_end) {
        if (at_hand(f, full.offset, full.offset + full.length))
            text += token_notes(side, full, byte_at(f, full.offset), false, true, 1);
        else
            text += capitalised(side.owner) + " number at " + at(side, full.offset, 1) +
                    " is longer than 32 bytes, the most one value holds: it is read as more than one value.\n";
    }
    return text;
}

struct Sides {
    Side answer;
    Side output;
};

// With self_check, the output side describes the answer file a second time, as the file being
// graded against itself.
Sides sides_of(const RunSnapshot& run, const ExplainFacts& facts, bool self_check)
{
    // line_one_end is set only when the line seek stopped at a CR and a file seek was recorded
    // after it; otherwise it is UNKNOWN and line_of can give 0. The answer side never has it.
    const TextFile& s = run.grading.contestant_file;
    // The output's first line is line 1 up to the CR that the run found
    // ending it, if it did.
    bool line_one_known = s.line_seek.end == ScanEnd::line_end && s.file_seek.end != ScanEnd::none;
    return Sides{
        Side{run.grading.reference_file, "the answer file", "the answer file's", facts.answer_size, UNKNOWN},
        Side{s, self_check ? "the answer file" : "the output", self_check ? "the answer file's" : "the output's",
             self_check ? facts.answer_size : facts.output_size, line_one_known ? s.line_seek.stop : UNKNOWN},
    };
}

std::string empty_answer_text(const Side& answer)
{
    const ScanRecord& seek = answer.file.file_seek;
    std::string text = "The answer file holds no value: ";
    // There are three cases: a 0x1A (at offset 0 or after blanks), an empty file, and a file of
    // only blanks up to its end.
    if (seek.end == ScanEnd::end_mark)
        return text + (seek.stop == 0 ? "it begins with a 0x1A" : "only blanks and line ends come before a 0x1A") +
               " at " + at(answer, seek.stop) + around(answer, seek.stop) + end_mark_tail(answer, seek.stop) + ".\n";
    if (seek.stop == 0)
        return text + "it is empty.\n";
    return text + "it holds only blanks and line ends, up to its end at offset " + number(seek.stop) + ".\n";
}

std::string count_text(const RunSnapshot& run, const Sides& sides)
{
    const GradingState& g = run.grading;
    const TextFile& s = sides.output.file;
    const TextFile& r = sides.answer.file;
    // n is the number of pairs read from both first lines before their counts parted.
    int n = g.pair_count;
    std::string text;
    // non_blank means the output's line went on to an (n+1)th value after the answer file's line
    // had ended; otherwise the output's line ended first.
    if (s.line_seek.end == ScanEnd::non_blank) {
        std::uint64_t next = s.line_seek.stop;
        text += "The answer file's first line holds " + holding(g.reference_values, n) + " and ends at " +
                line_end_text(sides.answer, r.line_seek, 0) + ".\n";
        text += "The output's first line holds " + holding(g.contestant_values, n) + " and goes on with a " +
                ordinal(n + 1) + " value at " + at(sides.output, next, 1) + around(sides.output, next) + ".\n";
        text += lf_note(sides.output, 0, next, ", so the first line runs on into the line after it");
        text += first_line_notes(sides.output, next);
        return text;
    }
    std::uint64_t next = r.line_seek.stop;
    // An empty output (data end at offset 0) is told apart from a first line that simply holds no
    // value.
    if (s.line_seek.end == ScanEnd::data_end && s.line_seek.stop == 0)
        text += "The output's first line holds no value: the output is empty.\n";
    else if (n == 0)
        text += "The output's first line holds no value: it ends at " + line_end_text(sides.output, s.line_seek, 1) +
                ".\n";
    else
        text += "The output's first line holds " + holding(g.contestant_values, n) + " and ends at " +
                line_end_text(sides.output, s.line_seek, 1) + ".\n";
    text += lf_note(sides.output, 0, s.line_seek.stop, "");
    if (n == 0)
        text += "The answer file's first line holds values, from " + at(sides.answer, next);
    else
        text += "The answer file's first line holds more: its " + ordinal(n + 1) + " value is at " +
                at(sides.answer, next);
    text += around(sides.answer, next) + ".\n";
    return text;
}

std::string first_line_text(const RunSnapshot& run, const Sides& sides)
{
    const GradingState& g = run.grading;
    const TextFile& s = sides.output.file;
    std::string text = "The output's first line holds " + holding(g.contestant_values, g.pair_count) + " and ends at " +
                       line_end_text(sides.output, s.line_seek, 1) + ".\n";
    text += lf_note(sides.output, 0, s.line_seek.stop, "");
    text += first_line_notes(sides.output, s.line_seek.stop);
    // A missing count of 0 means every answer value was found on the output's first line.
    if (g.missing_count == 0) {
        text += "Part (a) is right: each of the answer file's " + holding(g.reference_values, g.pair_count) +
                " is on it.\n";
    } else {
        // When a value is missing, search_slot is the answer slot whose value is reported as
        // absent.
        int k = g.search_slot;
        text += "Part (a) is wrong: value " + std::to_string(k) + " of the answer file's first line, " +
                std::to_string(g.reference_values.slot[k]) + ", is not on it.\n";
    }
    return text;
}

// Whether the bytes from..to are a line end alone, CR or CR LF.
bool line_end_alone(const TextFile& f, std::uint64_t from, std::uint64_t to)
{
    if (!at_hand(f, from, to) || to - from < 1 || to - from > 2 || *byte_at(f, from) != CR)
        return false;
    return to - from == 1 || *byte_at(f, from + 1) == LF;
}

std::string no_part_b_text(const Sides& sides)
{
    const TextFile& s = sides.output.file;
    // A first line that ended at a 0x1A or at the end of the data leaves nothing for part (b), so
    // the file seek is not consulted.
    switch (s.line_seek.end) {
    case ScanEnd::end_mark:
        return "Part (b) is missing: the 0x1A that ends the first line ends the output's data.\n";
    case ScanEnd::data_end:
        return "Part (b) is missing: the output holds no CR, so all of it is its first line.\n";
    default:
        break;
    }
    const ScanRecord& seek = s.file_seek;
    if (line_end_alone(s, seek.start, seek.stop)) {
        if (seek.end == ScanEnd::end_mark)
            return "Part (b) is missing: a 0x1A right after the first line's line end, at " +
                   at(sides.output, seek.stop) + around(sides.output, seek.stop) + ", ends the output's data" +
                   unread_after(sides.output, seek.stop) + ".\n";
        return "Part (b) is missing: the output ends right after its first line's line end, at offset " +
               number(seek.stop) + ".\n";
    }
    std::string text = "Part (b) is missing: only blanks and line ends follow the first line, up to ";
    if (seek.end == ScanEnd::end_mark)
        return text + "a 0x1A at " + at(sides.output, seek.stop) + around(sides.output, seek.stop) +
               end_mark_tail(sides.output, seek.stop) + ".\n";
    return text + "the end of the file, at offset " + number(seek.stop) + ".\n";
}

// What the part (b) tokens of both files tell beyond their values.
std::string part_b_notes(const Sides& sides)
{
    std::string text;
    // The output's notes come before the answer file's.
    for (const Side* side : {&sides.output, &sides.answer}) {
        const TextFile& f = side->file;
        const ScanRecord& scan = f.token_scan;
        // An empty token means the file held nothing after its first line, which the text reports
        // as an answer of 0.
        if (f.token_length == 0) {
            text += capitalised(side->name) +
                    " holds nothing after its first line, so its part (b) answer counts as 0.\n";
            continue;
        }
        // The token starts token_length bytes before where the scan stopped.
        TokenPlace place{scan.stop - f.token_length, f.token_length};
        text += token_notes(*side, place, f.token, is_hexadecimal_token(f.token, f.token_length),
                            scan.end == ScanEnd::token_full, 0);
        if (scan.end == ScanEnd::end_mark)
            text += "A 0x1A right after " + std::string(side->owner) + " answer, at " + at(*side, scan.stop) +
                    ", ends its data" + unread_after(*side, scan.stop) + ".\n";
    }
    return text;
}

std::string part_b_text(const RunSnapshot& run, const RunAccount& account, const Sides& sides)
{
    const GradingState& g = run.grading;
    const TextFile& s = sides.output.file;
    std::uint64_t offset = s.token_scan.stop - s.token_length;
    switch (account.verdict) {
    case VerdictKind::no_part_b:
        return no_part_b_text(sides);
    case VerdictKind::bad_part_b:
        // Part (b) reads are told with the last I/O status the run took, whether the token was
        // refused or the read failed.
        return token_failure(sides.output, "the output's part (b) answer", run.last_taken_io_status, 0);
    case VerdictKind::part_b_wrong:
        return "Part (b) is wrong: the output gives " + std::to_string(g.contestant_answer) + ", at " +
               at(sides.output, offset) + around(sides.output, offset) + ", where the answer file gives " +
               std::to_string(g.reference_answer) + ".\n" + part_b_notes(sides);
    case VerdictKind::part_b_right:
        return "Part (b) is right: the output gives " + std::to_string(g.contestant_answer) + ", at " +
               at(sides.output, offset) + around(sides.output, offset) + ", as the answer file does.\n" +
               part_b_notes(sides);
    default:
        return "";
    }
}

// Dispatches on verdict alone; VerdictKind::none gives an empty text.
std::string verdict_explanation(const RunSnapshot& run, const RunAccount& account, const Sides& sides)
{
    const GradingState& g = run.grading;
    switch (account.verdict) {
    case VerdictKind::no_file:
        return "The output could not be opened: " + code_text(run.last_taken_io_status) + ".\n";
    case VerdictKind::empty_reference:
        return empty_answer_text(sides.answer);
    case VerdictKind::bad_value:
        return token_failure(sides.output, "value " + std::to_string(g.pair_count) + " of the output's first line",
                             run.last_taken_io_status, 1);
    case VerdictKind::count_differs:
        return count_text(run, sides);
    case VerdictKind::no_part_b:
    case VerdictKind::bad_part_b:
    case VerdictKind::part_b_wrong:
    case VerdictKind::part_b_right:
        return first_line_text(run, sides) + part_b_text(run, account, sides);
    case VerdictKind::none:
        break;
    }
    return "";
}

std::string fatal_explanation(const RunSnapshot& run, const RunAccount& account, const Sides& sides)
{
    // The failing place and code are always reported; only three places get a further sentence.
    std::string text = "The grading run failed while " + place_text(account.place) + ", with " +
                       code_text(account.code) + ".\n";
    auto is = [&](FailingPlace place) {
        return account.place == place;
    };
    const std::string value = "value " + std::to_string(run.grading.pair_count) + " of the answer file's first line";
    if (is(PLACE_PAIR_REFERENCE_VALUE))
        text += token_failure(sides.answer, value, account.code, 0);
    else if (is(PLACE_REFERENCE_ANSWER))
        text += token_failure(sides.answer, "the answer file's part (b) answer", account.code, 0);
    else if (is(PLACE_TOO_MANY_VALUES))
        text += "Both first lines hold more than " + std::to_string(MAX_VALUES) +
                " values, the most the grader keeps.\n";
    return text;
}

// An answer file that starts with lines holding no value.
bool starts_with_blank_line(const RunSnapshot& run)
{
    const TextFile& s = run.grading.contestant_file;
    return run.grading.pair_count == 0 && s.line_seek.end == ScanEnd::line_end;
}

std::string answer_without_part_b(const RunSnapshot& run, const Side& file)
{
    const TextFile& f = file.file;
    switch (f.line_seek.end) {
    case ScanEnd::data_end: {
        std::string text = "Line 1 ends at the end of the file, at offset " + number(f.line_seek.stop) +
                           ": it holds no CR, so the whole file is one line, read as " +
                           holding(run.grading.reference_values, run.grading.pair_count) +
                           ", and there is no part (b) answer.\n";
        std::string lf = lf_note(file, 0, f.line_seek.stop, "");
        // The advice to end lines with CR LF is given only when an LF turned up inside the
        // one-line file.
        return lf.empty() ? text : text + lf + "End every line with CR LF.\n";
    }
    case ScanEnd::end_mark:
        return "Line 1 ends at a 0x1A at " + at(file, f.line_seek.stop, 1) + around(file, f.line_seek.stop) +
               end_mark_tail(file, f.line_seek.stop) + "; the part (b) answer must come before it.\n";
    default:
        break;
    }
    std::string text = "The part (b) answer is missing: only blanks and line ends follow line 1 (its CR is at offset " +
                       number(f.line_seek.stop) + "), up to ";
    if (f.file_seek.end == ScanEnd::end_mark)
        return text + "a 0x1A at " + at(file, f.file_seek.stop) + around(file, f.file_seek.stop) +
               end_mark_tail(file, f.file_seek.stop) + ".\n";
    return text + "the end of the file, at offset " + number(f.file_seek.stop) + ".\n";
}

} // namespace

static std::string code_meaning(std::uint16_t code)
{
    // Known meanings come first, then the too-many-values code, then a range of 32 device failures
    // shown by index (DEVICE_FAILURE_BASE + 3 gives "device failure 3"), and finally the bare
    // number.
    if (const char* meaning = meaning_of_code(code))
        return meaning;
    if (code == CODE_TOO_MANY_VALUES)
        return "more values on both first lines than the grader keeps";
    if (code >= DEVICE_FAILURE_BASE && code <= DEVICE_FAILURE_BASE + 31)
        return "device failure " + std::to_string(code - DEVICE_FAILURE_BASE);
    return "error code " + std::to_string(code);
}

std::string code_text(std::uint16_t code) { return "code " + std::to_string(code) + " (" + code_meaning(code) + ")"; }

RunSnapshot take_run_snapshot()
{
    // Value-initialised so that fields not set below are zero; the format stamp marks the layout
    // of the copy.
    RunSnapshot snapshot{};
    snapshot.format = RUN_SNAPSHOT_FORMAT;
    snapshot.grading = grading;
    snapshot.ending = ending;
    snapshot.io_status = io_status();
    snapshot.last_taken_io_status = last_taken_io_status();
    return snapshot;
}

RunAccount account_of_run(const RunSnapshot& run)
{
    const GradingState& g = run.grading;
    const TextFile& r = g.reference_file;
    const TextFile& s = g.contestant_file;
    RunAccount account{};
    account.code = run.ending.exit_code;
    account.place = run.ending.failing_place;
    account.score = g.score;
    // The part (a) search starts at slot 1 once the count check has passed.
    account.part_a_line = g.search_slot > 0;
    account.part_a_right = account.part_a_line && g.missing_count == 0;
    account.verdict = VerdictKind::none;
    // An interrupt outranks a failing place, and both outrank any verdict.
    if (run.ending.interrupted) {
        account.end = RunEndKind::interrupted;
        return account;
    }
    if (is_failing_place(run.ending.failing_place)) {
        account.end = RunEndKind::fatal;
        return account;
    }
    // A zero exit code with no failing place means the verdict went out; a nonzero one means the
    // verdict was reached but writing it failed.
    account.end = run.ending.exit_code == 0 ? RunEndKind::verdict : RunEndKind::lost_verdict;

    // The run's steps, each told by the scans it left: the contestant's
    // file is scanned first in the pair loop, and sought to its end only
    // once the part (a) line is out.
    bool output_scanned = s.line_seek.end != ScanEnd::none || s.file_seek.end != ScanEnd::none ||
                          s.token_scan.end != ScanEnd::none;
    if (s.state != FileState::open_for_reading && !output_scanned)
        account.verdict = VerdictKind::no_file;
    else if (r.file_seek.end != ScanEnd::non_blank)
        account.verdict = VerdictKind::empty_reference;
    else if (s.file_seek.end == ScanEnd::none)
        account.verdict = run.last_taken_io_status != 0 ? VerdictKind::bad_value : VerdictKind::count_differs;
    else if (s.file_seek.end != ScanEnd::non_blank)
        account.verdict = VerdictKind::no_part_b;
    else if (run.last_taken_io_status != 0)
        account.verdict = VerdictKind::bad_part_b;
    else if (s.state == FileState::open_for_reading)
        account.verdict = VerdictKind::part_b_wrong; // the contestant's file is closed only when part (b) is right
    else
        account.verdict = VerdictKind::part_b_right;
    return account;
}

std::string_view verdict_text(VerdictKind verdict)
{
    switch (verdict) {
    case VerdictKind::no_file: return VERDICT_NO_FILE;
    case VerdictKind::empty_reference: return VERDICT_EMPTY_REFERENCE;
    case VerdictKind::bad_value: return VERDICT_BAD_VALUE;
    case VerdictKind::count_differs: return VERDICT_COUNT_DIFFERS;
    case VerdictKind::no_part_b: return VERDICT_NO_PART_B;
    case VerdictKind::bad_part_b: return VERDICT_BAD_PART_B;
    case VerdictKind::part_b_wrong: return VERDICT_PART_B_WRONG;
    case VerdictKind::part_b_right: return VERDICT_PART_B_RIGHT;
    case VerdictKind::none: break;
    }
    return "";
}

std::string explain_run(const RunSnapshot& run, const ExplainFacts& facts)
{
    RunAccount account = account_of_run(run);
    Sides sides = sides_of(run, facts, false);
    // A lost verdict is still explained after the line about the failed write, because the run had
    // reached it.
    switch (account.end) {
    case RunEndKind::interrupted:
        return "The grading run was interrupted by the break key and gave no verdict.\n";
    case RunEndKind::fatal:
        return fatal_explanation(run, account, sides);
    case RunEndKind::lost_verdict:
        return "The verdict was never written out: writing standard output failed with " + code_text(account.code) +
               ".\n" + verdict_explanation(run, account, sides);
    case RunEndKind::verdict:
        break;
    }
    return verdict_explanation(run, account, sides);
}

std::string explain_answer_check(const RunSnapshot& run, const ExplainFacts& facts)
{
    RunAccount account = account_of_run(run);
    // Only a full-score run that ended with its verdict written gives an empty text.
    if (account.end == RunEndKind::verdict && account.verdict == VerdictKind::part_b_right &&
        account.score == POINTS_PART_A + POINTS_PART_B)
        return "";
    Sides sides = sides_of(run, facts, true);
    const Side& file = sides.output; // the answer file as an output: line 1 is its first line
    if (account.end == RunEndKind::fatal) {
        auto is = [&](FailingPlace place) {
            return account.place == place;
        };
        // Only an invalid number in the answer file gets the token detail; any other fatal code
        // gets the general failure sentence.
        if (account.code == CODE_INVALID_NUMBER && is(PLACE_PAIR_REFERENCE_VALUE))
            return token_failure(sides.answer,
                                 "value " + std::to_string(run.grading.pair_count) + " of the answer file's first line",
                                 account.code, 0);
        if (account.code == CODE_INVALID_NUMBER && is(PLACE_REFERENCE_ANSWER))
            return token_failure(sides.answer, "the answer file's part (b) answer", account.code, 0);
        if (is(PLACE_TOO_MANY_VALUES))
            return "The answer file's first line holds more than " + std::to_string(MAX_VALUES) +
                   " values, the most the grader keeps.\n";
        return "Grading the answer file against itself failed while " + place_text(account.place) + ", with " +
               code_text(account.code) + ".\n";
    }
    if (account.end == RunEndKind::interrupted)
        return "Grading the answer file against itself was interrupted by the break key.\n";
    // A verdict that did not go out says nothing against the file when it was the full score.
    if (account.verdict == VerdictKind::part_b_right && account.score == POINTS_PART_A + POINTS_PART_B)
        return "Grading the answer file against itself gave no verdict: writing its output failed with " +
               code_text(account.code) + ".\n";
    switch (account.verdict) {
    case VerdictKind::no_file:
        return "The answer file could not be opened a second time, as an output: " +
               code_text(run.last_taken_io_status) + ".\n";
    case VerdictKind::empty_reference:
        return empty_answer_text(sides.answer);
    case VerdictKind::count_differs:
        if (starts_with_blank_line(run))
            return "Line 1 of the answer file holds no value: it ends at its CR at " +
                   at(file, file.file.line_seek.stop, 1) + around(file, file.file.line_seek.stop) +
                   ".\nThe grader skips such lines at the start of the answer file only, so an output that "
                   "copies this file scores 0: remove the lines before the first line of values.\n";
        break;
    case VerdictKind::no_part_b:
        return answer_without_part_b(run, file);
    default:
        break;
    }
    std::string text = "Graded against itself, the answer file does not score 10";
    if (account.verdict != VerdictKind::none)
        text += ": it gets \"" + std::string(verdict_text(account.verdict)) + "\" with " +
                std::to_string(account.score);
    // The general case adds the full run explanation, which speaks of the answer file in its role
    // as "the output".
    return text + ".\n" + explain_run(run, facts);
}
