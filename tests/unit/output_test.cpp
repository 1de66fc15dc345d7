// Standard output, the ending of a run, the fatal report and the break key,
// over the in-memory host.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "textio/fatal.h"
#include "textio/io_status.h"
#include "textio/output.h"

namespace {

// A failing place for tests that need one but do not vary it; in a report its unit and offset
// print as 0001 and 0054.
constexpr FailingPlace SOME_PLACE{0x0001, 0x0054};
// The whole 33-byte report for code 106 at SOME_PLACE, CR LF included. Tests append it to the
// output they expect after the held bytes.
const std::string SOME_REPORT = "Runtime error 106 at 0001:0054.\r\n";

// Turns a braced list into the vector type that fake_host::write_sizes() gives, so the expected
// host writes can be written inline.
std::vector<std::uint16_t> sizes(std::initializer_list<std::uint16_t> list) { return list; }

class Output : public ::testing::Test {
protected:
    // A run started on a fresh host whose standard output is a file or a device.
    void start(bool device = false)
    {
        // The reset comes first because it clears the host. start_run comes after
        // set_stdout_device because start_run reads the device flag from the host, as
        // StartRunBindsAFreshState shows.
        fake_host::reset();
        fake_host::set_stdout_device(device);
        start_run();
    }

    // Ends the run with ending() and gives its exit status.
    static int finish(const std::function<void()>& ending)
    {
        // fake_host::run gives the exit status, or -1 when the body returns without ending the run
        // (see CheckWithNothingPendingReturns).
        int status = fake_host::run(ending);
        // Every ending must exit exactly once and withdraw the handlers that start_run installed.
        EXPECT_EQ(fake_host::stats().exits, 1);
        EXPECT_FALSE(fake_host::handlers_installed());
        return status;
    }
    // A normal verdict ending with code 0, which flushes whatever is still held.
    static int finish_ok() { return finish([] { end_run(0); }); }
};

// The buffer holds 128 bytes. 127 bytes stay held; the 128th fills the buffer, which goes out as
// one host write. The 40 bytes after that wait for end_run, which writes them in one call.
TEST_F(Output, FileGetsFullBlocksAndTheRestAtTheEnd)
{
    start(false);
    write_text(std::string(127, 'a'), 0);
    EXPECT_TRUE(fake_host::output().empty());
    EXPECT_TRUE(fake_host::write_sizes().empty());
    write_text("b", 0);
    EXPECT_EQ(fake_host::write_sizes(), sizes({128}));
    EXPECT_EQ(fake_host::output(), std::string(127, 'a') + "b");
    write_text(std::string(40, 'c'), 0);
    EXPECT_EQ(fake_host::write_sizes(), sizes({128}));
    EXPECT_EQ(finish_ok(), 0);
    EXPECT_EQ(fake_host::write_sizes(), sizes({128, 40}));
    EXPECT_EQ(fake_host::output(), std::string(127, 'a') + "b" + std::string(40, 'c'));
    EXPECT_EQ(io_status(), 0);
}

TEST_F(Output, LinesLeaveAtLineEndsOnlyOnADevice)
{
    struct Case {
        bool device;
        std::vector<std::uint16_t> before_end;
        std::vector<std::uint16_t> after_end;
    };
    // On a file both lines, 5 + 6 = 11 bytes, go in one write at the end. On a device each line
    // end writes its own line, and the ending finds nothing left.
    for (const Case& c : {Case{false, {}, {11}}, Case{true, {5, 6}, {5, 6}}}) {
        SCOPED_TRACE(c.device ? "device" : "file");
        start(c.device);
        write_text("abc", 0);
        // Holds on a device too: only a line end or a full buffer makes a write.
        EXPECT_TRUE(fake_host::write_sizes().empty()) << "no line end yet";
        write_line_end();
        write_integer(-42, 0);
        write_text("x", 0);
        write_line_end();
        EXPECT_EQ(fake_host::write_sizes(), c.before_end);
        EXPECT_EQ(finish_ok(), 0);
        EXPECT_EQ(fake_host::write_sizes(), c.after_end);
        EXPECT_EQ(fake_host::output(), "abc\r\n-42x\r\n");
    }
}

// A line end that fills the buffer: the CR goes with the full block, the
// LF waits for the next line end on a device and for the end on a file.
TEST_F(Output, LineEndAcrossAFullBuffer)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "file");
        start(device);
        write_text(std::string(127, 'z'), 0);
        write_line_end();
        // 127 bytes plus the CR fill the 128-byte block, which is written. The LF is left held: a
        // device writes it at once as a 1-byte write, while a file keeps it for the ending.
        EXPECT_EQ(fake_host::write_sizes(), device ? sizes({128, 1}) : sizes({128}));
        EXPECT_EQ(finish_ok(), 0);
        EXPECT_EQ(fake_host::write_sizes(), sizes({128, 1}));
        EXPECT_EQ(fake_host::output(), std::string(127, 'z') + "\r\n");
    }
}

