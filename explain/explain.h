// Why a grading run came to its verdict, in plain English for a jury, told
// from the run's own records: the verdict the run stored, what the text
// layer found while reading (where each scan stopped, the tokens, why the
// number reader refused one) and the values the run kept. Nothing is read
// again and nothing is graded a second time; nothing here calls the
// operating system.
//
// The facts come first, as data (a position, the bytes around it, a token,
// a value, a count), so that each can be held against the files' bytes;
// the words come second, from one table of sentences per language
// (explain/wording_*.cpp): a new language is a new table, a new fact one
// more FactId with a sentence in each table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include "textio/text_view.h"
#include <type_traits>

#include "explain/lines.h"
#include "grader/grading.h"
#include "textio/output.h"

// The grading run's state as the run ends, whole: both TextFiles with the
// block last read and their scan logs, both value lists, the verdict, the
// counts and the ending. A copy, so that the explanation never depends on
// what a later run does to the live state.
struct RunSnapshot {
    GradingState grading;
    EndingRecord ending;
    std::uint16_t io_status;
    std::uint16_t last_taken_io_status;
    LineBook answer_lines; // what the keepers learnt of the lines; not kept: none was at work
    LineBook output_lines;
};
static_assert(std::is_trivially_copyable<RunSnapshot>::value, "a snapshot is copied as bytes");

// Copies the state of the run, and what lines kept of the files' lines
// when the host told it of the blocks (null: nothing). Call it once the
// ending has run (after end_run or fail_run has recorded it). Allocates nothing.
RunSnapshot take_run_snapshot(const RunLines* lines = nullptr);

enum class RunEndKind : std::uint8_t {
    verdict,      // the verdict line went out and the status is 0
    lost_verdict, // a verdict was reached, but its last write failed: the status is that code
    fatal,        // a checked step failed: the report line, the code as status
    interrupted,  // the break key: status 255, no verdict
};

// How the run ended, from its ending record.
RunEndKind end_of_run(const RunSnapshot& run);

// Whose file a fatal run could not go on with.
enum class FailedFile : std::uint8_t {
    none,            // no fatal end, or one that no file caused (too many values)
    answer,          // reading the answer file failed, or it holds what the grader refuses
    output,          // reading or closing the contestant's output failed
    standard_output, // writing the grader's own lines failed
};
FailedFile failed_file(const RunSnapshot& run);

// The languages the explanations are written in, each from the same facts.
// Callers choose; English unless told.
enum class Language : std::uint8_t { en, ro };

// The language a --lang value names: exactly "en" or "ro"; false for any other.
bool language_named(TextView name, Language* language);

// The language of the locale, from the values of LC_ALL, LC_MESSAGES and
// LANG (nullptr when unset), the first one set and not empty deciding, as
// POSIX has it: Romanian for a Romanian locale ("ro", "ro_RO.UTF-8",
// "ro_MD"), else English.
Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang);

// A program's code in words: "code 4 (too many open files)".
std::string code_text(std::uint16_t code, Language language = Language::en);

// What the caller learnt of the files by itself; -1 when it does not know
// (a pipe). Used to say how many bytes after a 0x1A were never read, and
// whether a token of 32 bytes ended with the file.
struct ExplainFacts {
    std::int64_t answer_size = -1;
    std::int64_t output_size = -1;
};

// ---------------------------------------------------------------- facts

enum class FileSide : std::uint8_t { answer, output };

// What lies at a fact's position, as the fact states it.
enum class Mark : std::uint8_t {
    none,      // the fact states no byte there (a position only)
    cr,        // a CR
    lf,        // an LF
    end_mark,  // a 0x1A
    data_end,  // the end of the file: the offset is its size
    token,     // the token in Fact::bytes begins there
};

// Whether a token that a fact quotes is an integer to the number reader.
enum class Integer : std::uint8_t { unstated, yes, no };

