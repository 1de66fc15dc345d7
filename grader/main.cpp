/*
 * Starts the run, then hands control to grading, which never returns.
 */
#include "grader/grading.h"
#include "textio/output.h"

int main()
{
    start_run();
    run_grading();
}
