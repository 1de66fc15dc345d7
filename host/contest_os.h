// What a whole-contest run asks of the operating system beyond the C++
// standard library and os.h: the width of the terminal on standard error,
// the CPUs it may use, and swapping two folders in one step.
#pragma once

// The width of the terminal on standard error in columns; 0 when unknown.
int host_stderr_columns();

// How many CPUs this process may run on; 0 when unknown.
int host_usable_cpus();

// Swaps two existing paths in one step, so that each name always names one
// of them; false when the system cannot, and nothing was changed.
bool host_exchange_paths(const char* first, const char* second);
