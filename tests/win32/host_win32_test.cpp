// The Windows host layer against the real system (run under Wine on Linux):
// files, standard handles swapped for files and pipes, the break key through
// a console of the test's own, and the table of error codes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/os.h"
#include "host/win32_error.h"

namespace {

constexpr HostResult FILE_NOT_FOUND = 2;
constexpr HostResult PATH_NOT_FOUND = 3;
constexpr HostResult NO_FREE_HANDLE = 4;
constexpr HostResult ACCESS_DENIED = 5;
constexpr HostResult INVALID_HANDLE = 6;
constexpr HostResult PIPE_READER_GONE = 109;

// Every byte value, CR, LF and 0x1A included, in a length that is no
// multiple of the 128-byte blocks the layer reads.
std::string all_bytes(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    return bytes;
}

std::string read_whole_file(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    char block[512];
    DWORD n = 0;
    while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0)
        bytes.append(block, n);
    CloseHandle(file);
    return bytes;
}

// A folder of its own for each test, and the standard handles put back
// after it, whatever the test did with them.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir_ = std::string(temp) + "tamor-host-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
        for (int i = 0; i < 3; ++i)
            saved_[i] = GetStdHandle(STD_HANDLES[i]);
    }

    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            SetStdHandle(STD_HANDLES[i], saved_[i]);
        for (HANDLE h : to_close_)
            CloseHandle(h);
        for (const std::string& name : files_)
            DeleteFileA(name.c_str());
        for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it)
            RemoveDirectoryA(it->c_str());
        RemoveDirectoryA(dir_.c_str());
    }

    std::string path(const std::string& name) const { return dir_ + "\\" + name; }

    std::string make_file(const std::string& name, const std::string& bytes)
    {
        std::string full = path(name);
        HANDLE file =
            CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
        CloseHandle(file);
        files_.push_back(full);
        return full;
    }

    std::string make_dir(const std::string& name)
    {
        std::string full = path(name);
        EXPECT_TRUE(CreateDirectoryA(full.c_str(), nullptr));
        dirs_.push_back(full);
        return full;
    }

    // A new empty file, open for writing, as the process's standard output.
    std::string redirect_stdout_to_file(const std::string& name)
    {
        std::string full = path(name);
        HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        files_.push_back(full);
        to_close_.push_back(file);
        SetStdHandle(STD_OUTPUT_HANDLE, file);
        return full;
    }

    void make_pipe(HANDLE* read_end, HANDLE* write_end)
    {
        ASSERT_TRUE(CreatePipe(read_end, write_end, nullptr, 0));
    }

    static constexpr DWORD STD_HANDLES[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    std::string dir_;
    HANDLE saved_[3] = {};
    std::vector<HANDLE> to_close_;
    std::vector<std::string> files_;
    std::vector<std::string> dirs_;
};