// On a device the line end passes its bytes on even when the block that the
// same line end filled could not be written: the LF is not kept back.
TEST_F(Output, DeviceLineEndFlushesAfterAFailedBlock)
{
    start(true);
    // The first host write fails with 109 after 100 of its 128 bytes got through. The other 28 are
    // not offered again.
    fake_host::set_fault({fake_host::Call::write, 1, 109, 100});
    write_text(std::string(127, 'z'), 0);
    write_line_end();
    // The 109 from the failed block stays as the status, yet the held LF still goes out, and
    // nothing is held afterwards.
    EXPECT_EQ(io_status(), 109);
    EXPECT_EQ(fake_host::write_sizes(), sizes({128, 1}));
    EXPECT_EQ(fake_host::output(), std::string(100, 'z') + "\n");
    EXPECT_EQ(standard_output.held, 0);
}

// A positive width pads on the left with spaces up to that width. A width that is zero, negative,
// or no larger than the text adds nothing. An empty text with width 3 gives three spaces.
TEST_F(Output, TextWidths)
{
    struct Case {
        std::string_view text;
        std::int16_t width;
        const char* expected;
    };
    const Case cases[] = {
        {"Cerinta a corecta!", 20, "  Cerinta a corecta!"},
        {"Cerinta a corecta!", 0, "Cerinta a corecta!"},
        {"Cerinta a corecta!", 18, "Cerinta a corecta!"},
        {"Cerinta a corecta!", 17, "Cerinta a corecta!"},
        {"Cerinta a corecta!", -30, "Cerinta a corecta!"},
        {"", 3, "   "},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" width " << c.width);
        start();
        write_text(c.text, c.width);
        EXPECT_EQ(finish_ok(), 0);
        EXPECT_EQ(fake_host::output(), c.expected);
    }
}

TEST_F(Output, IntegerForms)
{
    struct Case {
        std::int32_t value;
        std::int16_t width;
        const char* expected;
    };
    // The most negative value prints in full. Width 11 is exactly its length, so it gets no
    // padding. -7 at width 3 gets one space.
    const Case cases[] = {
        {0, 0, "0"},
        {10, 0, "10"},
        {-1, 0, "-1"},
        {2147483647, 0, "2147483647"},
        {-2147483647 - 1, 0, "-2147483648"},
        {6, 0, "6"},
        {42, 5, "   42"},
        {-7, 3, " -7"},
        {-2147483647 - 1, 11, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " width " << c.width);
        start();
        write_integer(c.value, c.width);
        EXPECT_EQ(finish_ok(), 0);
        EXPECT_EQ(fake_host::output(), c.expected);
    }
}

TEST_F(Output, PendingCodeStopsEveryWriteAndTheCheckEndsTheRun)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "file");
        start(device);
        write_text("kept", 0);
        // With a code pending, every later write is dropped: held stays at the 4 bytes of "kept".
        set_io_status(106);
        write_text("lost", 4);
        write_integer(12, 0);
        write_line_end();
        EXPECT_EQ(standard_output.held, 4);
        EXPECT_EQ(io_status(), 106);
        // check_io sees the pending 106 and ends the run with it. The held "kept" is flushed
        // before the report.
        EXPECT_EQ(finish([] { check_io(SOME_PLACE); }), 106);
        EXPECT_EQ(fake_host::output(), "kept" + SOME_REPORT);
    }
}

TEST_F(Output, CheckWithNothingPendingReturns)
{
    start();
    write_text("on", 0);
    // With no code pending, check_io returns and the run goes on. Nothing exits, and "on" stays
    // held.
    EXPECT_EQ(fake_host::run([] { check_io(SOME_PLACE); }), -1);
    EXPECT_EQ(fake_host::stats().exits, 0);
}

