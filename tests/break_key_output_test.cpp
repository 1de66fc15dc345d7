// The built program and the break key: a run that waits for the contestant's
// answer on a FIFO is interrupted there, after its part (a) line was written
// into standard output's buffer.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BreakKeyOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tamor-break-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::ofstream(folder + "/tamor.rez") << "1 2 3\r\n6\r\n";
        ASSERT_EQ(mkfifo((folder + "/tamoret.out").c_str(), 0600), 0);
    }

    void TearDown() override
    {
        unlink((folder + "/tamor.rez").c_str());
        unlink((folder + "/tamoret.out").c_str());
        rmdir(folder.c_str());
    }

    // Starts the program in the folder, its standard output on a pipe.
    pid_t start(int* output)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        pid_t pid = fork();
        if (pid == 0) {
            // A test runner may start us with SIGINT ignored, which the program would keep.
            signal(SIGINT, SIG_DFL);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            if (chdir(folder.c_str()) == 0)
                execl(TAMOR_GRADER, TAMOR_GRADER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        *output = ends[0];
        return pid;
    }

    // Waits until the program sleeps with nothing left in the FIFO: it is
    // then blocked reading for more.
    static bool wait_until_blocked(pid_t pid, int fifo)
    {
        for (int tries = 0; tries < 10000; ++tries) {
            int unread = -1;
            char state = '?';
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string skip;
            stat >> skip >> skip >> state; // pid, (name), state
            if (ioctl(fifo, FIONREAD, &unread) == 0 && unread == 0 && state == 'S')
                return true;
            usleep(1000);
        }
        return false;
    }

    static std::string read_all(int fd)
    {
        std::string text;
        char block[256];
        ssize_t n;
        while ((n = read(fd, block, sizeof block)) > 0)
            text.append(block, static_cast<std::size_t>(n));
        return text;
    }

    std::string folder;
};

TEST_F(BreakKeyOutput, BreakWhileWaitingForPartBWritesOutThePartALine)
{
    int output = -1;
    pid_t pid = start(&output);
    ASSERT_GT(pid, 0);
    int fifo = open((folder + "/tamoret.out").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, "3 2 1\r\n", 7), 7);
    ASSERT_TRUE(wait_until_blocked(pid, fifo));

    kill(pid, SIGINT);
    std::string text = read_all(output);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(fifo);
    close(output);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(text, "Cerinta a corecta!6\r\n");
}

} // namespace
