// What the wording tables share, for explain/ alone: the table each language
// fills, and the pieces of a sentence that read the same in every language
// (quoted bytes, the bytes around a position, a step's code). Callers use
// explain/explain.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "explain/explain.h"
#include "textio/text_view.h"

// One fact's sentence. In the patterns, {name} is a piece of the fact in
// words, which the language's argument function gives.
struct Wording {
    FactId id;
    const char* pattern;
};

// A language: its sentences, one per fact, and its words for the pieces.
struct WordingTable {
    const Wording* sentences;
    std::size_t sentence_count;
    std::string (*argument)(const Fact& fact, TextView name);
    std::string (*code_text)(std::uint16_t code); // "code 4 (too many open files)"
};

extern const WordingTable WORDING_EN;
extern const WordingTable WORDING_RO;

// Bytes between double quotes, escaped: \r, \n, \" and \\, \xNN outside
// printable ASCII.
std::string quoted_bytes(const std::uint8_t* bytes, std::size_t count);

// The bytes around a position, " (before | after)", or nothing.
std::string context_text(const Spot& s);

// A failing step's code, "0001:00A3".
std::string place_code(FailingPlace place);

// A table's name for each failing place's step.
struct PlaceName {
    FailingPlace place;
    const char* step;
};

// "opening the answer file (1.1:0004)", or the unnamed word and the code
// for a place the table does not name.
std::string place_text(const PlaceName* names, std::size_t count, FailingPlace place, TextView unnamed);

// The first letter in upper case.
std::string capitalised(std::string text);