TEST_F(Output, ShortWriteIsAnErrorOnAFileOnly)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "file");
        start(device);
        // The host takes at most 100 bytes of stdout.
        fake_host::set_stdout_capacity(100);
        // 130 bytes fill one 128-byte block, and the host accepts only 100 of it. On a file the
        // short write sets 101; on a device it is no error. The test ends no run: the next start
        // resets the host.
        write_text(std::string(130, 'q'), 0);
        EXPECT_EQ(io_status(), device ? 0 : 101);
        EXPECT_EQ(fake_host::output().size(), 100u);
        // The two bytes after the failed block still wait for the end.
        EXPECT_EQ(standard_output.held, 2);
    }
}

TEST_F(Output, WritingAfterTheStreamIsClosedGives105)
{
    using Write = void (*)();
    // All four ways of writing, including an empty text with a width and a bare line end.
    const Write writes[] = {
        [] { write_text("x", 0); },
        [] { write_text("", 2); },
        [] { write_integer(0, 0); },
        [] { write_line_end(); },
    };
    for (bool device : {false, true}) {
        for (Write write : writes) {
            start(device);
            ASSERT_EQ(finish_ok(), 0);
            write();
            // After the ending has closed the stream, each write sets 105 and holds nothing.
            EXPECT_EQ(take_io_status(), 105);
            EXPECT_EQ(standard_output.held, 0);
            // A pending code is left as it is.
            set_io_status(7);
            write();
            EXPECT_EQ(take_io_status(), 7);
            // Nothing was written before the ending, so no write of any kind reached the host.
            EXPECT_TRUE(fake_host::write_sizes().empty());
        }
    }
}

// A second ending finds the stream closed: 103, nothing more written, and
// the status it was given, since no flush failed.
TEST_F(Output, SecondEndingFindsTheStreamClosed)
{
    start();
    write_text("once", 0);
    ASSERT_EQ(finish_ok(), 0);
    // The second end_run still exits with the status it was given, 0.
    EXPECT_EQ(fake_host::run([] { end_run(0); }), 0);
    EXPECT_EQ(io_status(), 103);
    // Only the first ending flushed "once", as a single 4-byte write.
    EXPECT_EQ(fake_host::write_sizes(), sizes({4}));
    EXPECT_EQ(fake_host::output(), "once");
}

TEST_F(Output, ExitStatusIsTheLowEightBits)
{
    struct Case {
        std::uint16_t code;
        int status;
    };
    // Only the low eight bits survive: 256 gives 0, and 300 gives 300 - 256 = 44.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{255, 255}, Case{256, 0}, Case{300, 44}}) {
        SCOPED_TRACE(c.code);
        start();
        EXPECT_EQ(finish([&c] { end_run(c.code); }), c.status);
        EXPECT_TRUE(fake_host::output().empty());
        start();
        EXPECT_EQ(finish([&c] { fail_run(c.code, SOME_PLACE); }), c.status);
        char digits[4];
        // The report prints the same low eight bits as three zero-padded digits, so a code of 300
        // shows as 044.
        std::snprintf(digits, sizeof digits, "%03d", c.status);
        EXPECT_EQ(fake_host::output(), std::string("Runtime error ") + digits + " at 0001:0054.\r\n");
    }
}

TEST_F(Output, ReportLineFormat)
{
    struct Case {
        std::uint16_t code;
        FailingPlace place;
        const char* line;
    };
    // The code prints as three decimal digits, and the place as two four-digit uppercase hex words
    // joined by a colon. Every line is therefore 33 bytes.
    const Case cases[] = {
        {2, {0x0001, 0x0020}, "Runtime error 002 at 0001:0020.\r\n"},
        {43, {0x0FA0, 0xFFFF}, "Runtime error 043 at 0FA0:FFFF.\r\n"},
        {106, {0xABCD, 0x00EF}, "Runtime error 106 at ABCD:00EF.\r\n"},
        {201, {0x0001, 0x0053}, "Runtime error 201 at 0001:0053.\r\n"},
        {181, {0x0000, 0x0001}, "Runtime error 181 at 0000:0001.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        start();
        EXPECT_EQ(finish([&c] { fail_run(c.code, c.place); }), c.code & 0xFF);
        EXPECT_EQ(fake_host::output(), c.line);
        EXPECT_EQ(fake_host::output().size(), 33u);
        // A byte per host call, and none of it through the closed stream.
        EXPECT_EQ(fake_host::stats().put_bytes, 33);
        EXPECT_TRUE(fake_host::write_sizes().empty());
        // fail_run records the place it was given in ending.failing_place.
        EXPECT_EQ(ending.failing_place.unit, c.place.unit);
        EXPECT_EQ(ending.failing_place.offset, c.place.offset);
    }
}

TEST_F(Output, HeldBytesGoOutBeforeTheReport)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "file");
        start(device);
        write_text("Cerinta a corecta!", 0);
        write_integer(6, 0);
        write_line_end();
        write_text("half a line", 0);
        EXPECT_EQ(finish([] { fail_run(106, SOME_PLACE); }), 106);
        EXPECT_EQ(fake_host::output(), "Cerinta a corecta!6\r\nhalf a line" + SOME_REPORT);
        // "Cerinta a corecta!", "6" and CR LF make 18 + 1 + 2 = 21 bytes, and the half line makes
        // 11. A device writes the 21 at the line end and the 11 at the ending. A file writes all
        // 32 at the ending, before the report.
        EXPECT_EQ(fake_host::write_sizes(), device ? sizes({21, 11}) : sizes({32}));
    }
}

