/*
 * Checks every fact the explainer states against the raw bytes of the two files, reading them
 * again under the grader's rules, and ends the process at the first fact that does not hold. A
 * byte up to 0x20 is blank, a CR ends the first line, the first 0x1A ends the data, and a token is
 * at most 32 non-blank bytes; number, token_at, line_from and part_b rebuild the first line and
 * the part (b) answer from these rules. check_facts hands each fact to check_fact, which first
 * runs check_fields on what every fact's fields claim, then checks the claim its id makes, on its
 * own side's file or, for parts (a) and (b), on both. check_warnings_complete works the other way
 * round: from the answer file it works out which warnings are due and requires the list to hold
 * exactly those kinds. FileBytes supplies both files, how many bytes of each were read, and the
 * record of host calls.
 */
#include "fuzz/fact_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The bytes that matter to the grader: a CR ends a line, an LF is only a blank, and a 0x1A ends
// the data. MOST is the longest token, in bytes.
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char MARK = 0x1A;
constexpr std::size_t MOST = 32;

// Prints the fact's id, side and offset along with the rule that failed, then aborts. The first
// false fact ends the run with no cleanup, and nothing after it is checked.
void holds(bool fact_holds, const Fact& fact, const char* rule)
{
    if (fact_holds)
        return;
    std::fprintf(stderr, "false fact (id %d, side %d, offset %llu): %s\n", static_cast<int>(fact.id),
                 static_cast<int>(fact.side), static_cast<unsigned long long>(fact.at.offset), rule);
    std::abort();
}

// CR, LF and 0x1A are all at or below 0x20, so they count as blank here. Callers that must stop at
// a CR or 0x1A test for those bytes separately.
bool blank(unsigned char c) { return c <= 0x20; }

// The file's bytes, read here without the text layer.
struct Text {
    // Text holds only a reference, so it must not outlive the string it was built on.
    const std::string& bytes;
    std::size_t size() const { return bytes.size(); }
    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }
    // A position past the end counts as not blank instead of being an error.
    bool blank_at(std::size_t i) const { return i < size() && blank(at(i)); }
};

