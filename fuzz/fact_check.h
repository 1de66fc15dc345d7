// Every fact an explanation states, held against the files' bytes as this
// file reads them by itself: it asks nothing of the text layer or of the
// run's records. A fact that does not hold aborts.
#pragma once

#include <string>
#include <vector>

#include "explain/explain.h"
#include "tests/support/fake_host.h"

struct FileBytes {
    const std::string& answer;
    const std::string& output;
    const std::vector<fake_host::CallRecord>& calls;
    std::size_t answer_read; // the bytes of each that reads delivered
    std::size_t output_read;
};

void check_facts(const FactList& facts, const FileBytes& files);

// A usable answer file's warnings are all there are: each kind that its
// bytes call for is given, and no other.
void check_warnings_complete(const FactList& warnings, const std::string& answer);
