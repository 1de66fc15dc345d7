// Where a grading run keeps its state: once in the process, as a program
// that is one grading run has it, or once per thread, in a program that
// hosts several runs at once (built with TAMOR_RUNS_ON_THREADS).
#pragma once

#ifdef TAMOR_RUNS_ON_THREADS
#define RUN_LOCAL thread_local
#else
#define RUN_LOCAL
#endif
