// The grader's output lines, byte for byte, and small fixture builders
// shared by the end-to-end suites.
#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/runner.h"

namespace e2e {

using namespace std::string_literals;

inline const std::string PART_A_RIGHT = "Cerinta a corecta!6\r\n";
inline const std::string PART_A_WRONG = "Cerinta a incorecta!0\r\n";
inline const std::string EMPTY_LINE = "\r\n";

// The whole output of a fully right answer: 60 bytes.
inline const std::string FULL_SCORE = "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n";

inline const std::string NO_FILE = "Fisier inexistent punctaj final=0\r\n";
inline const std::string EMPTY_REFERENCE = "Fisier vid punctaj final=0\r\n";
inline const std::string BAD_VALUE = "Date insuficiente punctaj final=0\r\n";
inline const std::string COUNT_DIFFERS =
    "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\r\n";
inline const std::string NO_PART_B_6 = "Lipsa cerinta b! punctaj final=6\r\n";
inline const std::string NO_PART_B_0 = "Lipsa cerinta b! punctaj final=0\r\n";
inline const std::string BAD_PART_B_6 = "Date incorecte in fisier! punctaj final=6\r\n";
inline const std::string BAD_PART_B_0 = "Date incorecte in fisier! punctaj final=0\r\n";
inline const std::string PART_B_WRONG_6 = "Cerinta b gresita! punctaj final=6\r\n";
inline const std::string PART_B_WRONG_0 = "Cerinta b gresita! punctaj final=0\r\n";
inline const std::string PART_B_RIGHT_4 = "Cerinta b corecta! punctaj final=4\r\n";

// What a file name holds in a case: bytes, nothing at all, or a folder.
struct Entry {
    enum Kind { file, missing, folder } kind = missing;
    std::string bytes;
};
inline Entry file(std::string bytes) { return {Entry::file, std::move(bytes)}; }
inline Entry missing() { return {Entry::missing, {}}; }
inline Entry folder() { return {Entry::folder, {}}; }

inline void put(const Workdir& dir, std::string_view name, const Entry& entry)
{
    if (entry.kind == Entry::file)
        dir.write_file(name, entry.bytes);
    else if (entry.kind == Entry::folder)
        dir.make_dir(name);
}

inline void put_case(const Workdir& dir, const Entry& reference, const Entry& contestant)
{
    put(dir, "tamor.rez", reference);
    put(dir, "tamoret.out", contestant);
}

inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

// count values 1, 2, ... on one line, then CR LF.
inline std::string counting_line(int count)
{
    std::string line;
    for (int value = 1; value <= count; ++value)
        line += std::to_string(value) + (value < count ? " " : "\r\n");
    return line;
}

} // namespace e2e
