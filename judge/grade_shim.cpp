#include "judge/grade_shim.h"

#include <mutex>

#include "judge/run.h"

namespace {

// grade_files keeps the run's output in process-wide buffers and waits for
// its own child: one call at a time.
std::mutex grading;

} // namespace

Outcome check_answer_file(const char* answer_path)
{
    std::lock_guard<std::mutex> one_at_a_time(grading);
    return grade_files(answer_path, answer_path);
}

Outcome grade_output(const char* answer_path, const char* output_path)
{
    std::lock_guard<std::mutex> one_at_a_time(grading);
    return grade_files(answer_path, output_path);
}
