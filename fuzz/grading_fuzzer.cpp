// libFuzzer target: one whole grading run per input, over the in-memory host.
//
// Input layout (all of it optional; missing header bytes read as 0):
//   [0]    flags: bits 0-1 the reference, bits 2-3 the contestant's file
//          (1 absent, 2 a directory, 0 or 3 a file); bit 4 standard output
//          is a character device; bit 5 the break key was pressed; bit 6
//          standard output takes at most [6] bytes per write; bit 7 the
//          contestant's file holds the reference's bytes (the answer file
//          graded against itself)
//   [1]    the failing call: value % 5 = none, open, read, close, write
//   [2]    which call of that kind fails (1 = the first; 0 = none)
//   [3..4] what it reports, little-endian (a code, HOST_DEVICE_FAILURE | n,
//          HOST_USER_BREAK)
//   [5]    bytes a failing write still takes
//   [6]    standard output's capacity per write, when bit 6 is set; else
//          the most bytes one read delivers (0: a whole block)
//   [7..8] the reference's length, little-endian, cut to what is left
//   then   the reference's bytes, then the contestant's.
// Any broken rule aborts, so libFuzzer keeps the input as a crash. Beside
// the run's own rules: what the text layer recorded matches the files'
// bytes; the verdict the run recorded is the one an independent account of
// its scans gives, and the one its output and status show; the explanation
// names that outcome; and every fact the explanations state holds against
// the files' bytes, as this file reads them by itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grader/grading.h"
#include "fuzz/fact_check.h"
#include "fuzz/run_account.h"
#include "explain/explain.h"
#include "tests/support/fake_host.h"
#include "textio/fatal.h"
#include "textio/output.h"

namespace {

constexpr std::size_t HEADER_SIZE = 9;
constexpr std::size_t MOST_VERDICT_BYTES = 88;
constexpr std::size_t REPORT_SIZE = 33;

enum class Presence { file, absent, directory };

Presence presence_of(unsigned bits)
{
    switch (bits & 3) {
    case 1: return Presence::absent;
    case 2: return Presence::directory;
    default: return Presence::file;
    }
}

void place(const char* name, Presence presence, const std::string& bytes)
{
    if (presence == Presence::file)
        fake_host::add_file(name, bytes);
    else if (presence == Presence::directory)
        fake_host::add_directory(name);
}

void require(bool holds, const char* rule)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }

// "Runtime error DDD at HHHH:HHHH." CR LF; the DDD as a number, or -1 when
// the line does not have that shape.
int report_digits(const std::string& line)
{
    const std::string start = "Runtime error ";
    if (line.size() != REPORT_SIZE || line.compare(0, start.size(), start) != 0)
        return -1;
    for (std::size_t i = 14; i < 17; ++i)
        if (!is_digit(line[i]))
            return -1;
    if (line.compare(17, 4, " at ") != 0 || line[25] != ':' || line.compare(30, 3, ".\r\n") != 0)
        return -1;
    for (std::size_t i : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u})
        if (!is_upper_hex(line[i]))
            return -1;
    return (line[14] - '0') * 100 + (line[15] - '0') * 10 + (line[16] - '0');
}

bool buffer_invariant_holds(const TextFile& file)
{
    return file.buffer_pos <= file.buffer_end && file.buffer_end <= TEXT_BUFFER_SIZE;
}

bool is_blank(unsigned char byte) { return byte <= 0x20; }

// A scan record agrees with the file: it moved forward, stayed inside the
// file, and the byte it names as its stop is the byte there.
bool scan_agrees(const ScanRecord& scan, const std::string& bytes)
{
    if (scan.end == ScanEnd::none)
        return scan.start == 0 && scan.stop == 0;
    if (scan.start > scan.stop || scan.stop > bytes.size())
        return false;
    unsigned char stop = scan.stop < bytes.size() ? static_cast<unsigned char>(bytes[scan.stop]) : 0;
    bool inside = scan.stop < bytes.size();
    switch (scan.end) {
    case ScanEnd::not_started: return scan.start == scan.stop;
    case ScanEnd::line_end: return inside && stop == 0x0D;
    case ScanEnd::end_mark: return inside && stop == 0x1A;
    case ScanEnd::other_blank: return inside && is_blank(stop) && stop != 0x0D && stop != 0x1A;
    case ScanEnd::non_blank: return inside && !is_blank(stop);
    case ScanEnd::data_end: return scan.stop == bytes.size();
    case ScanEnd::token_full:
    case ScanEnd::read_failed: return true;
    case ScanEnd::none: break;
    }
    return false;
}