// A number as the grader's rules take it: an optional sign, then decimal
// digits, or "$" and hexadecimal digits; decimal within 32 bits signed,
// hexadecimal a 32-bit pattern.
std::optional<std::int32_t> number(const std::string& token)
{
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken for either base, so "-$1" is a hexadecimal token.
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    bool hexadecimal = i < token.size() && token[i] == '$';
    if (hexadecimal)
        ++i;
    // A lone sign, a "$" with no digits after it, or an empty token is not a number.
    if (i == token.size())
        return std::nullopt;
    unsigned long long value = 0;
    for (; i < token.size(); ++i) {
        char c = token[i];
        // Letters count as digits only after "$". Any other byte makes the whole token not a
        // number.
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : hexadecimal && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hexadecimal && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * (hexadecimal ? 16 : 10) + static_cast<unsigned>(digit);
        // The check runs after every digit, so value never passes 2^32 before the next multiply
        // and the unsigned arithmetic cannot wrap. "$100000000" is refused at its ninth digit.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hexadecimal) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        // A hexadecimal token is a bit pattern, so "$FFFFFFFF" reads as -1, and "-$1" negates 1
        // within 32 bits to the same -1.
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    // The decimal range is asymmetric: "-2147483648" is accepted, "2147483648" is not.
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    // The sign is applied in long long, where 2147483648 fits, before narrowing to 32 bits.
    return static_cast<std::int32_t>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
}

// The token that a read at offset takes: up to 32 non-blank bytes.
std::string token_at(const Text& text, std::size_t offset)
{
    // Stops at the end of the file, at a blank (which includes CR and 0x1A), or after 32 bytes. A
    // longer run yields its first 32 bytes, and the next read starts at offset + 32 on the same
    // run.
    std::string token;
    while (offset + token.size() < text.size() && token.size() < MOST && !blank(text.at(offset + token.size())))
        token += static_cast<char>(text.at(offset + token.size()));
    return token;
}

// One token as line_from or part_b found it: where it begins, its bytes (at most 32), and its
// value, which is empty when those bytes are not an integer.
struct Token {
    std::size_t offset;
    std::string bytes;
    std::optional<std::int32_t> value;
};

// A first line as the grader reads it: from start, tokens up to a CR, a
// 0x1A or the end; end is where it stopped.
struct Line {
    std::vector<Token> tokens;
    std::size_t end;
};

Line line_from(const Text& text, std::size_t p)
{
    Line line;
    for (;;) {
        // LF is skipped here like a space, so a first line runs on past it.
        while (p < text.size() && blank(text.at(p)) && text.at(p) != CR && text.at(p) != MARK)
            ++p;
        // The line ends at a CR, at a 0x1A or at the end of the file, whichever comes first.
        if (p >= text.size() || text.at(p) == CR || text.at(p) == MARK)
            break;
        // p is never at a blank here, so the token is not empty and p always moves forward. Tokens
        // that are not integers are kept too, with no value.
        Token token{p, token_at(text, p), std::nullopt};
        token.value = number(token.bytes);
        line.tokens.push_back(token);
        // For a cut token, p lands inside the same run, and the next pass reads the rest as a
        // token of its own: a 40-digit run gives tokens of 32 and 8 bytes.
        p += token.bytes.size();
    }
    // end is the offset of the CR or 0x1A that stopped the line, or the file size.
    line.end = p;
    return line;
}

// The answer file's first line begins at its first non-blank byte.
std::size_t answer_start(const Text& text)
{
    // CRs are skipped as well, so blank lines before the answer's first line are passed over; only
    // a 0x1A stops the skip. Example: "\r\n5 6\r\n" starts its first line at offset 2.
    std::size_t p = 0;
    while (p < text.size() && blank(text.at(p)) && text.at(p) != MARK)
        ++p;
    return p;
}

// Only the answer file's first line may start after leading blanks; the output's first line always
// starts at offset 0.
Line first_line(const Text& text, bool is_answer) { return line_from(text, is_answer ? answer_start(text) : 0); }

// The part (b) token: the first one after the first line's CR, if any.
std::optional<Token> part_b(const Text& text, const Line& line)
{
    // The scan starts at the CR or 0x1A that ended the line, or at the end of the file. A CR there
    // is skipped as a blank, along with any further blank lines.
    std::size_t p = line.end;
    while (p < text.size() && blank(text.at(p)) && text.at(p) != MARK)
        ++p;
    // If nothing follows the line, or a 0x1A comes before any token, there is no part (b) answer.
    if (p >= text.size() || text.at(p) == MARK)
        return std::nullopt;
    Token token{p, token_at(text, p), std::nullopt};
    token.value = number(token.bytes);
    return token;
}

// A result of zero means the offset lies on the file's first line.
int crs_before(const Text& text, std::size_t offset)
{
    int n = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        n += text.at(i) == CR;
    return n;
}

// An empty range counts as all blank. A range that runs past the end or contains a 0x1A does not.
bool all_blank(const Text& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (i >= text.size() || !blank(text.at(i)) || text.at(i) == MARK)
            return false;
    return true;
}

// The line and column of a byte as an editor shows it: an LF ends a line,
// a CR LF is one line end, a CR alone ends one too; columns count bytes.
struct EditorPlace {
    std::int64_t line;
    std::int64_t column;
};

EditorPlace editor_place(const Text& text, std::size_t offset)
{
    EditorPlace place{1, 1};
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        bool crlf = text.at(i) == CR && i + 1 < text.size() && text.at(i + 1) == LF;
        if (text.at(i) == LF || (text.at(i) == CR && !crlf)) {
            ++place.line;
            start = i + 1;
        }
    }
    place.column = static_cast<std::int64_t>(offset - start) + 1;
    return place;
}

// read: the bytes of the file that reads delivered.
void check_spot(const Fact& fact, const Spot& spot, const Text& text, std::size_t read)
{
    // A spot the fact does not give is not checked.
    if (!spot.given)
        return;
    // An offset equal to the size is allowed: it is the end of the file.
    holds(spot.offset <= text.size(), fact, "a position lies within the file");
    if (spot.line > 0) {
        EditorPlace place = editor_place(text, spot.offset);
        holds(spot.line == place.line && spot.column == place.column, fact, "a line and column are right");
    } else {
        // Only right after a CR whose next byte was never read is the line
        // open: an LF there would be on the CR's line.
        holds(spot.offset > 0 && spot.offset < text.size() && spot.offset >= read && text.at(spot.offset - 1) == CR,
              fact, "a position has its line and column");
    }
    // The quoted bytes must lie within the file and match it: before_length bytes ending at the
    // offset and after_length bytes starting there.
    if (spot.context) {
        holds(spot.before_length <= spot.offset && spot.offset + spot.after_length <= text.size(), fact,
              "the bytes around a position are the file's");
        holds(text.bytes.compare(spot.offset - spot.before_length, spot.before_length,
                                 reinterpret_cast<const char*>(spot.before), spot.before_length) == 0 &&
                  text.bytes.compare(spot.offset, spot.after_length, reinterpret_cast<const char*>(spot.after),
                                     spot.after_length) == 0,
              fact, "the bytes around a position are the file's");
    }
}

// The bytes the fact quotes, as a string so they can be compared with token_at's result.
std::string quoted_token(const Fact& fact) { return std::string(reinterpret_cast<const char*>(fact.bytes), fact.byte_count); }