// The last flush of a verdict's ending: a failure there is no success.
TEST_F(Output, FailedLastFlushDecidesTheStatusOfAVerdictOnly)
{
    // The break variants press the break key before the ending runs.
    enum class Ending { verdict, other_status, fatal, fatal_with_break, verdict_with_break };
    struct Case {
        const char* label;
        Ending ending;
        bool device;
        HostResult result;    // of the last flush's write; 0 for a short one
        int status;
        bool report;
    };
    // A verdict (end_run(0)) takes the failed flush's code as its status, and a short write on a
    // file becomes 101. Device failure 10 becomes 150 + 10 = 160. On a device a short write stays
    // 0. Other codes, fatal ends and breaks keep their own status.
    const Case cases[] = {
        {"verdict, broken pipe", Ending::verdict, false, 109, 109, false},
        {"verdict, disk full", Ending::verdict, false, 101, 101, false},
        {"verdict, closed handle", Ending::verdict, false, 6, 6, false},
        {"verdict, short write", Ending::verdict, false, 0, 101, false},
        {"verdict, device failure", Ending::verdict, false, HOST_DEVICE_FAILURE | 10, 160, false},
        {"verdict on a device, bytes without line end", Ending::verdict, true, 152, 152, false},
        {"verdict on a device, short write", Ending::verdict, true, 0, 0, false},
        {"other status keeps it", Ending::other_status, false, 109, 3, false},
        {"fatal keeps its code", Ending::fatal, false, 109, 106, true},
        {"fatal on a device keeps its code", Ending::fatal, true, 6, 106, true},
        {"break after a fatal", Ending::fatal_with_break, false, 109, 255, false},
        {"break after a verdict", Ending::verdict_with_break, false, 109, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.device);
        // A result of 0 stands for a short write: a capacity of 4 lets 4 bytes through with no
        // host error.
        if (c.result == 0)
            fake_host::set_stdout_capacity(4);
        else
            fake_host::set_fault({fake_host::Call::write, 1, c.result, 4});
        // 26 bytes with no line end, so they are held on a device too, until the ending's single
        // 26-byte write, of which only "Fisi" arrives.
        write_text("Fisier vid punctaj final=0", 0);
        if (c.ending == Ending::fatal_with_break || c.ending == Ending::verdict_with_break)
            fake_host::press_break();
        std::function<void()> ending;
        switch (c.ending) {
        case Ending::verdict:
        case Ending::verdict_with_break:
            ending = [] { end_run(0); };
            break;
        case Ending::other_status:
            ending = [] { end_run(3); };
            break;
        case Ending::fatal:
        case Ending::fatal_with_break:
            ending = [] { fail_run(106, SOME_PLACE); };
            break;
        }
        // A fatal end still writes its report after the failed flush. After a break there is no
        // report at all.
        EXPECT_EQ(finish(ending), c.status);
        EXPECT_EQ(fake_host::output(), c.report ? "Fisi" + SOME_REPORT : "Fisi");
        EXPECT_EQ(fake_host::write_sizes(), sizes({26}));
    }
}

TEST_F(Output, BreakPressedDuringTheRun)
{
    struct Case {
        const char* label;
        bool device;
        bool fatal;
    };
    for (const Case& c : {Case{"verdict on a file", false, false}, Case{"fatal on a file", false, true},
                          Case{"verdict on a device", true, false}, Case{"fatal on a device", true, true}}) {
        SCOPED_TRACE(c.label);
        start(c.device);
        write_text("line", 0);
        write_line_end();
        write_text("held", 0);
        fake_host::press_break();
        // A break makes either ending exit with 255. The held bytes still go out, but no report is
        // written, and no failing place is recorded.
        int status = c.fatal ? finish([] { fail_run(106, SOME_PLACE); }) : finish_ok();
        EXPECT_EQ(status, 255);
        EXPECT_EQ(fake_host::output(), "line\r\nheld");
        EXPECT_EQ(fake_host::stats().put_bytes, 0);
        EXPECT_EQ(ending.exit_code, 255);
        EXPECT_FALSE(is_failing_place(ending.failing_place));
    }
}

