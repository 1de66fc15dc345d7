// The facts in English: a sentence per fact, and the words for the pieces
// the sentences are made of.
#include "explain/explain.h"
#include "explain/text.h"
#include "explain/wording.h"

#include "textio/codes.h"
#include "textio/fatal.h"
#include "textio/input.h"

// A named namespace: every file of explain/ ends up in one source, where the
// tables of the other languages have functions of the same names.
namespace wording_en {

// Adds the English suffix to n: numbers whose last two digits are 11, 12 or 13 always take "th";
// other numbers take "st", "nd" or "rd" by their last digit, and "th" otherwise. Example: 22 gives
// 22 % 100 = 22, outside 11 to 13, and 22 % 10 = 2, so "22nd"; 112 gives 12, inside the range, so
// "112th".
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
    // Only numbers whose ordinal is said with a leading vowel sound take "an": eighth, eleventh,
    // eighteenth, the eighties and the eight hundreds. Any other number takes "a". Example: 83
    // falls in 80 to 89, so "an 83rd"; 3 gives "a 3rd".
    bool vowel = n == 8 || n == 11 || n == 18 || (n >= 80 && n < 90) || (n >= 800 && n < 900);
    return concat({vowel ? "an " : "a ", ordinal(n)});
}

// "line 3, column 5, offset 12": where an editor shows it, and the byte
// offset; the offset alone when the line is not known.
std::string position_text(const Spot& s)
{
    std::string place;
    if (s.line > 0)
        place = concat({"line ", std::to_string(s.line), ", column ", std::to_string(s.column), ", "});
    return concat({place, "offset ", std::to_string(s.offset)});
}

// Writes the values separated by spaces, stopping at whichever is smaller, value_count or
// VALUES_SHOWN. Values beyond VALUES_SHOWN are dropped and replaced by a single " ...", so the
// text never holds more numbers than that. A count of 0 gives an empty string.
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
    // Zero values get their own wording, so the list in parentheses is never empty. The count
    // shown is the full value_count even when values_text cuts the list short.
    if (fact.value_count == 0)
        return "no value";
    return concat({std::to_string(fact.value_count), fact.value_count == 1 ? " value (" : " values (",
                   values_text(fact), ")"});
}

// The tail of a sentence about a 0x1A mark. A negative count means nothing after the mark was read
// at all, and 1 or more gives the number of unread bytes. Exactly 0 gives nothing, so the sentence
// ends right after the mark.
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

// Names the step each failing place stands for; both part (a) line places share one wording. A
// place missing from this table is named by the bare word "step" plus its code.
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

std::string place_text(FailingPlace place)
{
    // The leading :: names the shared lookup of explain/wording.h, not this namespace's
    // one-argument function of the same name.
    return ::place_text(PLACE_NAMES, sizeof PLACE_NAMES / sizeof PLACE_NAMES[0], place, "step");
}

// Why the number reader refused a token, as the end of a sentence whose
// subject is the token (or its first 32 bytes).
std::string fault_text(const Fact& fact)
{
    // at is where the token starts and at2 is where the refused byte lies, so their difference
    // indexes that byte inside the token's copy. Example: a token at offset 40 with its bad byte
    // at offset 43 gives index 3, and fact.bytes[3] is the byte quoted.
    const char* digit = fact.hexadecimal_token ? "hexadecimal digit" : "digit";
    std::uint64_t index = fact.at2.offset - fact.at.offset;
    switch (fact.fault) {
    case NumberFault::sign_only: return "is a sign with no digits after it";
    case NumberFault::no_hex_digit: return "has no hexadecimal digit after its \"$\"";
    case NumberFault::bad_digit:
        return concat({"holds ", quoted_bytes(fact.bytes + index, 1), " at ", position_text(fact.at2),
                       ", which is no ", digit});
    // The limit named depends on the base: decimal tokens are checked against the signed 32-bit
    // range, and hexadecimal ones against the digits 32 bits hold.
    case NumberFault::too_large:
        return fact.hexadecimal_token ? "has more hexadecimal digits than 32 bits hold"
                                      : "lies outside the 32-bit range, -2147483648 to 2147483647";
    // none, like any value outside the cases, falls through to the general ending after the
    // switch.
    case NumberFault::none: break;
    }
    return "is refused";
}

// The name of the token a fact speaks of: "value 2 of the output's first line".
std::string role_text(const Fact& fact, const std::string& owner)
{
    // count is the token's place in its line here. Any role other than first_line_value is worded
    // as the part (b) answer.
    if (fact.role == Role::first_line_value)
        return concat({"value ", std::to_string(fact.count), " of ", owner, " first line"});
    return concat({owner, " part (b) answer"});
}