TEST_F(HostTest, OpeningRefusesWhatIsNotAnExistingFileWithTheProgramsCodes)
{
    make_dir("folder");
    struct Case {
        std::string name;
        HostResult expected;
    } cases[] = {
        {path("missing.txt"), FILE_NOT_FOUND},
        {path("no-such-folder\\tamor.rez"), PATH_NOT_FOUND},
        {path("folder"), ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostHandle handle = -1;
        EXPECT_EQ(os_open_read(c.name.c_str(), &handle), c.expected);
        EXPECT_EQ(handle, -1) << "a refused open must leave the handle alone";
    }
    // Opening for reading never creates the file it did not find.
    EXPECT_EQ(GetFileAttributesA(path("missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HostTest, ReadsAFileInBlocksByteForByteUntilTheEnd)
{
    const std::string bytes = all_bytes(300);
    std::string name = make_file("data.bin", bytes);
    HostHandle handle = -1;
    ASSERT_EQ(os_open_read(name.c_str(), &handle), 0);
    EXPECT_FALSE(host_is_standard_handle(handle));

    std::string seen;
    std::vector<std::uint16_t> sizes;
    std::uint8_t block[128];
    for (int i = 0; i < 5; ++i) {
        std::uint16_t got = 0xFFFF;
        ASSERT_EQ(os_read(handle, block, sizeof block, &got), 0);
        sizes.push_back(got);
        seen.append(reinterpret_cast<const char*>(block), got);
    }
    // The end of the data is a read of 0, and stays so when asked again.
    EXPECT_EQ(sizes, (std::vector<std::uint16_t>{128, 128, 44, 0, 0}));
    EXPECT_EQ(seen, bytes);

    EXPECT_EQ(os_close(handle), 0);
    std::uint16_t got = 0xFFFF;
    EXPECT_EQ(os_read(handle, block, sizeof block, &got), INVALID_HANDLE);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(os_close(handle), INVALID_HANDLE);
}

TEST_F(HostTest, OpensAFileThatAnotherProgramHasOpenForWritingAndSeesItsNewBytes)
{
    std::string name = make_file("growing.txt", "12");
    HANDLE writer = CreateFileA(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    to_close_.push_back(writer);

    HostHandle handle = -1;
    ASSERT_EQ(os_open_read(name.c_str(), &handle), 0);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(writer, "34", 2, &n, nullptr));
    std::uint8_t block[128];
    std::uint16_t got = 0;
    ASSERT_EQ(os_read(handle, block, sizeof block, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), got), "1234");
    EXPECT_EQ(os_close(handle), 0);
}

TEST_F(HostTest, OpensAFileMarkedReadOnly)
{
    std::string name = make_file("locked.txt", "x");
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
    HostHandle handle = -1;
    EXPECT_EQ(os_open_read(name.c_str(), &handle), 0);
    EXPECT_EQ(os_close(handle), 0);
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HostTest, AFileThatAnotherProgramHoldsExclusivelyGivesItsSharingViolation)
{
    std::string name = make_file("locked.txt", "x");
    HANDLE holder = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    to_close_.push_back(holder);
    HostHandle handle = -1;
    EXPECT_EQ(os_open_read(name.c_str(), &handle), ERROR_SHARING_VIOLATION);
}

TEST_F(HostTest, RunsOutOfHandlesWithCode4AndReusesAClosedOne)
{
    std::string name = make_file("many.txt", "x");
    std::vector<HostHandle> handles;
    HostResult result = 0;
    while (result == 0 && handles.size() < 100) {
        HostHandle handle = -1;
        result = os_open_read(name.c_str(), &handle);
        if (result == 0)
            handles.push_back(handle);
    }
    EXPECT_EQ(result, NO_FREE_HANDLE);
    // The program needs two at once; no two open files share a number.
    ASSERT_GE(handles.size(), 2u);
    for (std::size_t i = 0; i < handles.size(); ++i)
        for (std::size_t j = i + 1; j < handles.size(); ++j)
            EXPECT_NE(handles[i], handles[j]);

    ASSERT_EQ(os_close(handles[0]), 0);
    HostHandle again = -1;
    EXPECT_EQ(os_open_read(name.c_str(), &again), 0);
    EXPECT_EQ(again, handles[0]);
    handles[0] = again;
    for (HostHandle h : handles)
        EXPECT_EQ(os_close(h), 0);
}

TEST_F(HostTest, WritesEveryByteUnchangedToAFileAsStandardOutput)
{
    std::string out = redirect_stdout_to_file("stdout.bin");
    const std::string bytes = "line\r\nbare LF\nend" + all_bytes(200);
    std::uint16_t written = 0;
    EXPECT_EQ(os_write(HOST_STDOUT, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<std::uint16_t>(bytes.size()), &written),
              0);
    EXPECT_EQ(written, bytes.size());
    os_put_byte('\n');
    os_put_byte(0x1A);
    os_put_byte('!');
    EXPECT_EQ(read_whole_file(out), bytes + "\n\x1A!");
}

TEST_F(HostTest, WritingWithoutAStandardOutputGivesCode6)
{
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    std::uint16_t written = 0xFFFF;
    EXPECT_EQ(os_write(HOST_STDOUT, reinterpret_cast<const std::uint8_t*>("x"), 1, &written), INVALID_HANDLE);
    EXPECT_EQ(written, 0);
}

TEST_F(HostTest, WritingToAPipeWhoseReaderLeftGivesCode109)
{
    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(write_end);
    CloseHandle(read_end);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    std::uint16_t written = 0xFFFF;
    EXPECT_EQ(os_write(HOST_STDOUT, reinterpret_cast<const std::uint8_t*>("abc"), 3, &written),
              PIPE_READER_GONE);
    EXPECT_EQ(written, 0);
}

TEST_F(HostTest, ReadsAPipeUntilItsWriterHasGone)
{
    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(read_end);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(write_end, "7\r\n", 3, &n, nullptr));
    CloseHandle(write_end);
    SetStdHandle(STD_INPUT_HANDLE, read_end);

    std::uint8_t block[128];
    std::uint16_t got = 0;
    ASSERT_EQ(os_read(HOST_STDIN, block, sizeof block, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), got), "7\r\n");
    EXPECT_EQ(os_read(HOST_STDIN, block, sizeof block, &got), 0);
    EXPECT_EQ(got, 0);
}

TEST_F(HostTest, OnlyACharacterDeviceIsADevice)
{
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    to_close_.push_back(nul);
    SetStdHandle(STD_OUTPUT_HANDLE, nul);
    EXPECT_TRUE(os_is_char_device(HOST_STDOUT));

    redirect_stdout_to_file("plain.txt");
    EXPECT_FALSE(os_is_char_device(HOST_STDOUT));

    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(read_end);
    to_close_.push_back(write_end);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    EXPECT_FALSE(os_is_char_device(HOST_STDOUT));

    // A question the system cannot answer counts as "no".
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    EXPECT_FALSE(os_is_char_device(HOST_STDOUT));
    EXPECT_FALSE(os_is_char_device(42));
}

TEST(HostErrorTable, MapsSystemErrorsToTheProgramsCodes)
{
    struct Case {
        std::uint32_t error;
        HostResult expected;
    } cases[] = {
        // The system's own numbers are the program's codes.
        {ERROR_FILE_NOT_FOUND, 2},
        {ERROR_PATH_NOT_FOUND, 3},
        {ERROR_TOO_MANY_OPEN_FILES, 4},
        {ERROR_ACCESS_DENIED, 5},
        {ERROR_INVALID_HANDLE, 6},
        {ERROR_SHARING_VIOLATION, 32},
        {ERROR_LOCK_VIOLATION, 33},
        {ERROR_INVALID_NAME, 123},
        {ERROR_OPERATION_ABORTED, 995},
        // The critical errors are the device failures 0 to 12.
        {ERROR_WRITE_PROTECT, HOST_DEVICE_FAILURE | 0},
        {ERROR_NOT_READY, HOST_DEVICE_FAILURE | 2},
        {ERROR_CRC, HOST_DEVICE_FAILURE | 4},
        {ERROR_WRITE_FAULT, HOST_DEVICE_FAILURE | 10},
        {ERROR_READ_FAULT, HOST_DEVICE_FAILURE | 11},
        {ERROR_GEN_FAILURE, HOST_DEVICE_FAILURE | 12},
        // A full disk, and a pipe with no reader.
        {ERROR_HANDLE_DISK_FULL, 101},
        {ERROR_DISK_FULL, 101},
        {ERROR_NO_DATA, 109},
        {ERROR_BROKEN_PIPE, 109},
        // Neighbours of the mapped numbers keep theirs.
        {18, 18},
        {38, 38},
        {40, 40},
        {108, 108},
        {110, 110},
        {111, 111},
        {113, 113},
        {231, 231},
        {233, 233},
        {0x7FFF, 0x7FFF},
        // Numbers that fit no plain result, and a failure with no number.
        {0x8000, HOST_DEVICE_FAILURE | 12},
        {0xC0000005, HOST_DEVICE_FAILURE | 12},
        {0, HOST_DEVICE_FAILURE | 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(host_result_of_system_error(c.error), c.expected);
    }
}

// The break key, pressed through a console that belongs to this process
// alone, so that no other program sharing a console sees the event.
class HostBreakTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl-C may have been ignored by whoever started us
        os_install_break();
        installed_ = true;
    }

    void TearDown() override
    {
        if (installed_)
            os_withdraw_break();
        HostTest::TearDown();
    }

    static void press_break() { ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)); }

    // The event comes on a thread of its own: reads one byte at a time, for
    // two seconds at the most, until a read reports the break.
    static HostResult read_until_break(HostHandle handle)
    {
        std::uint8_t byte;
        std::uint16_t got = 0;
        HostResult result = 0;
        for (int i = 0; i < 200 && result == 0; ++i) {
            result = os_read(handle, &byte, 1, &got);
            if (result == 0)
                Sleep(10);
        }
        return result;
    }

    bool withdraw()
    {
        installed_ = false;
        return os_withdraw_break();
    }

    bool installed_ = false;
};

