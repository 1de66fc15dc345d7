// The facts in words: each language's table gives a fact's sentence, and
// the pieces that read the same in every language are made here once.
#include "explain/explain.h"
#include "explain/text.h"
#include "explain/wording.h"

#include "textio/fatal.h"
#include "textio/input.h"

namespace {

// Romanian has a table of its own; English, and any value the switch does not name, falls through
// to the English table after it.
const WordingTable& table_of(Language language)
{
    switch (language) {
    case Language::ro: return WORDING_RO;
    case Language::en: break;
    }
    return WORDING_EN;
}

// A linear search by id. A table with no sentence for the id gives an empty pattern, so that fact
// renders as a lone line end.
const char* pattern_of(const WordingTable& table, FactId id)
{
    for (std::size_t i = 0; i < table.sentence_count; ++i)
        if (table.sentences[i].id == id)
            return table.sentences[i].pattern;
    return "";
}

// Copies the pattern byte by byte. Each "{name}" is replaced by what the table's argument gives
// for that name and this fact, and a '{' with no '}' after it is copied as it stands. For example,
// "{a} b" gives argument(fact, "a"), then " b", then the line end that closes every sentence.
std::string sentence(const WordingTable& table, const Fact& fact)
{
    TextView pattern = pattern_of(table, fact.id);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        std::size_t close = pattern[i] == '{' ? pattern.find('}', i) : TextView::npos;
        if (close == TextView::npos) {
            text += pattern[i];
            continue;
        }
        text += table.argument(fact, pattern.substr(i + 1, close - i - 1));
        i = close;
    }
    text += '\n';
    return text;
}

} // namespace

// Quotes bytes the way the explanations show them: CR and LF as \r and \n, a quote or backslash
// behind a backslash, printable ASCII as is, and any other byte as \x with two lowercase hex
// digits, so 0x1A reads \x1a.
std::string quoted_bytes(const std::uint8_t* bytes, std::size_t count)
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

// Empty when the spot carries no context; otherwise the quoted bytes before and after it, joined
// by " | " in parentheses.
std::string context_text(const Spot& s)
{
    if (!s.context)
        return "";
    return concat({" (", quoted_bytes(s.before, s.before_length), " | ", quoted_bytes(s.after, s.after_length), ")"});
}

// Gives four hex digits per value, high nibble first, unit before offset, with a colon between
// them. Unit 1 and offset 0x52 give 0001:0052.
std::string place_code(FailingPlace place)
{
    std::string code;
    for (std::uint16_t value : {place.unit, place.offset}) {
        if (!code.empty())
            code += ':';
        for (int shift = 12; shift >= 0; shift -= 4)
            code += HEX_DIGITS[(value >> shift) & 0xF];
    }
    return code;
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Only the exact names "en" and "ro" are known. On any other name, *language is left as it was and
// false is returned.
bool language_named(TextView name, Language* language)
{
    if (name == "en")
        *language = Language::en;
    else if (name == "ro")
        *language = Language::ro;
    else
        return false;
    return true;
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides alone. "ro" followed
// by nothing, '_', '.' or '@' gives Romanian, and anything else gives English, so an LC_ALL of "C"
// wins over a Romanian LANG.
Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang)
{
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value == nullptr || *value == '\0')
            continue;
        TextView locale = value;
        bool romanian = locale.substr(0, 2) == "ro" &&
                        (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
        return romanian ? Language::ro : Language::en;
    }
    return Language::en;
}

std::string code_text(std::uint16_t code, Language language)
{
    return table_of(language).code_text(code);
}

std::string render_facts(const FactList& facts, Language language)
{
    const WordingTable& table = table_of(language);
    std::string text;
    for (int i = 0; i < facts.count; ++i)
        text += sentence(table, facts.fact[i]);
    return text;
}

std::string explain_run(const RunSnapshot& run, const ExplainFacts& facts, Language language)
{
    return render_facts(facts_of_run(run, facts), language);
}

std::string explain_answer_check(const RunSnapshot& run, const ExplainFacts& facts, Language language)
{
    return render_facts(facts_of_answer_check(run, facts), language);
}

// Gives the step's name with its code in parentheses when the place is listed, and otherwise the
// unnamed text followed by the code.
std::string place_text(const PlaceName* names, std::size_t count, FailingPlace place, TextView unnamed)
{
    std::string code = place_code(place);
    for (std::size_t i = 0; i < count; ++i)
        if (names[i].place == place)
            return concat({names[i].step, " (", code, ")"});
    return concat({unnamed, " ", code});
}
