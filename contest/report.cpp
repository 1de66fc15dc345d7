#include "contest/report.h"

#include <algorithm>
#include <cstdio>


namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Always two uppercase digits: 0x1B gives \x1B, from its high nibble 1 and its low nibble B.
void append_hex_byte(std::string* text, unsigned char byte)
{
    *text += "\\x";
    *text += HEX[byte >> 4];
    *text += HEX[byte & 0xF];
}

// The length of the valid UTF-8 sequence at the start of text; 0 if none.
std::size_t utf8_length(std::string_view text)
{
    // Bytes are read as unsigned so the comparisons below hold whether char is signed or not; text
    // must not be empty.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else
        return 0;
    // Only the second byte has a narrowed range. For ED A0 80 the A0 is above 0x9F, so 0 comes
    // back and each of the three bytes is escaped on its own.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The code point of a valid sequence.
unsigned code_point(std::string_view sequence)
{
    // Indexed by length, index 0 unused. For C2 9B: 0xC2 & 0x1F = 2, then (2 << 6) | 0x1B = 0x9B.
    static constexpr unsigned LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned code = static_cast<unsigned char>(sequence[0]) & LEAD_BITS[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

// The characters that reorder the text around them: a name holding one
// could show as another name.
bool is_direction_control(unsigned code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

} // namespace

std::string display_text(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8_length(text.substr(i));
        // After a lone C3 followed by a space, only the C3 is escaped and the space starts the
        // next step.
        if (length == 0 || (length == 1 && ((byte < 0x20 && byte != '\n') || byte == 0x7F))) {
            append_hex_byte(&shown, byte);
            ++i;
            continue;
        }
        std::string_view sequence = text.substr(i, length);
        unsigned code = code_point(sequence);
        // C1 controls too: a terminal may act on one (U+009B starts an
        // escape sequence), and a page shows none.
        if (is_direction_control(code) || (code >= 0x80 && code <= 0x9F)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            shown += escaped;
        } else
            shown += sequence;
        i += length;
    }
    return shown;
}

std::string html_text(std::string_view text)
{
    std::string html;
    for (char c : display_text(text)) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c; break;
        }
    }
    return html;
}

std::string json_string(std::string_view text)
{
    std::string json = "\"";
    for (char c : display_text(text)) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '<': json += "\\u003c"; break;
        case '>': json += "\\u003e"; break;
        case '&': json += "\\u0026"; break;
        default: json += c; break;
        }
    }
    json += '"';
    return json;
}
