// The program's error codes and what each means, in one table. The hosts
// map their systems' errors onto the low ones; the text layer sets the rest.
#pragma once

#include <cstdint>

constexpr std::uint16_t CODE_NO_SUCH_FILE = 2;
constexpr std::uint16_t CODE_NO_SUCH_PATH = 3;
constexpr std::uint16_t CODE_TOO_MANY_OPEN_FILES = 4;
constexpr std::uint16_t CODE_ACCESS_DENIED = 5;
constexpr std::uint16_t CODE_INVALID_HANDLE = 6;
constexpr std::uint16_t CODE_SHORT_WRITE = 101;
constexpr std::uint16_t CODE_CLOSE_NOT_OPEN = 103;
constexpr std::uint16_t CODE_READ_NOT_OPEN = 104;
constexpr std::uint16_t CODE_WRITE_NOT_OPEN = 105;
constexpr std::uint16_t CODE_INVALID_NUMBER = 106;
constexpr std::uint16_t CODE_PIPE_GONE = 109;

struct CodeMeaning {
    std::uint16_t code;
    const char* meaning;
};

constexpr CodeMeaning CODE_MEANINGS[] = {
    {CODE_NO_SUCH_FILE, "no such file"},
    {CODE_NO_SUCH_PATH, "no such path"},
    {CODE_TOO_MANY_OPEN_FILES, "too many open files"},
    {CODE_ACCESS_DENIED, "access denied, or a folder"},
    {CODE_INVALID_HANDLE, "invalid handle"},
    {CODE_SHORT_WRITE, "disk full: a write stored fewer bytes than asked"},
    {CODE_CLOSE_NOT_OPEN, "file not open"},
    {CODE_READ_NOT_OPEN, "file not open for reading"},
    {CODE_WRITE_NOT_OPEN, "standard output not open for writing"},
    {CODE_INVALID_NUMBER, "a number that is not a valid integer"},
    {CODE_PIPE_GONE, "the pipe's reader is gone"},
};

// The meaning of a code of the table; nullptr for any other (the device
// failures, the break, a program's own codes).
constexpr const char* meaning_of_code(std::uint16_t code)
{
    for (const CodeMeaning& entry : CODE_MEANINGS)
        if (entry.code == code)
            return entry.meaning;
    return nullptr;
}