// What every fact's fields claim, whatever its sentence.
void check_fields(const Fact& fact, const Text& text, std::size_t read)
{
    // Both positions are checked against the file of the fact's own side, using that file's read
    // count.
    check_spot(fact, fact.at, text, read);
    check_spot(fact, fact.at2, text, read);
    std::size_t at = fact.at.offset;
    // mark says what byte is at at, and each case requires the file to hold exactly that there.
    switch (fact.mark) {
    case Mark::cr: holds(at < text.size() && text.at(at) == CR, fact, "a CR stated is a CR"); break;
    case Mark::lf: holds(at < text.size() && text.at(at) == LF, fact, "an LF stated is an LF"); break;
    case Mark::end_mark: holds(at < text.size() && text.at(at) == MARK, fact, "a 0x1A stated is a 0x1A"); break;
    case Mark::data_end: holds(at == text.size(), fact, "the end of a file is its size"); break;
    // Example: a 40-byte run at offset 100 gives a second token at 132. at - 32 is then 100, where
    // token_at takes a full 32 bytes.
    case Mark::token:
        // A token begins after a blank, or right after a token cut at 32 bytes.
        holds(at == 0 || blank(text.at(at - 1)) || (at >= MOST && !all_blank(text, at - MOST, at) &&
                                                    token_at(text, at - MOST).size() == MOST),
              fact, "a token begins after a blank or a cut token");
        // When a read failed after the token, the fact holds only the bytes taken before the
        // failure, so they need only be a prefix of the token there.
        if (fact.read_failed_after)
            holds(token_at(text, at).compare(0, fact.byte_count, quoted_token(fact)) == 0, fact,
                  "a token cut short by a failed read is the start of the one there");
        else
            holds(quoted_token(fact) == token_at(text, at), fact, "a token stated is the one a read takes there");
        break;
    case Mark::none: break;
    }
    // An unstated claim is skipped. Otherwise, the claim that the token is an integer must agree
    // with number() on the same bytes the token check used.
    if (fact.integer != Integer::unstated) {
        std::optional<std::int32_t> value = number(fact.read_failed_after ? quoted_token(fact) : token_at(text, at));
        holds(value.has_value() == (fact.integer == Integer::yes), fact, "a token called an integer is one");
    }
    // A cut token's 33rd byte must exist and be non-blank. Its quoted bytes must be either the
    // full 32 or not given at all.
    if (fact.cut == TokenCut::yes)
        holds(at + MOST < text.size() && (fact.byte_count == MOST || fact.byte_count == 0) && !blank(text.at(at + MOST)) &&
                  token_at(text, at).size() == MOST,
              fact, "a token called cut runs past 32 bytes");
    // A negative unread means no count was stated. Otherwise it counts every byte after the 0x1A:
    // a 0x1A at 39 in a 50-byte file leaves 10.
    if (fact.unread >= 0 && fact.mark == Mark::end_mark)
        holds(static_cast<std::size_t>(fact.unread) == text.size() - at - 1, fact,
              "the bytes never read after a 0x1A are counted right");
}

bool values_match(const Fact& fact, const Line& line)
{
    // The line must hold at least value_count tokens, each an integer. Only the first VALUES_SHOWN
    // are compared with the fact's values, in order; later tokens only have to be integers.
    if (line.tokens.size() < static_cast<std::size_t>(fact.value_count))
        return false;
    for (int i = 0; i < fact.value_count; ++i) {
        const Token& token = line.tokens[static_cast<std::size_t>(i)];
        if (!token.value || (i < VALUES_SHOWN && *token.value != fact.values[i]))
            return false;
    }
    return true;
}

// Counts tokens equal to value among the first first_count tokens; a token with no value never
// matches. Passing a token's own index gives 0 exactly when that token is the value's first
// occurrence.
int times_in(const Line& line, std::int32_t value, std::size_t first_count)
{
    int times = 0;
    for (std::size_t i = 0; i < first_count && i < line.tokens.size(); ++i)
        times += line.tokens[i].value == value;
    return times;
}

// A list that a fact states, against the one the bytes give: its count
// whole, its first entries each.
void holds_list(const Fact& fact, const std::vector<ValueEntry>& expected, const char* rule)
{
    // The count must match in full and the list must not be empty. Only the first VALUES_SHOWN
    // entries are compared field by field.
    holds(static_cast<std::size_t>(fact.entry_count) == expected.size() && !expected.empty(), fact, rule);
    for (std::size_t i = 0; i < expected.size() && i < static_cast<std::size_t>(VALUES_SHOWN); ++i) {
        const ValueEntry& a = fact.entries[i];
        const ValueEntry& b = expected[i];
        holds(a.value == b.value && a.place == b.place && a.times == b.times && a.other_times == b.other_times, fact,
              rule);
    }
}