// A break that ends a host write: the bytes of that write are never offered
// again, and the run ends at once with 255.
TEST_F(Output, BreakDuringAWrite)
{
    // Built out here: the run's end jumps over the bodies' destructors.
    static const std::string more_than_a_block(130, 'w');
    struct Case {
        const char* label;
        bool device;
        std::function<void()> body;
        std::string output;
    };
    const Case cases[] = {
        {"full block", false, [] { write_text(more_than_a_block, 0); }, std::string(50, 'w')},
        {"line end on a device", true, [] { write_text("abc", 0); write_line_end(); }, "abc\r\n"},
        {"last flush of a verdict", false, [] { write_text("abc", 0); end_run(0); }, "abc"},
        {"last flush of a fatal end", false, [] { write_text("abc", 0); fail_run(106, SOME_PLACE); }, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.device);
        // The first host write returns HOST_USER_BREAK after 50 of its bytes got through.
        fake_host::set_fault({fake_host::Call::write, 1, HOST_USER_BREAK, 50});
        EXPECT_EQ(finish(c.body), 255);
        // In the full-block case, 50 of the first 128 bytes arrive. The 2 bytes held after that
        // block are never written, since there is only one host write.
        EXPECT_EQ(fake_host::output(), c.output);
        EXPECT_EQ(fake_host::write_sizes().size(), 1u);
        EXPECT_EQ(fake_host::stats().put_bytes, 0);
    }
}

// Every host call reports a device failure as HOST_DEVICE_FAILURE | n;
// the layer turns it into 150 + (n AND 31) wherever it comes.
TEST_F(Output, DeviceFailureCodes)
{
    struct Case {
        std::uint16_t n;
        std::uint16_t code;
    };
    // n AND 31 folds n into 0..31: 45 gives 13, so 163; 32 and 0x7FE0 both give 0, so 150.
    const Case cases[] = {{0, 150}, {2, 152}, {10, 160}, {31, 181}, {32, 150}, {45, 163}, {0x7FE0, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(on_device_failure(c.n), c.code);
        // Without the HOST_DEVICE_FAILURE bit a value passes unchanged, even 162, which lies among
        // the device codes.
        EXPECT_EQ(code_of_host_result(static_cast<HostResult>(HOST_DEVICE_FAILURE | c.n)), c.code);
    }
    // Plain codes pass through as the host gave them.
    for (HostResult plain : {HostResult{2}, HostResult{109}, HostResult{162}, HostResult{0x7FFF}})
        EXPECT_EQ(code_of_host_result(plain), plain);
}

TEST_F(Output, DeviceFailureOnAWriteEndsTheRunWithItsCode)
{
    start(true);
    // The device's line end makes the first host write, and it fails with device failure 2, so
    // none of the line arrives.
    fake_host::set_fault({fake_host::Call::write, 1, HOST_DEVICE_FAILURE | 2});
    write_text("Cerinta a corecta!", 0);
    write_integer(6, 0);
    write_line_end();
    EXPECT_EQ(io_status(), 152);
    // The pending 152 ends the run at 0001:0081, and the report is the only output.
    EXPECT_EQ(finish([] { check_io(FailingPlace{0x0001, 0x0081}); }), 152);
    EXPECT_EQ(fake_host::output(), "Runtime error 152 at 0001:0081.\r\n");
}

TEST_F(Output, StartRunBindsAFreshState)
{
    start(true);
    write_text("stale", 0);
    set_io_status(9);
    // The reset clears the host's device flag, so start_run must find a file this time.
    fake_host::reset();
    start_run();
    // The stale code 9 and the held "stale" bytes are gone, the stream is open again, the handlers
    // are back, and the ending has no exit code or failing place.
    EXPECT_EQ(io_status(), 0);
    EXPECT_EQ(standard_output.held, 0);
    EXPECT_FALSE(standard_output.is_device);
    EXPECT_TRUE(standard_output.open_for_writing);
    EXPECT_TRUE(fake_host::handlers_installed());
    EXPECT_EQ(ending.exit_code, 0);
    EXPECT_FALSE(is_failing_place(ending.failing_place));
}

} // namespace
