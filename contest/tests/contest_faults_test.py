#!/usr/bin/python3
"""tamor-judge contest where juries met its faults, run as a jury runs it.

Each case prints what it saw and is checked on the command's status, its
words and the files it left: a folder that is no report kept whole, its own
folders never graded, no leftovers after killed runs, links never followed
out of a contestant's folder (with a swapper racing the open), and the
smaller ones: threads the system will not make, a link loop, a full disk,
an unusable answer file's reason, --help, a narrow terminal, an empty
OUTPUTS, a report that cannot be written found out before grading, and the
last line of a run.

usage: contest_faults_test.py TAMOR_JUDGE [sanitized]

sanitized: the build carries a sanitizer's runtime, which cannot start in
a small address space; the case of threads the system will not make is
then left out.
"""
import csv
import html
import fcntl
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

ANSWER = b"1 2 3\r\n5\r\n"
RIGHT = b"3 2 1\r\n5\r\n"      # 10
HALF = b"3 2 1\r\n4\r\n"       # 6

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAILED: " + message)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_contest(root, contestants=3, tests=2):
    tests_dir = os.path.join(root, "tests")
    outputs_dir = os.path.join(root, "outputs")
    for t in range(1, tests + 1):
        write(os.path.join(tests_dir, str(t), "tamor.rez"), ANSWER)
    for c in range(contestants):
        for t in range(1, tests + 1):
            write(os.path.join(outputs_dir, "c%d" % c, str(t), "tamoret.out"), RIGHT if (c + t) % 2 else HALF)
    return tests_dir, outputs_dir


def contest(judge, *args, **kwargs):
    return subprocess.run([judge, "contest"] + list(args), capture_output=True, **kwargs)


def results_rows(report):
    """contestant,test -> score from results.csv, names with the ' that guards them taken off."""
    with open(os.path.join(report, "results.csv"), newline="", encoding="utf-8") as f:
        return {(contestant.removeprefix("'"), test.removeprefix("'")): int(score)
                for contestant, test, score, _ in list(csv.reader(f))[1:]}


def data_loss(judge, root):
    tests_dir, outputs_dir = make_contest(root)
    report = os.path.join(root, "R")
    write(os.path.join(report, "results.csv", "notes.txt"), b"notes\n")
    run = contest(judge, tests_dir, outputs_dir, "--report", report)
    print("data loss: status %d, %r" % (run.returncode, run.stderr))
    check(run.returncode == 2, "a folder holding a folder named results.csv: status %d, not 2" % run.returncode)
    check(os.path.exists(os.path.join(report, "results.csv", "notes.txt")), "notes.txt is gone")
    check(b"holds 'results.csv'" in run.stderr, "no reason given: %r" % run.stderr)


def own_folders(judge, root):
    tests_dir, outputs_dir = make_contest(root)
    write(os.path.join(tests_dir, ".git", "tamor.rez"), b"")
    write(os.path.join(outputs_dir, ".git", "1", "tamoret.out"), RIGHT)
    for attempt in range(2):
        run = contest(judge, tests_dir, ".", cwd=outputs_dir)
    report = os.path.join(outputs_dir, "tamor-report")
    names = {contestant for contestant, _ in results_rows(report)}
    tests = {test for _, test in results_rows(report)}
    print("own folders: status %d, contestants %s, tests %s" % (run.returncode, sorted(names), sorted(tests)))
    check(run.returncode == 0, "a second run inside OUTPUTS: status %d, not 0" % run.returncode)
    check(names == {"c0", "c1", "c2"}, "contestants %r" % sorted(names))
    check(tests == {"1", "2"}, "tests %r" % sorted(tests))
    # Given by --report inside OUTPUTS, through another path to it; the
    # report of the runs above is no contestant either.
    other = os.path.join(outputs_dir, "c0", "..", "jury report")
    contest(judge, tests_dir, outputs_dir, "--report", other)
    run = contest(judge, tests_dir, outputs_dir, "--report", other)
    names = {contestant for contestant, _ in results_rows(other)}
    check(run.returncode == 0 and names == {"c0", "c1", "c2"}, "--report inside OUTPUTS: %d %r" %
          (run.returncode, sorted(names)))