TEST_F(HostBreakTest, ABreakIsReportedByOneLaterCallAndAgainAtWithdrawal)
{
    std::string name = make_file("data.txt", "abc");
    HostHandle handle = -1;
    ASSERT_EQ(os_open_read(name.c_str(), &handle), 0);

    press_break();
    // The event comes on a thread of its own: the first call after it has
    // arrived reports it, in place of its own outcome.
    std::uint8_t block[128];
    std::uint16_t got = 0;
    HostResult result = read_until_break(handle);
    ASSERT_EQ(result, HOST_USER_BREAK);

    // Later calls go through, so that an ending can still write out.
    ASSERT_EQ(os_read(handle, block, sizeof block, &got), 0);
    EXPECT_GT(got, 0);
    redirect_stdout_to_file("out.txt");
    std::uint16_t written = 0;
    EXPECT_EQ(os_write(HOST_STDOUT, reinterpret_cast<const std::uint8_t*>("ok"), 2, &written), 0);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(os_close(handle), 0);

    EXPECT_TRUE(withdraw());
    // A new installation starts with no break.
    os_install_break();
    EXPECT_FALSE(withdraw());
}

TEST_F(HostBreakTest, AWriteAfterABreakStillDeliversItsBytes)
{
    std::string name = make_file("data.txt", "abc");
    std::string out = redirect_stdout_to_file("out.txt");
    HostHandle handle = -1;
    ASSERT_EQ(os_open_read(name.c_str(), &handle), 0);

    press_break();
    Sleep(300); // the event's thread has long run by then
    // What an ending flushes must go out although no call reported the break yet.
    std::uint16_t written = 0;
    EXPECT_EQ(os_write(HOST_STDOUT, reinterpret_cast<const std::uint8_t*>("held\r\n"), 6, &written), 0);
    EXPECT_EQ(written, 6);
    EXPECT_EQ(read_whole_file(out), "held\r\n");
    // The break was there all along: the next read reports it.
    HostResult result = read_until_break(handle);
    EXPECT_EQ(result, HOST_USER_BREAK);
    EXPECT_EQ(os_close(handle), 0);
    EXPECT_TRUE(withdraw());
}

