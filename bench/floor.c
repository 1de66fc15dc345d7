/* The floor of a grading run: the system calls no grader can avoid and
 * nothing else. It opens both files, reads each in 128-byte blocks up to the
 * first short one, writes a fixed verdict with one call and exits. It parses
 * nothing, so its time is process start-up plus those calls. */
#include <fcntl.h>
#include <unistd.h>

static void read_blocks(const char *name)
{
    char block[128];
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        return;
    while (read(fd, block, sizeof block) == (ssize_t)sizeof block) {
    }
}

int main(void)
{
    static const char verdict[] = "Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r\n";
    read_blocks("tamor.rez");
    read_blocks("tamoret.out");
    if (write(1, verdict, sizeof verdict - 1) < 0)
        _exit(1);
    _exit(0);
}