// Tries the shared meanings first, then the grader's own too-many-values code, then the 32
// device-failure codes starting at DEVICE_FAILURE_BASE, and last the bare number. Example:
// DEVICE_FAILURE_BASE + 5 gives "device failure 5".
std::string code_meaning(std::uint16_t code)
{
    if (const char* meaning = meaning_of_code(code))
        return meaning;
    if (code == CODE_TOO_MANY_VALUES)
        return "more values on both first lines than the grader keeps";
    if (code >= DEVICE_FAILURE_BASE && code <= DEVICE_FAILURE_BASE + 31)
        return concat({"device failure ", std::to_string(code - DEVICE_FAILURE_BASE)});
    return concat({"error code ", std::to_string(code)});
}

// "code 4 (too many open files)".
std::string code_words(std::uint16_t code)
{
    return concat({"code ", std::to_string(code), " (", code_meaning(code), ")"});
}

// "1 value", "4 values".
std::string values_count(int count)
{
    return concat({std::to_string(count), count == 1 ? " value" : " values"});
}

// Any count but 1 is worded as a number, 0 included: "0 times".
std::string times_text(int times) { return times == 1 ? "once" : concat({std::to_string(times), " times"}); }

// One value of a list, as the fact's id states it.
std::string entry_text(const Fact& fact, const ValueEntry& entry)
{
    // place is the value's position in its line, where it first stands. The wording depends on
    // which list the entry belongs to.
    std::string value = std::to_string(entry.value);
    std::string place = std::to_string(entry.place);
    switch (fact.id) {
    case FactId::part_a_repeated:
        // Example: an entry with value 7, times 2, place 3 and other_times 1 reads "7 stands there
        // 2 times (first as value 3), on the answer file's once".
        return concat({value, " stands there ", times_text(entry.times), " (first as value ", place,
                       "), on the answer file's ", times_text(entry.other_times)});
    case FactId::warn_repeated_values:
        return concat({value, " (", times_text(entry.times), ", first as value ", place, ")"});
    default: return concat({value, " (value ", place, ")"});
    }
}

// What comes between two entries of a list: "6 (value 2) and 7 (value 3)",
// "a, b, and c"; the longer entries of repeated values by semicolons.
std::string joiner(const Fact& fact, bool last, int shown)
{
    // Repeated-value entries hold commas of their own, so they are split by semicolons. Otherwise
    // the last joiner follows English use: two entries give "6 (value 2) and 7 (value 3)", and
    // three or more put a comma before "and".
    bool semicolons = fact.id == FactId::part_a_repeated;
    if (!last)
        return semicolons ? "; " : ", ";
    if (semicolons)
        return "; and ";
    return shown == 2 ? " and " : ", and ";
}

// A list whole up to VALUES_SHOWN entries, else its first ones and how many
// more: the first is the one that decides, and it always shows.
std::string entries_text(const Fact& fact)
{
    // A long list shows VALUES_SHOWN entries with plain joiners between them, since none of them
    // is the last. The tail "N more" is then joined as the last item, and shown + 1 counts it as
    // one extra entry so that ", and " is chosen. Example: 4 entries over the limit end in ", and
    // 4 more".
    bool long_list = fact.entry_count > VALUES_SHOWN;
    int shown = long_list ? VALUES_SHOWN : fact.entry_count;
    std::string text;
    for (int i = 0; i < shown; ++i) {
        // No joiner goes before the first entry, and inside the loop only a short list reaches its
        // last entry with the final joiner.
        if (i > 0)
            text += joiner(fact, !long_list && i == shown - 1, shown);
        text += entry_text(fact, fact.entries[i]);
    }
    if (long_list)
        text += concat({joiner(fact, true, shown + 1), std::to_string(fact.entry_count - shown), " more"});
    return text;
}

// The sentences, one per fact. In the patterns: {Own}/{own} the file's
// possessive ("The output's"), {Name}/{name} the file, {at} the position,
// {ctx} the bytes around it, {at2} the second position, {tok} the token,
// {v}/{v2} the values, {hold} the values held, {n} the count, {nth} "a
// 4th", {code} a code in words, {unread} the bytes never read after a
// 0x1A, {end} how a line ends, {label}/{Label} the token's role, {why} why
// a token was refused, {step} a failing step, {verdict} and {score}.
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
    {FactId::part_a_wrong, "Part (a) is wrong: {missing} not on it: {entries}."},
    {FactId::part_a_extra, "{Own} first line holds {extra} that the answer file's does not: {entries}."},
    {FactId::part_a_repeated, "{Own} first line repeats values: {entries}."},
    {FactId::answer_first_line, "{Own} first line holds {hold}."},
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
    {FactId::score, "Score: {v} for part (a) + {v2} for part (b) = {score}."},
    {FactId::warn_long_number, "Warning: {own} number at {at}{ctx} is {n} bytes long, but the grader reads at most "
                               "32 bytes as one value: it reads {tok}{as_value}, and {cut_rest}."},
    {FactId::warn_hexadecimal, "Warning: {own} {tok} at {at}{ctx} begins with \"$\": the grader reads it as "
                               "hexadecimal, {v}."},
    {FactId::warn_repeated_values,
     "Warning: {own} first line holds values more than once: {entries}. Part (a) asks only that each value of this "
     "line be on the output's first line, with as many values in all, so an output that holds them a different "
     "number of times is right too."},
    {FactId::warn_end_mark, "Warning: {own} 0x1A at {at}{ctx} ends its data for the grader{unread}."},
    {FactId::warn_mixed_line_ends,
     "Warning: {own} lines end both with CR LF (the first at {at}) and with LF alone (the first at {at2}): the "
     "grader ends a line at a CR only and reads an LF alone as a blank."},
    {FactId::warn_more_after_answer, "Warning: after the part (b) answer, {name} goes on with {tok} at {at}{ctx}, "
                                     "which the grader never reads."},
};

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