// What a TextFile exposes about its reading matches the bytes it read.
void check_records(const TextFile& file, const std::string& bytes, const char* which)
{
    const ScanLog& log = file.log;
    std::uint64_t end = file.buffer_offset + file.buffer_end;
    require(end <= bytes.size(), which);
    require(bytes.compare(file.buffer_offset, file.buffer_end, reinterpret_cast<const char*>(file.buffer),
                          file.buffer_end) == 0,
            which);
    require(log.first_block_length <= bytes.size() &&
                bytes.compare(0, log.first_block_length, reinterpret_cast<const char*>(log.first_block),
                              log.first_block_length) == 0,
            which);
    require(scan_agrees(log.line_seek, bytes) && scan_agrees(log.file_seek, bytes) && scan_agrees(log.token_scan, bytes),
            which);
    const ScanRecord& scan = log.token_scan;
    std::size_t length = log.token_length;
    require(length <= TOKEN_MAX && length <= scan.stop && (scan.end != ScanEnd::token_full || length == TOKEN_MAX),
            which);
    require(length == 0 || bytes.compare(scan.stop - length, length, reinterpret_cast<const char*>(log.token),
                                         length) == 0,
            which);
    for (const TokenPlace* place : {&log.first_hex_token, &log.first_cut_token}) {
        bool holds = place->length == 0 || (place->offset + place->length <= bytes.size() &&
                                            !is_blank(static_cast<unsigned char>(bytes[place->offset])));
        require(holds, which);
    }
    // A cut that the text layer settled is the byte after the token.
    TokenPlace last{scan.stop - length, static_cast<std::uint8_t>(length), log.token_cut};
    for (const TokenPlace& place : {last, log.first_cut_token}) {
        if (place.length != TOKEN_MAX || place.cut == TokenCut::unseen)
            continue;
        std::uint64_t after = place.offset + place.length;
        bool cut = after < bytes.size() && !is_blank(static_cast<unsigned char>(bytes[after]));
        require(cut == (place.cut == TokenCut::yes), "a token called cut runs past 32 bytes, and only such a one");
    }
}

// The output of a verdict as the run's records tell it.
std::string verdict_output(const RunAccount& account)
{
    std::string text;
    if (account.part_a_line)
        text += account.part_a_right ? "Cerinta a corecta!6\r\n" : "Cerinta a incorecta!0\r\n";
    if (account.verdict == Verdict::part_b_right)
        text += "\r\n";
    return text + std::string(verdict_text(account.verdict)) + std::string(SCORE_LABEL) +
           std::to_string(account.score) + "\r\n";
}

// A phrase that the explanation of each outcome holds.
const char* named_outcome(const RunAccount& account)
{
    switch (account.end) {
    case RunEndKind::fatal: return "The grading run failed";
    case RunEndKind::interrupted: return "interrupted by the break key";
    default: break;
    }
    switch (account.verdict) {
    case Verdict::no_file: return "The output could not be opened";
    case Verdict::empty_reference: return "The answer file holds no value";
    case Verdict::bad_value: return " of the output's first line";
    case Verdict::count_differs: return "The answer file's first line ";
    case Verdict::no_part_b: return "Part (b) is missing";
    case Verdict::bad_part_b: return "output's part (b) answer";
    case Verdict::part_b_wrong: return "Part (b) is wrong";
    case Verdict::part_b_right: return "Part (b) is right";
    case Verdict::none: break;
    }
    return "?";
}

bool plain_lines(const std::string& text)
{
    if (text.empty() || text.back() != '\n' || text.find("\n\n") != std::string::npos || text[0] == '\n')
        return false;
    for (char c : text)
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            return false;
    return true;
}