// Every sentence the explanations say; the wording of each is in each language's table.
enum class FactId : std::uint8_t {
    interrupted,
    verdict_lost,
    run_failed,
    output_unreadable,   // a fatal failed read of the output, at the position
    output_close_failed,
    answer_unreadable,   // a fatal failed read of the answer file
    too_many_values,
    output_not_opened,
    answer_starts_with_mark,
    answer_blanks_then_mark,
    answer_empty,
    answer_only_blanks,
    not_an_integer,      // the token at the position, as the role says
    why_refused,         // why the number reader refused it (fault, cut, read_failed_after)
    read_failed_in_token,
    first_line_ends,     // count values, then the line end at the position (mark)
    first_line_empty,    // no value, then the line end at the position
    output_empty,
    first_line_goes_on_value,  // count values, then the (count + 1)th value at the position
    first_line_goes_on_other,  // count values, then a token that is no integer
    first_line_goes_on,        // count values, then more at the position
    answer_line_has_value,     // the answer's first line holds a value at the position
    answer_line_holds_more,    // its (count + 1)th value is at the position
    answer_line_goes_on_other,
    answer_line_goes_on,
    lf_runs_on,          // the LF at the position lies between the last value and what follows (at2)
    lf_blank,            // the LF at the position is read as a blank
    hexadecimal,         // the token at the position is hexadecimal and reads as value
    hexadecimal_far,     // a hexadecimal token at the position, its bytes no longer at hand
    cut_in_line,         // the token at the position was cut; the rest is read apart
    cut_in_line_far,
    cut_part_b,          // the part (b) answer at the position was cut; the rest is never read
    part_a_right,
    part_a_wrong,        // value `count` of the answer's first line, `value`, is not on the output's, and
                         // entries: every value of the answer's first line that is not (value, place)
    part_a_extra,        // entries: every value of the output's first line not on the answer's (value, place)
    part_a_repeated,     // entries: values on both first lines that stand more often on the output's
                         // (value, first place on the output's, times there, times on the answer's)
    answer_first_line,   // the answer's first line holds these values
    part_b_missing_mark_in_line,
    part_b_missing_no_cr,
    part_b_missing_mark_after_line,
    part_b_missing_end_after_line,
    part_b_missing_blanks_mark,
    part_b_missing_blanks_end,
    part_b_wrong,        // the output's value at the position against the answer file's value2
    part_b_right,
    part_b_counts_zero,
    mark_after_answer,
    check_lost_full_score,
    check_reopen_failed,
    check_blank_first_line,
    check_skip_advice,
    check_one_line,
    check_crlf_advice,
    check_line_one_mark,
    check_no_part_b_mark,
    check_no_part_b_end,
    check_too_many_values,
    check_failed,
    check_interrupted,
    check_not_ten,
    check_not_ten_no_verdict,
    score,               // value points for part (a) + value2 for part (b) = score
    // The setter's warnings: where the grader reads a usable answer file
    // otherwise than a person does.
    warn_long_number,      // the number at `at` runs to `count` bytes; the grader reads its first 32 (bytes) apart
    warn_hexadecimal,      // the token at `at` begins with "$": hexadecimal, read as value
    warn_repeated_values,  // entries: values the first line holds more than once (value, first place, times)
    warn_end_mark,         // a 0x1A at `at` with `unread` bytes after it
    warn_mixed_line_ends,  // a CR LF at `at`, an LF alone at at2
    warn_more_after_answer, // an integer (bytes) at `at`, after the part (b) answer
};

// How many kinds of fact there are: every table words each. (The last kind
// above is the last one.)
constexpr int FACT_KINDS = static_cast<int>(FactId::warn_more_after_answer) + 1;

// The role of a token that a fact speaks of.
enum class Role : std::uint8_t { none, first_line_value, part_b_answer };

constexpr int VALUES_SHOWN = 10;