std::string why_text(const Fact& fact)
{
    // A token cut at 32 bytes gets a longer subject, because the refusal is about its first 32
    // bytes and not the whole number written. Either way, fault_text supplies the verb phrase, as
    // in "it is a sign with no digits after it".
    std::string text = concat({fact.cut == TokenCut::yes
                                   ? "the number written there is longer than 32 bytes, the most one value holds; "
                                     "its first 32 bytes are read as one value, which "
                                   : "it ",
                               fault_text(fact)});
    // The failed read is appended last, after the fault, so the refusal stays the first clause.
    if (fact.read_failed_after)
        text += "; the read after it failed";
    return text;
}

std::string argument(const Fact& fact, TextView name)
{
    // The file named is the answer file for facts on the answer side or flagged answer_named, and
    // the output otherwise. owner is its possessive, used by {own} and by the token labels.
    bool as_answer = fact.side == FileSide::answer || fact.answer_named;
    std::string file = as_answer ? "the answer file" : "the output";
    std::string owner = concat({file, "'s"});
    // Names are compared in turn, and case matters. The capitalised forms differ only by
    // capitalised(), for patterns that open a sentence with the piece.
    if (name == "Own") return capitalised(owner);
    if (name == "own") return owner;
    if (name == "Name") return capitalised(file);
    if (name == "name") return file;
    if (name == "at") return position_text(fact.at);
    if (name == "at2") return position_text(fact.at2);
    if (name == "entries") return entries_text(fact);
    // Example: entry_count 2 and value_count 5 give "2 of the answer file's 5 values are", ahead
    // of the pattern's "not on it".
    if (name == "missing")
        return concat({std::to_string(fact.entry_count), " of the answer file's ", values_count(fact.value_count),
                       fact.entry_count == 1 ? " is" : " are"});
    if (name == "extra") return values_count(fact.entry_count);
    // For a long number: the value its first 32 bytes stand for, or a note when those bytes are
    // not an integer.
    if (name == "as_value")
        return fact.integer == Integer::yes ? concat({", as ", std::to_string(fact.value)}) : ", which is no integer";
    // A part (b) answer stops at its first 32 bytes, while a first-line number goes on as further
    // values.
    if (name == "cut_rest")
        return fact.role == Role::part_b_answer ? "nothing after them"
                                                : "the bytes after them as more values of the first line";
    if (name == "ctx") return context_text(fact.at);
    if (name == "tok") return quoted_bytes(fact.bytes, fact.byte_count);
    if (name == "v") return std::to_string(fact.value);
    if (name == "v2") return std::to_string(fact.value2);
    if (name == "hold") return holding_text(fact);
    if (name == "n") return std::to_string(fact.count);
    // {nth} carries its article ("an 8th") and {nth_bare} does not, for patterns such as "its 4th
    // value".
    if (name == "nth") return with_article(fact.count);
    if (name == "nth_bare") return ordinal(fact.count);
    if (name == "code") return code_words(fact.code);
    if (name == "unread") return unread_text(fact.unread);
    if (name == "end") return end_text(fact);
    if (name == "label") return role_text(fact, owner);
    if (name == "Label") return capitalised(role_text(fact, owner));
    if (name == "why") return why_text(fact);
    if (name == "step") return place_text(fact.place);
    // verdict_text's result is turned into a string so that every piece comes back as the same
    // type.
    if (name == "verdict") return std::string(verdict_text(fact.verdict));
    if (name == "score") return std::to_string(fact.score);
    // MAX_VALUES is the same for every fact, so {max} needs nothing from the fact.
    if (name == "max") return std::to_string(MAX_VALUES);
    // When no bytes of the token were read before the failure, the piece is empty and the sentence
    // ends at the position.
    if (name == "after")
        return fact.byte_count > 0 ? concat({", after its first bytes ", quoted_bytes(fact.bytes, fact.byte_count)}) : "";
    // A name with no wording comes back as written, braces and all, so the gap shows in the
    // sentence instead of vanishing.
    return concat({"{", name, "}"});
}


// Every kind of fact has its sentence, once.
static_assert(sizeof WORDING / sizeof WORDING[0] == FACT_KINDS, "a sentence for every fact");

} // namespace wording_en

// English for explain/: the sentence table with its size, argument for the pieces, and code_words
// for codes shown on their own.
const WordingTable WORDING_EN{wording_en::WORDING, sizeof wording_en::WORDING / sizeof wording_en::WORDING[0],
                              wording_en::argument, wording_en::code_words};
