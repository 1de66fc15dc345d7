#include "explain/lines.h"

#include <cstring>

#include "grader/grading.h"

namespace {

// A position that a file's records name. reach: the end of the token that
// begins there (the offset itself for any other position); a token holds
// no line end, so every byte of it is on the line of its last one.
struct NamedPosition {
    std::uint64_t offset;
    std::uint64_t reach;
};

void add_named(NamedPosition* named, int* count, std::uint64_t offset, std::uint64_t reach)
{
    named[(*count)++] = NamedPosition{offset, reach};
}

// Every position the text layer's records hold: of the positions an
// explanation names, all those that may lie in a block gone by its end.
int named_positions(const ScanLog& log, NamedPosition* named)
{
    int count = 0;
    for (const ScanRecord* scan : {&log.line_seek, &log.file_seek, &log.token_scan}) {
        if (scan->end == ScanEnd::none)
            continue;
        add_named(named, &count, scan->start, scan->start);
        add_named(named, &count, scan->stop, scan->stop);
    }
    const ScanRecord& token = log.token_scan;
    if (token.end != ScanEnd::none && log.token_length > 0) {
        std::uint64_t start = token.stop - log.token_length;
        add_named(named, &count, start, token.stop);
        if (log.token_fault != NumberFault::none)
            add_named(named, &count, start + log.fault_index, token.stop);
    }
    for (const TokenPlace* place : {&log.first_hex_token, &log.first_cut_token})
        if (place->length > 0)
            add_named(named, &count, place->offset, place->offset + place->length);
    return count;
}

// The place of a named position from the book's block, next being the
// byte after the block (or NEXT_*).
LinePlace place_from_block(const LineBook& book, const NamedPosition& named, int next)
{
    const LineCount& before = book.before_block;
    std::uint64_t end = before.offset + book.block_length;
    if (named.offset >= before.offset && named.offset <= end) {
        LineCount count = before;
        std::size_t length = static_cast<std::size_t>(named.offset - before.offset);
        count_lines(&count, book.block, length);
        return place_after(count, length < book.block_length ? book.block[length] : next);
    }
    // A token that began in an earlier block and runs into this one: no line
    // end lies between its start and the block's.
    if (named.offset < before.offset && named.reach >= before.offset && !before.after_cr &&
        before.line_start <= named.offset)
        return LinePlace{static_cast<std::int64_t>(before.line),
                         static_cast<std::int64_t>(named.offset - before.line_start + 1)};
    return LinePlace{0, 0};
}

const KeptPlace* kept_at(const LineBook& book, std::uint64_t offset)
{
    for (int i = 0; i < book.place_count; ++i)
        if (book.places[i].offset == offset)
            return &book.places[i];
    return nullptr;
}

// Before the book's block leaves: the places of what the records name in
// it, beside those kept before that they still name.
void note_places(LineBook& book, const ScanLog& log, int next)
{
    NamedPosition named[PLACES_KEPT];
    int named_count = named_positions(log, named);
    // Most blocks pass with nothing named in them (the blank lines of a
    // long file): they cost a look at the records and no more.
    bool named_here = false;
    for (int i = 0; i < named_count; ++i)
        named_here = named_here || named[i].reach >= book.before_block.offset;
    if (!named_here)
        return;
    KeptPlace places[PLACES_KEPT];
    int count = 0;
    for (int i = 0; i < named_count; ++i) {
        bool listed = false;
        for (int j = 0; j < count; ++j)
            listed = listed || places[j].offset == named[i].offset;
        if (listed)
            continue;
        const KeptPlace* kept = kept_at(book, named[i].offset);
        LinePlace place = kept != nullptr ? kept->place : place_from_block(book, named[i], next);
        if (place.line > 0)
            places[count++] = KeptPlace{named[i].offset, place};
    }
    std::memcpy(book.places, places, sizeof places);
    book.place_count = count;
}

// Every block of a file passes here in the adapter, so its line ends are
// counted eight bytes at a time in a 64-bit word, whatever the compiler
// makes of plain loops.
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;
constexpr std::uint64_t LOW_SEVEN_BITS = EACH_BYTE * 0x7F;

// The top bit of each byte of word that equals value, and no other bit:
// no carry crosses a byte, as (x & 0x7F) + 0x7F stays within one.
std::uint64_t equal_bytes(std::uint64_t word, std::uint8_t value)
{
    std::uint64_t x = word ^ (EACH_BYTE * value);
    return ~(((x & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | x) & ~LOW_SEVEN_BITS;
}

// The line ends among bytes[0..length): each LF, and each CR that the next
// byte shows to be alone (a CR that ends them is settled later).
std::uint64_t line_ends_in(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t ends = 0;
    std::size_t i = 0;
    while (i + 9 <= length) {
        // Each byte of lanes counts the finds at its place, at most one a
        // word: after 16 words their sum still fits the top byte.
        std::uint64_t lanes = 0;
        for (int words = 0; words < 16 && i + 9 <= length; ++words, i += 8) {
            std::uint64_t word;
            std::uint64_t next;
            std::memcpy(&word, bytes + i, sizeof word);
            std::memcpy(&next, bytes + i + 1, sizeof next);
            lanes += (equal_bytes(word, LF) | (equal_bytes(word, CR) & ~equal_bytes(next, LF))) >> 7;
        }
        ends += (lanes * EACH_BYTE) >> 56;
    }
    for (; i < length; ++i)
        ends += bytes[i] == LF || (bytes[i] == CR && i + 1 < length && bytes[i + 1] != LF) ? 1 : 0;
    return ends;
}

} // namespace

void count_lines(LineCount* count, const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return;
    bool pending_ended = count->after_cr && bytes[0] != LF; // the CR before was a line end of its own
    std::size_t last = length;
    while (last > 0 && !(bytes[last - 1] == LF || (bytes[last - 1] == CR && last < length && bytes[last] != LF)))
        --last;
    if (last > 0)
        count->line_start = count->offset + last;
    else if (pending_ended)
        count->line_start = count->offset;
    count->line += line_ends_in(bytes, length) + (pending_ended ? 1 : 0);
    count->after_cr = bytes[length - 1] == CR;
    count->offset += length;
}

LinePlace place_after(const LineCount& count, int next)
{
    if (count.after_cr && next != LF) {
        if (next == NEXT_UNKNOWN)
            return LinePlace{0, 0};
        return LinePlace{static_cast<std::int64_t>(count.line + 1), 1};
    }
    return LinePlace{static_cast<std::int64_t>(count.line),
                     static_cast<std::int64_t>(count.offset - count.line_start + 1)};
}

LinePlace place_in_book(const LineBook& book, const ScanLog& log, std::int64_t size, std::uint64_t offset)
{
    if (!book.kept)
        return LinePlace{0, 0};
    if (const KeptPlace* kept = kept_at(book, offset))
        return kept->place;
    // A token the records name may begin before the block.
    NamedPosition named[PLACES_KEPT];
    int named_count = named_positions(log, named);
    NamedPosition position{offset, offset};
    for (int i = 0; i < named_count; ++i)
        if (named[i].offset == offset && named[i].reach > position.reach)
            position.reach = named[i].reach;
    std::uint64_t end = book.before_block.offset + book.block_length;
    int next = size >= 0 && end == static_cast<std::uint64_t>(size) ? NEXT_NONE : NEXT_UNKNOWN;
    return place_from_block(book, position, next);
}

void keep_lines(void* context, const std::uint8_t* bytes, std::uint16_t count)
{
    LineKeeper& keeper = *static_cast<LineKeeper*>(context);
    LineBook& book = keeper.book;
    if (count == 0)
        return;
    if (book.kept) {
        note_places(book, keeper.file->log, bytes[0]);
        count_lines(&book.before_block, book.block, book.block_length);
    }
    std::memcpy(book.block, bytes, count);
    book.block_length = count;
    book.kept = true;
}

void start_keeping_lines(RunLines* lines)
{
    lines->answer.file = &grading.reference_file;
    lines->answer.book = LineBook{};
    lines->answer.book.before_block = LINE_COUNT_START;
    lines->output.file = &grading.contestant_file;
    lines->output.book = LineBook{};
    lines->output.book.before_block = LINE_COUNT_START;
}
