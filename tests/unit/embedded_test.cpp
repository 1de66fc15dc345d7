// The host of a grading run inside another program, over the real system:
// handed files only, standard output kept in memory, an ending that
// returns, and runs on several threads at once that do not mix.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "grader/grading.h"
#include "host/embedded.h"
#include "host/os.h"
#include "textio/output.h"

namespace fs = std::filesystem;

namespace {

class EmbeddedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "embedded.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        for (int fd : opened_)
            close(fd);
        fs::remove_all(folder_);
    }
    int open_file(const std::string& name, const std::string& bytes, int flags = O_RDONLY)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        int fd = open((folder_ / name).c_str(), flags);
        EXPECT_GE(fd, 0);
        opened_.push_back(fd);
        return fd;
    }
    fs::path folder_;
    std::vector<int> opened_;
};

void grading_run(void*)
{
    start_run();
    run_grading();
}

std::string output_of(const EmbeddedRun& run) { return std::string(run.output, run.output_kept); }

// The run reads the handed files and opens nothing by name: files lying
// under the grader's own names in the current folder are never seen.
TEST_F(EmbeddedTest, GradesTheHandedFilesAndOpensNothingByName)
{
    struct Case {
        const char* name;
        bool hand_contestant;
        HostResult contestant_open_result;
        HostResult reference_open_result;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"both handed", true, 0, 0, 0, "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n"},
        {"contestant not handed", false, 0, 0, 0, "Fisier inexistent punctaj final=0\r\n"},
        {"contestant failed to open", true, 2, 0, 0, "Fisier inexistent punctaj final=0\r\n"},
        {"reference failed to open", true, 0, 3, 3, "Runtime error 003 at 0001:0020.\r\n"},
    };
    fs::path here = fs::current_path();
    fs::current_path(folder_);
    std::ofstream(REFERENCE_FILE_NAME, std::ios::binary) << "9\r\n9\r\n";
    std::ofstream(CONTESTANT_FILE_NAME, std::ios::binary) << "8\r\n8\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int answer = open_file("answer", "2 1\r\n5\r\n");
        int output = open_file("output", "1 2\r\n5\r\n");
        EmbeddedFile files[] = {
            {REFERENCE_FILE_NAME, answer, c.reference_open_result, false, nullptr, nullptr, nullptr},
            {CONTESTANT_FILE_NAME, output, c.contestant_open_result, false, nullptr, nullptr, nullptr}};
        EmbeddedRun run;
        run_embedded(grading_run, nullptr, files, c.hand_contestant ? 2 : 1, &run);
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_EQ(output_of(run), c.output);
        EXPECT_FALSE(run.output_cut);
        EXPECT_FALSE(run.interrupted);
        // The handles are the caller's: the run's closing released nothing.
        EXPECT_GE(lseek(output, 0, SEEK_CUR), 0);
    }
    fs::current_path(here);
}

// A failed read of a handed file is kept for the caller, whatever the run
// made of it: an adapter must not score an output it could not read.
TEST_F(EmbeddedTest, KeepsEachFilesFirstFailedRead)
{
    int answer = open_file("answer", "1 2 3\r\n7\r\n");
    int output = open_file("output", "1 2 3\r\n7\r\n", O_WRONLY);
    EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer, 0, false, nullptr, nullptr, nullptr},
                            {CONTESTANT_FILE_NAME, output, 0, false, nullptr, nullptr, nullptr}};
    EmbeddedRun run;
    run_embedded(grading_run, nullptr, files, 2, &run);
    EXPECT_EQ(run.exit_status, 6); // the contestant's line-end scan is a checked step
    EXPECT_EQ(run.read_failure[0], 0);
    EXPECT_EQ(run.read_failure[1], 6);
}

// Each handed file's watch is told of every block the run reads from it,
// in order, and of nothing else: what a failed read did not deliver, the
// other file's blocks.
TEST_F(EmbeddedTest, TellsEachWatchOfEveryBlockReadFromItsFile)
{
    const std::string answer_bytes = "1 2 3\r\n7\r\n";
    const std::string output_bytes = "3 2 1" + std::string(300, ' ') + "\r\n7\r\n";
    struct Seen {
        std::string bytes;
        int blocks = 0;
    };
    BlockWatch watch = [](void* context, const std::uint8_t* bytes, std::uint16_t count) {
        Seen& seen = *static_cast<Seen*>(context);
        seen.bytes.append(reinterpret_cast<const char*>(bytes), count);
        ++seen.blocks;
    };
    Seen answer_seen;
    Seen output_seen;
    int answer = open_file("answer", answer_bytes);
    int output = open_file("output", output_bytes);
    EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer, 0, false, nullptr, watch, &answer_seen},
                            {CONTESTANT_FILE_NAME, output, 0, false, nullptr, watch, &output_seen}};
    EmbeddedRun run;
    run_embedded(grading_run, nullptr, files, 2, &run);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(answer_seen.bytes, answer_bytes);
    EXPECT_EQ(answer_seen.blocks, 1);
    EXPECT_EQ(output_seen.bytes, output_bytes);
    EXPECT_EQ(output_seen.blocks, 3);

    // One handle under both names, each read at a position of its own, as
    // the answer file is graded against itself: each name's watch is told
    // of that name's reads alone.
    Seen as_answer;
    Seen as_output;
    int same = open_file("same", answer_bytes);
    EmbeddedFile both[] = {{REFERENCE_FILE_NAME, same, 0, true, nullptr, watch, &as_answer},
                           {CONTESTANT_FILE_NAME, same, 0, true, nullptr, watch, &as_output}};
    run_embedded(grading_run, nullptr, both, 2, &run);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(as_answer.bytes, answer_bytes);
    EXPECT_EQ(as_answer.blocks, 1);
    EXPECT_EQ(as_output.bytes, answer_bytes);
    EXPECT_EQ(as_output.blocks, 1);
}