TEST_F(HostBreakTest, NoBreakNoReport)
{
    std::string name = make_file("data.txt", "abc");
    HostHandle handle = -1;
    ASSERT_EQ(os_open_read(name.c_str(), &handle), 0);
    std::uint8_t block[128];
    std::uint16_t got = 0;
    EXPECT_EQ(os_read(handle, block, sizeof block, &got), 0);
    EXPECT_EQ(os_close(handle), 0);
    EXPECT_FALSE(withdraw());
}

// Presses the break key after a pause; if the call under test is still
// waiting long after that, unblocks it by the pipe itself so that a fault
// shows as a failed expectation instead of a hung test.
struct BreakLater {
    HANDLE rescue_pipe_end;
    bool rescue_by_writing; // write a byte, or else close the end
    HANDLE call_returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    bool rescued = false;

    static DWORD WINAPI run(LPVOID self_pointer)
    {
        BreakLater* self = static_cast<BreakLater*>(self_pointer);
        Sleep(200);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (WaitForSingleObject(self->call_returned, 5000) == WAIT_TIMEOUT) {
            self->rescued = true;
            if (self->rescue_by_writing) {
                DWORD n = 0;
                WriteFile(self->rescue_pipe_end, "x", 1, &n, nullptr);
            } else {
                CloseHandle(self->rescue_pipe_end);
            }
        }
        return 0;
    }

    void start() { thread = CreateThread(nullptr, 0, run, this, 0, nullptr); }

    // After the call under test came back; then rescued says whether it
    // needed the pipe's help.
    void finish()
    {
        SetEvent(call_returned);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(call_returned);
    }
};

TEST_F(HostBreakTest, ABreakEndsAReadThatWaitsForAnEmptyPipe)
{
    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(read_end);
    to_close_.push_back(write_end);
    SetStdHandle(STD_INPUT_HANDLE, read_end);

    BreakLater breaker{write_end, true};
    breaker.start();
    std::uint8_t block[128];
    std::uint16_t got = 0xFFFF;
    HostResult result = os_read(HOST_STDIN, block, sizeof block, &got);
    breaker.finish();
    EXPECT_FALSE(breaker.rescued) << "the read waited until the pipe was fed";
    EXPECT_EQ(result, HOST_USER_BREAK);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(withdraw());
}