// One value of a list that a fact states: where it stands (its number
// on its first line, from 1) and how often, as the fact's id says.
struct ValueEntry {
    std::int32_t value;
    std::uint8_t place;
    std::uint8_t times;
    std::uint8_t other_times;
};
constexpr int CONTEXT_BYTES = 10;

// A position in one file: the byte offset from 0, its line and column as an
// editor shows them (explain/lines.h; line 0 when not known) and the bytes
// around it, as far as they are at hand.
struct Spot {
    bool given;
    std::uint64_t offset;
    std::int64_t line;
    std::int64_t column;
    bool context; // the bytes around it are shown
    std::uint8_t before_length;
    std::uint8_t after_length;
    std::uint8_t before[CONTEXT_BYTES];
    std::uint8_t after[CONTEXT_BYTES];
};

struct Fact {
    FactId id;
    FileSide side;   // whose bytes the positions, tokens and values are
    bool answer_named; // the output side is the answer file graded against itself
    Spot at;
    Mark mark;       // what lies at `at`
    Spot at2;        // a second position (a byte at fault, where a line goes on); no context
    std::uint8_t bytes[TOKEN_MAX]; // a token (Mark::token) or the byte at at2
    std::uint8_t byte_count;
    Integer integer; // whether the quoted token is an integer
    TokenCut cut;    // yes: the token at `at` runs past 32 bytes
    Role role;
    std::int32_t value;
    std::int32_t value2;
    std::int32_t count;       // a number of values, a value's number, as the id says
    std::int16_t value_count; // how many values the line holds; the first VALUES_SHOWN are in values
    std::int32_t values[VALUES_SHOWN];
    std::int64_t unread;      // bytes after a 0x1A never read; -1 not known
    std::uint16_t code;
    FailingPlace place;
    NumberFault fault;        // for why_refused
    bool hexadecimal_token;   // for why_refused
    bool read_failed_after;   // the token's read ended at a failed read: the bytes stated are its start
    Verdict verdict;          // for check_not_ten
    std::int16_t score;
    // A list, counted whole, its first VALUES_SHOWN entries kept: the first
    // is the one that decides, and a long list reads as its start and a count.
    std::int16_t entry_count;
    ValueEntry entries[VALUES_SHOWN];
};

constexpr int MAX_FACTS = 24;

struct FactList {
    Fact fact[MAX_FACTS];
    int count;
};

// The facts of a contestant's run.
FactList facts_of_run(const RunSnapshot& run, const ExplainFacts& facts);

// The facts of a run that graded the answer file against itself: none when
// it scored 10, the file being usable; otherwise what is wrong with the
// answer file and where. facts.output_size is the answer file's size as well.
FactList facts_of_answer_check(const RunSnapshot& run, const ExplainFacts& facts);

// The setter's warnings on an answer file, from its bytes: where the grader
// reads it otherwise than a person does (a number longer than 32 bytes, "$"
// hexadecimal, values repeated on the first line, a 0x1A before the end, CR
// LF mixed with LF alone, an integer after the part (b) answer), each kind
// once per place, for its first occurrence. They never refuse the file: the
// check does that.
FactList warnings_of_answer_file(const std::uint8_t* bytes, std::size_t size);

// The facts in words, a line each, each ending in LF.
std::string render_facts(const FactList& facts, Language language = Language::en);

// The "why" lines of a contestant's run: render_facts(facts_of_run(...)).
// For each position its line and column (when known) and its byte offset
// from 0, and the bytes around it, escaped. A fatal run is
// explained too: which step failed, and on whose file.
std::string explain_run(const RunSnapshot& run, const ExplainFacts& facts, Language language = Language::en);

// For a run that graded the answer file against itself: empty when it
// scored 10; otherwise what is wrong with the answer file and where, for the
// problem setter to act on.
std::string explain_answer_check(const RunSnapshot& run, const ExplainFacts& facts,
                                 Language language = Language::en);