void write_much(void*)
{
    start_run();
    for (int i = 0; i < 100; ++i)
        write_text("0123456789012345678901234567890123456789012345678901234567890123456789", 0);
    end_run(0);
}

TEST_F(EmbeddedTest, KeepsTheFirstBytesOfAnOutputTooLongAndSaysItIsCut)
{
    EmbeddedRun run;
    run_embedded(write_much, nullptr, nullptr, 0, &run);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output_kept, EMBEDDED_OUTPUT_MAX);
    EXPECT_TRUE(run.output_cut);
    EXPECT_EQ(std::string(run.output, 10), "0123456789");
}

// Runs on several threads at once keep their state apart: every thread's
// every run gives the verdict of its own files.
TEST_F(EmbeddedTest, RunsOnThreadsSideBySideKeepTheirStatesApart)
{
    const std::string answers[] = {"1 2 3\r\n7\r\n", "4 5\r\n9\r\n", "6\r\n1\r\n", "7 8 9 10\r\n2\r\n"};
    const std::string outputs[] = {"3 2 1\r\n7\r\n", "5 4\r\n8\r\n", "5\r\n1\r\n", "1 2\r\n2\r\n"};
    const std::string expected[] = {
        "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n",
        "Cerinta a corecta!6\r\nCerinta b gresita! punctaj final=6\r\n",
        "Cerinta a incorecta!0\r\n\r\nCerinta b corecta! punctaj final=4\r\n",
        "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\r\n",
    };
    for (int k = 0; k < 4; ++k) {
        std::ofstream(folder_ / ("answer" + std::to_string(k)), std::ios::binary) << answers[k];
        std::ofstream(folder_ / ("output" + std::to_string(k)), std::ios::binary) << outputs[k];
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            for (int i = 0; i < 300; ++i) {
                int answer = open((folder_ / ("answer" + std::to_string(k))).c_str(), O_RDONLY);
                int output = open((folder_ / ("output" + std::to_string(k))).c_str(), O_RDONLY);
                EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer, 0, false, nullptr, nullptr, nullptr},
                                        {CONTESTANT_FILE_NAME, output, 0, false, nullptr, nullptr, nullptr}};
                static thread_local EmbeddedRun run;
                run_embedded(grading_run, nullptr, files, 2, &run);
                if (run.exit_status != 0 || output_of(run) != expected[k])
                    ++wrong[k];
                close(answer);
                close(output);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(wrong[k], 0) << "thread " << k;
}

// One handle handed under both names, each read at the run's own position:
// a file graded against itself through a single descriptor, the handle's
// own position untouched.
TEST_F(EmbeddedTest, ReadsOneHandleUnderBothNamesAtPositionsOfItsOwn)
{
    int answer = open_file("answer", "3 1 2\r\n7\r\n");
    EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer, 0, true, nullptr, nullptr, nullptr},
                            {CONTESTANT_FILE_NAME, answer, 0, true, nullptr, nullptr, nullptr}};
    EmbeddedRun run;
    for (int again = 0; again < 2; ++again) {
        run_embedded(grading_run, nullptr, files, 2, &run);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(output_of(run), "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n");
    }
    EXPECT_EQ(lseek(answer, 0, SEEK_CUR), 0);
}

// Bounds are per run: on one thread a pipe nobody writes ends its run at
// that run's deadline, while on another a pipe written slowly, past the
// first deadline, is graded whole under a bound of its own.
TEST_F(EmbeddedTest, EachRunOnAThreadKeepsItsOwnBound)
{
    int answer_silent = open_file("answer1", "1 2 3\r\n7\r\n");
    int answer_slow = open_file("answer2", "1 2 3\r\n7\r\n");
    int silent[2];
    int slow[2];
    ASSERT_EQ(pipe(silent), 0);
    ASSERT_EQ(pipe(slow), 0);
    opened_.insert(opened_.end(), {silent[0], silent[1], slow[0]});
    HostBound short_bound{os_seconds_now() + 0.2, false, false};
    HostBound long_bound{os_seconds_now() + 20, false, false};
    EmbeddedRun silent_run;
    EmbeddedRun slow_run;
    std::thread silent_thread([&] {
        EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer_silent, 0, true, nullptr, nullptr, nullptr},
                                {CONTESTANT_FILE_NAME, silent[0], 0, false, &short_bound, nullptr, nullptr}};
        run_embedded(grading_run, nullptr, files, 2, &silent_run);
    });
    std::thread slow_thread([&] {
        EmbeddedFile files[] = {{REFERENCE_FILE_NAME, answer_slow, 0, true, nullptr, nullptr, nullptr},
                                {CONTESTANT_FILE_NAME, slow[0], 0, false, &long_bound, nullptr, nullptr}};
        run_embedded(grading_run, nullptr, files, 2, &slow_run);
    });
    for (const char* piece : {"3 1", " 2\r\n", "7\r\n"}) {
        usleep(200000);
        ASSERT_EQ(write(slow[1], piece, std::strlen(piece)), static_cast<ssize_t>(std::strlen(piece)));
    }
    close(slow[1]);
    slow_thread.join();
    silent_thread.join();
    EXPECT_TRUE(short_bound.passed);
    EXPECT_TRUE(silent_run.interrupted);
    EXPECT_EQ(silent_run.exit_status, 255);
    EXPECT_FALSE(long_bound.passed);
    EXPECT_FALSE(slow_run.interrupted);
    EXPECT_EQ(slow_run.exit_status, 0);
    EXPECT_EQ(output_of(slow_run), "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n");
}

} // namespace