TEST_F(HostBreakTest, ABreakEndsAWriteThatWaitsForAFullPipe)
{
    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(write_end);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);

    BreakLater breaker{read_end, false};
    breaker.start();
    // Nobody drains the pipe: once its buffer is full a write waits.
    static std::uint8_t bytes[60000];
    HostResult result = 0;
    std::uint16_t written = 0;
    for (int i = 0; i < 1000 && result == 0; ++i)
        result = os_write(HOST_STDOUT, bytes, sizeof bytes, &written);
    breaker.finish();
    if (!breaker.rescued)
        CloseHandle(read_end);
    EXPECT_FALSE(breaker.rescued) << "the write waited until the pipe's reader left";
    EXPECT_EQ(result, HOST_USER_BREAK);
    EXPECT_LT(written, sizeof bytes);
    EXPECT_TRUE(withdraw());
}

TEST(HostExit, EndsTheProcessWithTheStatus)
{
    EXPECT_EXIT(os_exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(os_exit(2), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(os_exit(255), ::testing::ExitedWithCode(255), "");
}

} // namespace

namespace {

// An adapter's opening never waits and says what it opened, or what is
// wrong with a path that will not open; a regular file reads at any
// offset, its handle's own position untouched.
TEST_F(HostTest, OpeningAtOnceTellsTheKindAndReadsAtAnOffset)
{
    std::string answer = make_file("answer.txt", "1 2\r\n3\r\n");
    HostHandle handle = -1;
    HostFileKind kind = HostFileKind::other;
    HostOpenProblem problem = HostOpenProblem::other;
    ASSERT_EQ(os_open_at_once(answer.c_str(), &handle, &kind, &problem), 0);
    EXPECT_EQ(problem, HostOpenProblem::none);
    EXPECT_EQ(kind, HostFileKind::regular);
    EXPECT_EQ(os_size_of(handle), 8);

    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(read_end);
    to_close_.push_back(write_end);
    SetStdHandle(STD_INPUT_HANDLE, read_end);
    EXPECT_EQ(os_kind_of(HOST_STDIN), HostFileKind::pipe);
    EXPECT_EQ(os_size_of(HOST_STDIN), -1);

    std::uint8_t block[128];
    std::uint16_t got = 0;
    ASSERT_EQ(os_read_at(handle, 4, block, sizeof block, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), got), "\n3\r\n");
    ASSERT_EQ(os_read_at(handle, 8, block, sizeof block, &got), 0);
    EXPECT_EQ(got, 0);
    ASSERT_EQ(os_read_at(handle, 0, block, 3, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), got), "1 2");
    EXPECT_EQ(os_close(handle), 0);

    std::string missing = make_file("here.txt", "") + "\\nothing\\there.txt";
    EXPECT_NE(os_open_at_once(missing.c_str(), &handle, &kind, &problem), 0);
    EXPECT_EQ(problem, HostOpenProblem::not_there);
}

// A bounded read of a pipe nobody fills comes back at the deadline, as the
// break key would end it; one of a pipe that holds bytes, or whose writer
// has gone, reads them or the end at once.
TEST_F(HostTest, ABoundedReadEndsAtItsDeadline)
{
    HANDLE read_end, write_end;
    make_pipe(&read_end, &write_end);
    to_close_.push_back(read_end);
    SetStdHandle(STD_INPUT_HANDLE, read_end);
    HostBound bound{os_seconds_now() + 0.2, false, false};
    std::uint8_t block[16];
    std::uint16_t got = 0;
    EXPECT_EQ(os_read_bounded(HOST_STDIN, block, sizeof block, &got, &bound), HOST_USER_BREAK);
    EXPECT_TRUE(bound.passed);
    EXPECT_GE(os_seconds_now(), bound.deadline);

    HostBound later{os_seconds_now() + 60, false, false};
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(write_end, "7\r\n", 3, &written, nullptr));
    CloseHandle(write_end);
    ASSERT_EQ(os_read_bounded(HOST_STDIN, block, sizeof block, &got, &later), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), got), "7\r\n");
    ASSERT_EQ(os_read_bounded(HOST_STDIN, block, sizeof block, &got, &later), 0);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(later.passed);
}

} // namespace