// The facts in words in every language: one plain line per fact. (That
// every piece of every sentence is filled in, the tests check per table.)
void require_every_wording(const FactList& facts)
{
    for (Language language : {Language::en, Language::ro}) {
        const std::string text = render_facts(facts, language);
        require(facts.count == 0 || plain_lines(text), "each language's sentences are lines of printable text");
        require(static_cast<int>(std::count(text.begin(), text.end(), '\n')) == facts.count,
                "each language says each fact in one line");
        for (int i = 0; i < facts.count; ++i)
            require(render_facts(FactList{{facts.fact[i]}, 1}, language).size() > 1, "each language words each fact");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t header[HEADER_SIZE] = {};
    for (std::size_t i = 0; i < HEADER_SIZE && i < size; ++i)
        header[i] = data[i];
    const char* rest = reinterpret_cast<const char*>(data) + (size < HEADER_SIZE ? size : HEADER_SIZE);
    std::size_t rest_size = size < HEADER_SIZE ? 0 : size - HEADER_SIZE;
    std::size_t reference_size = static_cast<std::size_t>(header[7] | header[8] << 8);
    if (reference_size > rest_size)
        reference_size = rest_size;
    const std::string reference(rest, reference_size);
    const bool self_check = (header[0] & 0x80) != 0;
    const std::string contestant =
        self_check ? reference : std::string(rest + reference_size, rest_size - reference_size);

    fake_host::reset();
    place(REFERENCE_FILE_NAME, presence_of(header[0]), reference);
    place(CONTESTANT_FILE_NAME, presence_of(header[0] >> 2), contestant);
    fake_host::set_stdout_device((header[0] & 0x10) != 0);
    if ((header[0] & 0x20) != 0)
        fake_host::press_break();
    if ((header[0] & 0x40) != 0)
        fake_host::set_stdout_capacity(header[6]);
    else if (header[6] != 0)
        fake_host::set_read_chunk(header[6]);
    static constexpr fake_host::Call CALLS[] = {fake_host::Call::none, fake_host::Call::open, fake_host::Call::read,
                                                fake_host::Call::close, fake_host::Call::write};
    fake_host::Fault fault;
    fault.call = CALLS[header[1] % 5];
    fault.nth = header[2];
    fault.result = static_cast<HostResult>(header[3] | header[4] << 8);
    fault.partial = header[5];
    fake_host::set_fault(fault);
    // Told of every block, as the adapter's host is.
    static RunLines lines;
    start_keeping_lines(&lines);
    fake_host::watch_blocks(REFERENCE_FILE_NAME, keep_lines, &lines.answer);
    fake_host::watch_blocks(CONTESTANT_FILE_NAME, keep_lines, &lines.output);

    int status = fake_host::run([] {
        start_run();
        run_grading();
    });

    const fake_host::Stats& stats = fake_host::stats();
    const std::string& output = fake_host::output();
    require(status >= 0 && stats.exits == 1, "the run ends exactly once");
    require(buffer_invariant_holds(grading.reference_file), "reference buffer: 0 <= pos <= end <= 128");
    require(buffer_invariant_holds(grading.contestant_file), "contestant buffer: 0 <= pos <= end <= 128");
    require(fake_host::reads_after_end_mark(REFERENCE_FILE_NAME) == 0, "no read of the reference after 0x1A");
    require(fake_host::reads_after_end_mark(CONTESTANT_FILE_NAME) == 0, "no read of the contestant's file after 0x1A");

    bool reported = stats.put_bytes > 0;
    require(reported == is_failing_place(ending.failing_place), "a report line exactly when a step failed");
    if (reported) {
        require(stats.put_bytes == static_cast<int>(REPORT_SIZE) && output.size() >= REPORT_SIZE,
                "the report line is 33 bytes");
        require(report_digits(output.substr(output.size() - REPORT_SIZE)) == status,
                "the report line comes last and shows the exit status");
        require(output.size() - REPORT_SIZE <= MOST_VERDICT_BYTES, "at most 88 bytes before the report line");
    } else {
        require(output.size() <= MOST_VERDICT_BYTES, "at most 88 bytes of verdict lines");
    }

    check_records(grading.reference_file, reference, "the reference's records match its bytes");
    check_records(grading.contestant_file, contestant, "the contestant's records match its bytes");

    const RunSnapshot snapshot = take_run_snapshot(&lines);
    const RunAccount account = account_of_run(snapshot);
    require((account.end == RunEndKind::fatal) == reported, "a fatal end exactly when there is a report line");
    require(account.end == RunEndKind::verdict || account.end == RunEndKind::lost_verdict
                ? account.verdict != Verdict::none
                : account.verdict == Verdict::none,
            "a verdict is named exactly when one was reached");
    require(end_of_run(snapshot) == account.end, "the run's ending record tells how it ended");
    if (account.verdict != Verdict::none)
        require(snapshot.grading.verdict == account.verdict, "the verdict the run recorded is the one its scans tell");
    switch (account.end) {
    case RunEndKind::interrupted:
        require(status == USER_BREAK_STATUS, "an interrupted run ends with 255");
        break;
    case RunEndKind::lost_verdict:
        require(status == (account.code & 0xFF) && account.code != 0, "a lost verdict ends with its write's code");
        break;
    case RunEndKind::verdict: {
        require(status == 0, "a verdict ends with 0");
        // A character device may take less than asked without an error.
        bool cut_device_writes = (header[0] & 0x10) != 0 && (header[0] & 0x40) != 0;
        require(cut_device_writes || output == verdict_output(account),
                "the records tell the verdict, the score and the part (a) line written");
        break;
    }
    case RunEndKind::fatal:
        break;
    }

    ExplainFacts facts;
    facts.answer_size = static_cast<std::int64_t>(reference.size());
    facts.output_size = static_cast<std::int64_t>(contestant.size());
    const std::string why = explain_run(snapshot, facts);
    require(plain_lines(why), "the explanation is lines of printable text");
    require(why.find(named_outcome(account)) != std::string::npos, "the explanation names the outcome");
    bool after_part_a = account.verdict == Verdict::no_part_b || account.verdict == Verdict::bad_part_b ||
                        account.verdict == Verdict::part_b_wrong || account.verdict == Verdict::part_b_right;
    if (after_part_a)
        require(why.find(account.part_a_right ? "Part (a) is right" : "Part (a) is wrong") != std::string::npos,
                "the explanation names the part (a) result");

    // Every fact stated, against the bytes.
    const FileBytes files{reference, contestant, fake_host::calls(), fake_host::bytes_read(REFERENCE_FILE_NAME),
                          fake_host::bytes_read(CONTESTANT_FILE_NAME)};
    const FactList run_facts = facts_of_run(snapshot, facts);
    require(render_facts(run_facts) == why, "the explanation is its facts in words");
    check_facts(run_facts, files);
    require_every_wording(run_facts);
    // The score point by point is the run's own.
    for (int i = 0; i < run_facts.count; ++i)
        if (run_facts.fact[i].id == FactId::score)
            require(run_facts.fact[i].score == account.score &&
                        run_facts.fact[i].value == (account.part_a_right ? POINTS_PART_A : 0),
                    "the score's parts are the run's");
    // The answer file's check is a run of the answer file against itself,
    // whose output has the answer file's size.
    if (self_check) {
        const FactList check = facts_of_answer_check(snapshot, facts);
        check_facts(check, files);
        require_every_wording(check);
    }

    const std::string problem = explain_answer_check(snapshot, facts);
    bool usable = account.end == RunEndKind::verdict && account.verdict == Verdict::part_b_right &&
                  account.score == POINTS_PART_A + POINTS_PART_B;
    require(problem.empty() == usable && (usable || plain_lines(problem)),
            "an answer file is usable exactly when it scores 10");
    // A usable answer file's warnings, each held against its bytes.
    if (usable) {
        const FactList warnings =
            warnings_of_answer_file(reinterpret_cast<const std::uint8_t*>(reference.data()), reference.size());
        check_facts(warnings, files);
        require_every_wording(warnings);
        check_warnings_complete(warnings, reference);
    }
    // Graded against itself with nothing failing, an answer file can only
    // come to the outcomes that the check words for a problem setter.
    bool plain_self_check = self_check && (fault.call == fake_host::Call::none || fault.nth == 0) &&
                            presence_of(header[0]) == Presence::file && presence_of(header[0] >> 2) == Presence::file &&
                            (header[0] & 0x60) == 0;
    if (plain_self_check)
        require(problem.find("does not score 10") == std::string::npos &&
                    problem.find("against itself failed") == std::string::npos,
                "every way an answer file fails its check is worded for it");
    return 0;
}
