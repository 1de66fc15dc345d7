// The files handed over to the grading run, kept alike by every host: a few
// names, each with an open handle or the error its opener met. Portable code:
// no system call here.
#pragma once

#include "host/host.h"

// Records that opening name must give handle, or open_result when that is
// not 0. Returns false when the table is full or the name too long.
bool record_hand_over(const char* name, HostHandle handle, HostResult open_result);

// True when files were handed over at all; then *result is what opening
// name gives (0 with *handle set, the opener's error, or 2 for a name that
// was not handed over: nothing is opened by name any more).
bool open_handed_over(const char* name, HostHandle* handle, HostResult* result);

// Empties the table: for a test driver that runs the program many times.
void forget_hand_overs();