void check_fact(const Fact& fact, const FileBytes& files)
{
    bool answer_side = fact.side == FileSide::answer;
    // text is the file of the fact's own side. answer and output are both kept for facts that
    // compare the two files.
    const Text text{answer_side ? files.answer : files.output};
    const Text answer{files.answer};
    const Text output{files.output};
    check_fields(fact, text, answer_side ? files.answer_read : files.output_read);
    std::size_t at = fact.at.offset;
    // The first line as this side reads it, shared by the checks below.
    const Line line = first_line(text, answer_side);
    // A line said to end must hold exactly the stated values and end at the fact's position.
    auto ends_line = [&] {
        holds(values_match(fact, line) && line.tokens.size() == static_cast<std::size_t>(fact.value_count), fact,
              "a line said to end holds the values stated");
        holds(line.end == at, fact, "a line ends where stated");
    };
    // A line said to go on must hold the stated values, then a further token at the fact's
    // position whose 1-based number is count: after 3 values, the next token is the 4th.
    auto goes_on = [&] {
        holds(values_match(fact, line), fact, "a line holds the values stated");
        holds(line.tokens.size() > static_cast<std::size_t>(fact.value_count) &&
                  line.tokens[static_cast<std::size_t>(fact.value_count)].offset == at && fact.count == fact.value_count + 1,
              fact, "a line goes on with its next token where stated, counted right");
    };
    switch (fact.id) {
    case FactId::first_line_ends:
    case FactId::first_line_empty:
        ends_line();
        break;
    case FactId::output_empty: holds(text.size() == 0, fact, "an empty file is empty"); break;
    case FactId::first_line_goes_on_value:
    case FactId::first_line_goes_on_other:
    case FactId::first_line_goes_on:
    case FactId::answer_line_has_value:
    case FactId::answer_line_holds_more:
    case FactId::answer_line_goes_on_other:
    case FactId::answer_line_goes_on:
        goes_on();
        break;
    case FactId::lf_runs_on:
        // The LF must lie among the blanks between at and at2, inside the first line and after a
        // value on it, so the line really does run on past it.
        holds(all_blank(text, at, fact.at2.offset) && at < line.end, fact,
              "an LF said to make the line run on lies in the blanks before what follows");
        holds(!line.tokens.empty() && line.tokens.front().offset < at, fact, "a value comes before that LF");
        break;
    case FactId::lf_blank: holds(at < line.end, fact, "an LF read as a blank lies inside the first line"); break;
    case FactId::hexadecimal: {
        // A sign may come before the "$", and the token must read as the fact's value.
        std::string token = token_at(text, at);
        std::size_t i = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
        holds(i < token.size() && token[i] == '$' && number(token) == fact.value, fact,
              "a hexadecimal token is one and reads as stated");
        break;
    }
    case FactId::cut_in_line:
    case FactId::cut_in_line_far:
        // A cut token on the first line must begin before the line's end and run past 32 non-blank
        // bytes.
        holds(at < line.end, fact, "a cut token of a first line lies on it");
        holds(at + MOST < text.size() && !blank(text.at(at + MOST)) && token_at(text, at).size() == MOST, fact,
              "a token called cut runs past 32 bytes");
        break;
    case FactId::cut_part_b:
        // For a cut part (b) answer, only the run length is checked.
        holds(at + MOST < text.size() && !blank(text.at(at + MOST)) && token_at(text, at).size() == MOST, fact,
              "a token called cut runs past 32 bytes");
        break;
    case FactId::part_a_right:
    case FactId::part_a_wrong: {
        // Part (a) compares the answer's first line, read after its leading blanks, with the
        // output's first line read from offset 0.
        Line answers = first_line(answer, true);
        Line outputs = first_line(output, false);
        // Tells whether a value appears anywhere on the output's first line; once or many times
        // count the same.
        auto on_output = [&](std::int32_t value) {
            for (const Token& token : outputs.tokens)
                if (token.value == value)
                    return true;
            return false;
        };
        if (fact.id == FactId::part_a_wrong) {
            // count is the 1-based place, on the answer's line, of the missing value that decides
            // the verdict, and value is that value.
            std::size_t k = static_cast<std::size_t>(fact.count);
            holds(k >= 1 && k <= answers.tokens.size() && answers.tokens[k - 1].value == fact.value, fact,
                  "a value said to be the answer's kth is");
            holds(!on_output(fact.value), fact, "a value called missing is missing");
            holds(static_cast<std::size_t>(fact.value_count) == answers.tokens.size(), fact,
                  "the answer's first line holds as many values as stated");
            // The expected list holds every answer value that is not on the output's line, in
            // answer order, each with its place, times 1 and other_times 0.
            std::vector<ValueEntry> missing;
            for (std::size_t i = 0; i < answers.tokens.size(); ++i)
                if (!on_output(*answers.tokens[i].value))
                    missing.push_back(ValueEntry{*answers.tokens[i].value, static_cast<std::uint8_t>(i + 1), 1, 0});
            holds_list(fact, missing, "every missing value is listed, at its place, in order");
            // The deciding value must lead the list.
            holds(fact.entries[0].place == fact.count, fact, "the first missing value listed is the one that decides");
        } else {
            // For a right part (a), each of the answer's stated values must appear on the output's
            // line.
            holds(values_match(fact, answers), fact, "the answer's values are as stated");
            for (int i = 0; i < fact.value_count; ++i)
                holds(answers.tokens[static_cast<std::size_t>(i)].value &&
                          on_output(*answers.tokens[static_cast<std::size_t>(i)].value),
                      fact, "each value said to be on the output's first line is");
        }
        break;
    }
    case FactId::part_a_extra:
    case FactId::part_a_repeated:
    case FactId::answer_first_line: {
        Line answers = first_line(answer, true);
        Line outputs = first_line(output, false);
        // answer_first_line only restates the answer's line, so it needs no comparison with the
        // output.
        if (fact.id == FactId::answer_first_line) {
            holds(values_match(fact, answers) && answers.tokens.size() == static_cast<std::size_t>(fact.value_count),
                  fact, "the answer's first line holds the values stated");
            break;
        }
        // Extra and repeated values are stated only when both first lines hold the same number of
        // values.
        holds(answers.tokens.size() == outputs.tokens.size(), fact, "part (a) is graded on lines of equal counts");
        std::vector<ValueEntry> expected;
        // The output's line is walked in order, so entries come in output order with 1-based
        // places.
        for (std::size_t i = 0; i < outputs.tokens.size(); ++i) {
            std::int32_t value = *outputs.tokens[i].value;
            int on_answer = times_in(answers, value, answers.tokens.size());
            int on_output = times_in(outputs, value, outputs.tokens.size());
            auto place = static_cast<std::uint8_t>(i + 1);
            // An extra value is an output value that the answer's line never holds.
            if (fact.id == FactId::part_a_extra && on_answer == 0)
                expected.push_back(ValueEntry{value, place, 1, 0});
            // A repeated value is listed once, at its first place, when the answer holds it and
            // the output holds it more times. Example: output "5 5 5 7" against answer "5 7 8 9"
            // gives one entry: 5, place 1, 3 times, once on the answer.
            if (fact.id == FactId::part_a_repeated && times_in(outputs, value, i) == 0 && on_answer > 0 &&
                on_output > on_answer)
                expected.push_back(ValueEntry{value, place, static_cast<std::uint8_t>(on_output),
                                              static_cast<std::uint8_t>(on_answer)});
        }
        holds_list(fact, expected, "the output's values listed are every one that the fact's kind names");
        break;
    }
    case FactId::score:
        // Part (a) earns 0 or 6 and part (b) 0 or 4, and the score is their sum, so at most 10.
        holds((fact.value == 0 || fact.value == 6) && (fact.value2 == 0 || fact.value2 == 4) &&
                  fact.value + fact.value2 == fact.score,
              fact, "the score is the sum of the parts' points");
        break;
    case FactId::warn_long_number:
    case FactId::warn_hexadecimal:
    case FactId::warn_more_after_answer: {
        // The token there is one the grader reads (on line 1, or the part
        // (b) answer) or, for more answers, one it never reads.
        std::size_t data_end = std::min(text.size(), text.bytes.find(static_cast<char>(MARK)));
        holds(at < data_end, fact, "a warned token lies within the data");
        // run marks the end of the whole non-blank run at the position, not just its first 32
        // bytes.
        std::size_t run = at;
        while (run < data_end && !blank(text.at(run)))
            ++run;
        // The part (b) answer, found after the first line of this same file.
        std::optional<Token> answer_b = part_b(text, line);
        bool on_line = false;
        for (const Token& token : line.tokens)
            on_line = on_line || token.offset == at;
        bool is_part_b = answer_b && answer_b->offset == at;
        if (fact.id == FactId::warn_more_after_answer) {
            // A further answer must be an integer of at most 32 bytes that comes after the part
            // (b) answer.
            holds(answer_b && at > answer_b->offset && fact.integer == Integer::yes && number(token_at(text, at)) &&
                      run - at <= MOST,
                  fact, "more answers are an integer after the part (b) answer");
            // Starts at the part (b) answer and steps over its run, then checks each run up to the
            // warned one.
            std::size_t p = answer_b ? answer_b->offset : 0;
            while (p < at && !blank(text.at(p)))
                ++p;
            for (;;) {
                while (p < at && blank(text.at(p)))
                    ++p;
                if (p >= at)
                    break;
                std::size_t end = p;
                while (end < at && !blank(text.at(end)))
                    ++end;
                // Every run between the part (b) answer and the warned one must be either too long
                // or not an integer, so the warned one is the first integer after it.
                holds(end - p > MOST || !number(token_at(text, p)), fact, "more answers are the first integer after it");
                p = end;
            }
            break;
        }
        // The other two warnings are about a number the grader reads: one on the first line, or
        // the part (b) answer.
        holds(on_line || is_part_b, fact, "a warned number is one the grader reads");
        holds(is_part_b == (fact.role == Role::part_b_answer), fact, "a warned number's role is right");
        if (fact.id == FactId::warn_long_number) {
            // The stated count is the whole run's length in bytes and must be above 32. Whether it
            // is an integer, and its value, refer to its first 32 bytes.
            holds(static_cast<std::size_t>(fact.count) == run - at && run - at > MOST, fact,
                  "a long number is as long as stated, and longer than 32 bytes");
            holds((fact.integer == Integer::yes) == number(token_at(text, at)).has_value() &&
                      (fact.integer != Integer::yes || fact.value == *number(token_at(text, at))),
                  fact, "a long number's first 32 bytes read as stated");
        } else {
            // The hexadecimal warning uses the same test as the hexadecimal fact.
            std::string token = token_at(text, at);
            std::size_t i = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
            holds(i < token.size() && token[i] == '$' && number(token) == fact.value, fact,
                  "a hexadecimal number begins with \"$\" and reads as stated");
        }
        break;
    }
    case FactId::warn_repeated_values: {
        std::vector<ValueEntry> expected;
        // Every token on the first line must be an integer. Each value found more than once is
        // listed once, at its first place, with its total count. Example: "4 9 4 4 9" gives 4 at
        // place 1 three times and 9 at place 2 twice.
        for (std::size_t i = 0; i < line.tokens.size(); ++i) {
            holds(line.tokens[i].value.has_value(), fact, "a line with repeated values is one of integers");
            std::int32_t value = *line.tokens[i].value;
            int times = times_in(line, value, line.tokens.size());
            if (times > 1 && times_in(line, value, i) == 0)
                expected.push_back(ValueEntry{value, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(times), 0});
        }
        holds_list(fact, expected, "every value the first line repeats is listed, with its count");
        break;
    }
    case FactId::warn_end_mark:
        // The warned 0x1A must be the file's first, and at least one byte must follow it.
        holds(text.bytes.find(static_cast<char>(MARK)) == at && at + 1 < text.size(), fact,
              "a 0x1A warned about is the first, with bytes after it");
        break;
    case FactId::warn_mixed_line_ends: {
        std::size_t data_end = std::min(text.size(), text.bytes.find(static_cast<char>(MARK)));
        // at2 is the first lone LF, and at is the first CR LF.
        std::size_t lf = fact.at2.offset;
        // at must be the first CR LF in the whole file, with both of its bytes before the data
        // end.
        holds(at + 1 < data_end && text.at(at) == CR && text.at(at + 1) == LF && text.bytes.find("\r\n") == at, fact,
              "the first CR LF is where stated");
        holds(lf < data_end && text.at(lf) == LF && (lf == 0 || text.at(lf - 1) != CR), fact, "an LF alone is one");
        // No LF before at2 may stand alone.
        for (std::size_t i = 0; i < lf; ++i)
            holds(text.at(i) != LF || (i > 0 && text.at(i - 1) == CR), fact, "the LF alone stated is the first");
        break;
    }
    case FactId::part_b_wrong:
    case FactId::part_b_right: {
        // The output's token at at must read as the fact's value; a token that is not an integer
        // fails this.
        holds(number(token_at(text, at)) == fact.value, fact, "the output's part (b) answer reads as stated");
        std::optional<Token> expected = part_b(answer, first_line(answer, true));
        // An answer file with no part (b) token counts as 0. If it has such a token, that token
        // must be an integer.
        std::int32_t expected_value = expected && expected->value ? *expected->value : 0;
        holds(!expected || expected->value, fact, "the answer's part (b) answer is an integer");
        holds(expected_value == fact.value2, fact, "the answer's part (b) answer reads as stated");
        // The fact's kind must agree with whether the two values are equal.
        holds((fact.value == fact.value2) == (fact.id == FactId::part_b_right), fact, "right is equal, wrong is not");
        break;
    }
    case FactId::part_b_counts_zero:
        // Checked on the fact's own side, with that side's first line read the way that side reads
        // it.
        holds(!part_b(text, first_line(text, answer_side)), fact, "a file said to hold nothing after line 1 does not");
        break;
    case FactId::not_an_integer:
        holds(!number(fact.read_failed_after ? quoted_token(fact) : token_at(text, at)), fact,
              "a token said to be no integer is none");
        // For a first-line value, count is its 1-based place on the line, and that token must
        // start at at.
        if (fact.role == Role::first_line_value) {
            std::size_t k = static_cast<std::size_t>(fact.count);
            holds(k >= 1 && k <= line.tokens.size() && line.tokens[k - 1].offset == at, fact,
                  "a value's number on its line is right");
        }
        break;
    case FactId::why_refused: {
        // The token as the fact quoted it when a read failed after it, otherwise as the file gives
        // it.
        std::string token = fact.read_failed_after ? quoted_token(fact) : token_at(text, at);
        std::size_t i = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
        bool hex = i < token.size() && token[i] == '$';
        holds(hex == fact.hexadecimal_token, fact, "a token called hexadecimal is one");
        // digits is where the digits should start: past a sign and past a "$", if either is
        // present.
        std::size_t digits = i + (hex ? 1 : 0);
        auto is_digit = [&](char c) {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };
        // first_bad is the first byte that is not a digit of the token's base, or the token's size
        // if every byte is. Example: "12x4" at offset 50 gives first_bad 2, so at2 must be 52.
        std::size_t first_bad = digits;
        while (first_bad < token.size() && is_digit(token[first_bad]))
            ++first_bad;
        switch (fact.fault) {
        // A lone sign must be a one-byte token made of just the sign.
        case NumberFault::sign_only: holds(i == 1 && token.size() == 1, fact, "a lone sign is alone"); break;
        case NumberFault::no_hex_digit:
            holds(hex && token.size() == digits, fact, "a \"$\" with no digit has none");
            break;
        case NumberFault::bad_digit:
            holds(fact.at2.offset == at + first_bad && first_bad < token.size(), fact,
                  "the byte named as no digit is the first that is none");
            break;
        case NumberFault::too_large:
            // A number called too large must have only digits after the prefix, at least one of
            // them, and still be refused by number().
            holds(first_bad == token.size() && token.size() > digits && !number(token), fact,
                  "a number called too large is all digits and too large");
            break;
        case NumberFault::none: holds(false, fact, "a refused token has a reason"); break;
        }
        break;
    }
    case FactId::read_failed_in_token:
    case FactId::output_unreadable:
    case FactId::answer_unreadable: {
        // The last read of that file is the one that failed, and began there.
        const std::string name = answer_side ? "tamor.rez" : "tamoret.out";
        const fake_host::CallRecord* last = nullptr;
        // Only the last read call on that file counts; it is taken to be the one that failed.
        for (const fake_host::CallRecord& call : files.calls)
            if (call.call == fake_host::Call::read && call.name == name)
                last = &call;
        holds(last != nullptr && last->position == at, fact, "a failed read began where stated");
        // Bytes taken before the failed read must sit just before at in the file: 3 bytes with at
        // 20 must equal bytes 17 to 19.
        if (fact.id == FactId::read_failed_in_token && fact.byte_count > 0)
            holds(at >= fact.byte_count && text.bytes.compare(at - fact.byte_count, fact.byte_count,
                                                              quoted_token(fact)) == 0,
                  fact, "the bytes taken before a failed read are the file's");
        break;
    }
    case FactId::mark_after_answer:
        // The byte before the 0x1A must be non-blank, so the 0x1A follows the answer with no gap.
        holds(at > 0 && !blank(text.at(at - 1)), fact, "a 0x1A right after an answer follows it");
        break;
    case FactId::part_b_missing_mark_in_line:
    case FactId::part_b_missing_no_cr:
    case FactId::check_one_line:
    case FactId::check_line_one_mark:
        // No CR may come before at, so the line ending there is the file's only line.
        holds(crs_before(text, at) == 0, fact, "no CR comes before the end of a file's only line");
        if (fact.id == FactId::check_one_line)
            holds(values_match(fact, line) && line.tokens.size() == static_cast<std::size_t>(fact.value_count), fact,
                  "a one-line file holds the values stated");
        break;
    case FactId::part_b_missing_mark_after_line:
    case FactId::part_b_missing_end_after_line: {
        // at2 is the CR that ends the first line, and at must come right after it or after a CR
        // LF: a CR at 10 allows 11, or 12 if byte 11 is an LF.
        std::size_t from = fact.at2.offset;
        bool line_end = from < text.size() && text.at(from) == CR &&
                        (at == from + 1 || (at == from + 2 && text.at(from + 1) == LF));
        holds(line_end, fact, "only a line end comes between the first line and what follows");
        break;
    }
    case FactId::part_b_missing_blanks_mark:
    case FactId::part_b_missing_blanks_end:
        // The blanks must start at the first line's end and run up to at.
        holds(all_blank(text, fact.at2.offset, at) && fact.at2.offset == line.end, fact,
              "only blanks and line ends follow the first line");
        break;
    case FactId::check_no_part_b_mark:
    case FactId::check_no_part_b_end:
        holds(fact.at2.offset < text.size() && text.at(fact.at2.offset) == CR && crs_before(text, fact.at2.offset) == 0,
              fact, "line 1's CR is where stated");
        holds(all_blank(text, fact.at2.offset, at), fact, "only blanks and line ends follow line 1");
        break;
    case FactId::answer_starts_with_mark: holds(at == 0, fact, "a file that begins with a 0x1A does"); break;
    case FactId::answer_blanks_then_mark:
    case FactId::answer_only_blanks:
        holds(all_blank(text, 0, at), fact, "only blanks come before");
        break;
    case FactId::answer_empty: holds(text.size() == 0, fact, "an empty file is empty"); break;
    case FactId::check_blank_first_line:
        holds(all_blank(text, 0, at) && crs_before(text, at) == 0, fact, "line 1 holds only blanks");
        break;
    default: break;
    }
}