def leftovers(judge, root):
    """Killed while its new folder is there, then run again: nothing left beside the report."""
    tests_dir, outputs_dir = make_contest(root, contestants=50, tests=10)
    report = os.path.join(root, "report")
    contest(judge, tests_dir, outputs_dir, "--report", report)
    caught = 0
    for attempt in range(5):
        process = subprocess.Popen([judge, "contest", tests_dir, outputs_dir, "--report", report, "--jobs", "1"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while process.poll() is None:
            if any(name.startswith(".report.new-") for name in os.listdir(root)):
                process.send_signal(signal.SIGKILL)
                caught += 1
                break
        process.wait()
    left = [name for name in os.listdir(root) if name.startswith(".report.")]
    print("leftovers: %d runs killed with their new folder there; left: %r" % (caught, left))
    check(caught > 0, "no run was killed with its new folder there")
    run = contest(judge, tests_dir, outputs_dir, "--report", report)
    left = [name for name in os.listdir(root) if name.startswith(".report.")]
    check(run.returncode == 0 and left == [], "after a whole run: status %d, left %r" % (run.returncode, left))


def links(judge, root):
    tests_dir, outputs_dir = make_contest(root, contestants=2, tests=2)
    # c1 gets 6 on test 1 of its own; c0's output is a 10.
    os.remove(os.path.join(outputs_dir, "c1", "1", "tamoret.out"))
    os.symlink("../../c0/1/tamoret.out", os.path.join(outputs_dir, "c1", "1", "tamoret.out"))
    os.remove(os.path.join(outputs_dir, "c1", "2", "tamoret.out"))
    os.symlink("tamoret.out", os.path.join(outputs_dir, "c1", "2", "tamoret.out"))
    report = os.path.join(root, "report")
    run = contest(judge, tests_dir, outputs_dir, "--report", report)
    rows = results_rows(report)
    # c1's sheet, the second: where each cell's why is shown.
    page = html.unescape(read(os.path.join(report, "contestants", "0002.html")).decode())
    print("links: status %d, c1 scores %d and %d" % (run.returncode, rows[("c1", "1")], rows[("c1", "2")]))
    check(run.returncode == 1, "links not followed: status %d, not 1" % run.returncode)
    check(rows[("c1", "1")] == 0, "c1 got c0's score through a link: %d" % rows[("c1", "1")])
    check("is a symbolic link (to '../../c0/1/tamoret.out'): it is not followed" in page,
          "c1's sheet does not say why its link was not followed")
    check("is a symbolic link loop" in page and "code 3" not in page, "a link loop is not called one")


def link_race(judge, root, seconds=4):
    """A swapper puts a link to an answer file outside in place of a wrong
    output and back, as fast as it can, while contests are graded: a cell
    is the wrong output's 0 or a judge error, never the outside file's 10."""
    tests_dir = os.path.join(root, "tests")
    outputs_dir = os.path.join(root, "outputs")
    outside = os.path.join(root, "outside.out")
    write(outside, RIGHT)
    tests = 30
    for t in range(1, tests + 1):
        write(os.path.join(tests_dir, str(t), "tamor.rez"), ANSWER)
        write(os.path.join(outputs_dir, "c", str(t), "tamoret.out"), b"")
    stop = threading.Event()

    def swap():
        n = 0
        while not stop.is_set():
            for t in range(1, tests + 1):
                folder = os.path.join(outputs_dir, "c", str(t))
                target = os.path.join(folder, "tamoret.out")
                spare = os.path.join(folder, "spare")
                if n % 2 == 0:
                    os.symlink(outside, spare)
                else:
                    write(spare, b"")
                os.rename(spare, target)
            n += 1

    swapper = threading.Thread(target=swap)
    swapper.start()
    outside_graded = 0
    runs = 0
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            report = os.path.join(root, "report")
            contest(judge, tests_dir, outputs_dir, "--report", report, "--jobs", "2")
            outside_graded += sum(1 for score in results_rows(report).values() if score == 10)
            runs += 1
    finally:
        stop.set()
        swapper.join()
    print("link race: %d runs of %d outputs, %d graded the file outside" % (runs, tests, outside_graded))
    check(outside_graded == 0, "%d outputs were the file outside, through a link put in place" % outside_graded)


def few_threads(judge, root, sanitized=False):
    if sanitized:
        print("--jobs 1024 in 2 GB: left out, as a sanitizer's runtime needs more address space")
        return
    # Contestants are graded one to a thread at a time: more of them than
    # the threads that 2 GB of address space holds.
    tests_dir, outputs_dir = make_contest(root, contestants=600, tests=2)
    report = os.path.join(root, "report")

    def small_address_space():
        resource.setrlimit(resource.RLIMIT_AS, (2000000 * 1024, 2000000 * 1024))

    run = contest(judge, tests_dir, outputs_dir, "--report", report, "--jobs", "1024",
                  preexec_fn=small_address_space)
    print("--jobs 1024 in 2 GB: status %d, %r" % (run.returncode, run.stderr[-300:]))
    check(run.returncode == 0, "--jobs 1024 in 2 GB: status %d" % run.returncode)
    check(os.path.exists(os.path.join(report, "results.csv")), "--jobs 1024 in 2 GB: no report")
    check(b"as the system would make no more of the 1024 asked for" in run.stderr,
          "--jobs 1024 in 2 GB: no word of the threads: %r" % run.stderr)


def smaller(judge, root):
    tests_dir, outputs_dir = make_contest(root)
    # A full disk: a file-size limit makes the write fail with its reason.
    report = os.path.join(root, "full")

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

    run = contest(judge, tests_dir, outputs_dir, "--report", report, preexec_fn=small_files)
    print("full disk: status %d, %r" % (run.returncode, run.stderr))
    # The first file written is the first contestant's sheet, while grading.
    written = rb"cannot write '[^']*/\.full\.new-[0-9A-F]{12}/[^']+': File too large\n"
    check(run.returncode == 2 and re.search(written, run.stderr),
          "a full disk: %d %r" % (run.returncode, run.stderr))
    check(not os.path.exists(report) and not [n for n in os.listdir(root) if n.startswith(".full")],
          "a full disk left a report or a folder beside it")

    # Unusable answer files: the reason after the colon.
    for name, data in [("empty", b""), ("lf", b"1 2 3\n5\n")]:
        write(os.path.join(tests_dir, name, "tamor.rez"), data)
    run = contest(judge, tests_dir, outputs_dir, "--report", os.path.join(root, "unusable"))
    print("unusable answer files: status %d, %r" % (run.returncode, run.stderr))
    for name in ["empty", "lf"]:
        line = re.search(rb"test '%s' counts 0 for everyone: (.*)\n" % name.encode(), run.stderr)
        check(line is not None and re.search(rb"is unusable: \S", line.group(1)),
              "the unusable answer file of test %s has no reason: %r" % (name, run.stderr))
    for name in ["empty", "lf"]:
        shutil.rmtree(os.path.join(tests_dir, name))

    # --help: the usage on standard output, status 0.
    run = contest(judge, "--help")
    check(run.returncode == 0 and run.stdout.startswith(b"usage: tamor-judge contest TESTS OUTPUTS") and
          run.stderr == b"", "--help: %d %r %r" % (run.returncode, run.stdout, run.stderr))

    # An empty OUTPUTS, and one folder too high: a word and status 2.
    empty = os.path.join(root, "empty")
    os.makedirs(empty)
    for outputs, words in [(empty, b"holds no contestant's folder"), (root, b"no contestant has any output")]:
        run = contest(judge, tests_dir, outputs, "--report", os.path.join(root, "r"))
        print("OUTPUTS %s: status %d, %r" % (outputs, run.returncode, run.stderr))
        check(run.returncode == 2 and words in run.stderr, "OUTPUTS %s: %d %r" % (outputs, run.returncode,
                                                                                 run.stderr))

    # A report that cannot be written is found out before grading: the
    # answer file of test 3 is a FIFO, which a run that grades opens.
    fifo_tests = os.path.join(root, "fifo tests")
    shutil.copytree(tests_dir, fifo_tests)
    os.makedirs(os.path.join(fifo_tests, "3"))
    fifo = os.path.join(fifo_tests, "3", "tamor.rez")
    os.mkfifo(fifo)
    opened = threading.Event()

    def writer():
        with open(fifo, "wb"):
            opened.set()

    waiting = threading.Thread(target=writer)
    waiting.start()
    write(os.path.join(root, "a file"), b"")
    run = contest(judge, fifo_tests, outputs_dir, "--report", os.path.join(root, "a file", "report"))
    graded = opened.is_set()
    if not graded:
        os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
    waiting.join()
    print("report that cannot be written: status %d, graded first: %s, %r" % (run.returncode, graded, run.stderr))
    check(run.returncode == 2 and not graded, "a report that cannot be written was found out after grading")

    # The last line of a run that went well.
    report = os.path.join(root, "fine")
    run = contest(judge, tests_dir, outputs_dir, "--report", report)
    print("last line: %r" % run.stderr)
    check(run.returncode == 0 and run.stderr == b"tamor-judge contest: 3 contestants, 2 tests, 6 outputs found of 6, "
          b"0 judge errors; the report is in '%s'\n" % report.encode(), "the last line: %r" % run.stderr)


def narrow_terminal(judge, root):
    """Standard error on a terminal 24 columns wide: no line of the progress
    is wider than the terminal."""
    tests_dir, outputs_dir = make_contest(root, contestants=60, tests=30)
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 24, 0, 0))
    process = subprocess.Popen([judge, "contest", tests_dir, outputs_dir, "--report", os.path.join(root, "r"),
                                "--jobs", "1"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=terminal)
    os.close(terminal)
    shown = b""
    while True:
        ready, _, _ = select.select([controller], [], [], 10)
        if not ready:
            break
        try:
            chunk = os.read(controller, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    process.wait()
    os.close(controller)
    drawn = [re.sub(rb"\x1b\[K", b"", part) for part in re.split(rb"[\r\n]", shown)]
    progress = [part for part in drawn if b"/1800" in part]
    widest = max((len(part) for part in progress), default=0)
    print("narrow terminal: %d progress lines, the widest %d columns" % (len(progress), widest))
    check(progress != [], "no progress drawn on a terminal")
    check(all(len(part) < 24 for part in progress), "a progress line wider than the terminal: %r" %
          max(progress, key=len))


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["sanitized"]):
        print(__doc__)
        return 2
    judge = sys.argv[1]
    for case in [data_loss, own_folders, leftovers, links, link_race, few_threads, smaller, narrow_terminal]:
        with tempfile.TemporaryDirectory() as root:
            if case is few_threads:
                case(judge, root, sanitized=sys.argv[2:] == ["sanitized"])
            else:
                case(judge, root)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("every fault is mended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