// Works out from the answer file alone which warnings are due, and requires each warning kind to
// be listed exactly when it is due.
void warnings_complete(const FactList& warnings, const std::string& answer)
{
    const Text text{answer};
    std::size_t data_end = std::min(text.size(), answer.find(static_cast<char>(MARK)));
    auto warned = [&](FactId id) {
        for (int i = 0; i < warnings.count; ++i)
            if (warnings.fact[i].id == id)
                return true;
        return false;
    };
    // run_end stops at a blank or at the data end, not after 32 bytes.
    auto run_end = [&](std::size_t p) {
        while (p < data_end && !blank(text.at(p)))
            ++p;
        return p;
    };
    // A token counts as hexadecimal when it has an optional sign, then "$", and number() accepts
    // it.
    auto hexadecimal = [&](std::size_t at) {
        std::string token = token_at(text, at);
        std::size_t i = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
        return i < token.size() && token[i] == '$' && number(token).has_value();
    };
    const Line line = first_line(text, true);
    std::optional<Token> answer_b = part_b(text, line);
    bool long_number = false;
    bool hex = false;
    // The tokens the grader reads: those of the first line, plus the part (b) answer.
    std::vector<Token> read = line.tokens;
    if (answer_b)
        read.push_back(*answer_b);
    for (const Token& token : read) {
        // Tokens that begin after a blank: the rest of a cut one is not warned again.
        if (token.offset > 0 && !blank(text.at(token.offset - 1)))
            continue;
        // Any run longer than 32 bytes among them makes the long-number warning due.
        long_number = long_number || run_end(token.offset) - token.offset > MOST;
        hex = hex || hexadecimal(token.offset);
    }
    // Any two equal values on the first line make the repeated-values warning due, wherever they
    // stand.
    bool repeated = false;
    for (std::size_t i = 0; i < line.tokens.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            repeated = repeated || line.tokens[i].value == line.tokens[j].value;
    bool more = false;
    if (answer_b) {
        // Steps over the part (b) answer's own run, then stops at the first run that is an integer
        // of at most 32 bytes; longer runs and runs that are not integers are passed over.
        for (std::size_t p = run_end(answer_b->offset); p < data_end && !more;) {
            if (blank(text.at(p))) {
                ++p;
                continue;
            }
            more = run_end(p) - p <= MOST && number(token_at(text, p)).has_value();
            p = run_end(p);
        }
    }
    bool crlf = false;
    bool lone_lf = false;
    // Only LFs before the data end count. An LF right after a CR makes a CR LF; any other LF
    // stands alone.
    for (std::size_t i = 0; i < data_end; ++i)
        if (text.at(i) == LF)
            (i > 0 && text.at(i - 1) == CR ? crlf : lone_lf) = true;
    // Each warning kind paired with whether it is due. warn_end_mark is due when a 0x1A has at
    // least one byte after it, which data_end + 1 < size expresses.
    const struct {
        FactId id;
        bool expected;
        const char* rule;
    } kinds[] = {
        {FactId::warn_long_number, long_number, "a number longer than 32 bytes is warned about"},
        {FactId::warn_hexadecimal, hex, "a \"$\" hexadecimal number is warned about"},
        {FactId::warn_repeated_values, repeated, "values repeated on the first line are warned about"},
        {FactId::warn_end_mark, data_end + 1 < text.size(), "a 0x1A before the end is warned about"},
        {FactId::warn_mixed_line_ends, crlf && lone_lf, "CR LF mixed with LF alone is warned about"},
        {FactId::warn_more_after_answer, more, "an integer after the part (b) answer is warned about"},
    };
    // An otherwise blank fact carries the id into holds, so a failure report names the warning
    // kind; its side and offset are those of a value-initialised Fact.
    Fact none{};
    for (const auto& kind : kinds) {
        none.id = kind.id;
        holds(warned(kind.id) == kind.expected, none, kind.rule);
    }
}

} // namespace

void check_facts(const FactList& facts, const FileBytes& files)
{
    // Facts are checked in list order, and the first false one ends the process.
    for (int i = 0; i < facts.count; ++i)
        check_fact(facts.fact[i], files);
}

void check_warnings_complete(const FactList& warnings, const std::string& answer)
{
    // The public entry point for the warning check, kept apart from check_facts.
    warnings_complete(warnings, answer);
}
