#!/usr/bin/python3
"""tamor-judge contest as a jury runs it, against tamor-grader itself.

A contest of a few hundred random outputs that reach every verdict: each
score in results.csv, and each total in standings.csv, must be what the
built tamor-grader prints when run in a folder holding that test's answer
file and that output (its last line). Then: the same report over any
number of jobs, exit statuses, one last line on a standard error that is no
terminal, and runs killed at random moments that leave the previous report
whole.

usage: contest_end_to_end.py TAMOR_JUDGE TAMOR_GRADER
"""
import csv
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CONTESTANTS = 36
TESTS = 9
SEED = 17

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAILED: " + message)


def number(value, rng):
    """A value as a token: decimal, with a sign now and then, or hexadecimal."""
    form = rng.random()
    if form < 0.15:
        return "$%X" % (value & 0xFFFFFFFF)
    if form < 0.2 and value >= 0:
        return "+%d" % value
    if form < 0.25 and value >= 0:
        return "00%d" % value
    return str(value)


def blanks(rng):
    return rng.choice([" ", " ", "  ", "\t", " \x00 ", "\n "])


def answer_of(rng):
    values = rng.sample(range(-60, 60), rng.randint(1, 8))
    return values, rng.randint(-100, 100)


def answer_bytes(values, part_b):
    return (" ".join(str(v) for v in values) + "\r\n" + str(part_b) + "\r\n").encode()


# Each kind of output, made from the test's answer; together they reach
# every verdict of the grader.
def output_of(kind, values, part_b, rng):
    shuffled = values[:]
    rng.shuffle(shuffled)
    line = blanks(rng).join(number(v, rng) for v in shuffled)
    other = max(values) + rng.randint(1, 50)
    if kind == "right":
        return line + "\r\n" + number(part_b, rng) + "\r\n"
    if kind == "b_wrong":
        return line + "\r\n" + str(part_b + rng.choice([-1, 1, 1000])) + "\r\n"
    if kind in ("a_wrong", "a_wrong_b_wrong"):
        changed = shuffled[:]
        changed[rng.randrange(len(changed))] = other
        b = part_b if kind == "a_wrong" else part_b + 1
        return " ".join(str(v) for v in changed) + "\r\n" + str(b) + "\r\n"
    if kind == "bad_value":
        bad = rng.choice(["abc", "2147483648", "-2147483649", "1.5", "$123456789", "--1"])
        return bad + " " + line + "\r\n" + str(part_b) + "\r\n"
    if kind == "count_differs":
        more = shuffled + [other] if rng.random() < 0.5 or len(shuffled) == 1 else shuffled[1:]
        return " ".join(str(v) for v in more) + "\r\n" + str(part_b) + "\r\n"
    if kind == "no_part_b":
        return line + rng.choice(["\r\n", "\r", "\r\n   \r\n", "\r\n\x1a" + str(part_b)])
    if kind == "bad_part_b":
        return line + "\r\n" + rng.choice(["x", "5x", "99999999999", "$"]) + "\r\n"
    if kind == "lf_only":
        return line + "\n" + str(part_b) + "\n"
    if kind == "empty":
        return rng.choice(["", "   ", "\r\n"])
    if kind == "garbage":
        return "".join(chr(rng.randrange(0, 256)) for _ in range(rng.randint(1, 40)))
    if kind == "far_part_b":
        return line + "\r\n" + "\r\n" * rng.randint(1, 300) + " " * rng.randint(0, 200) + str(part_b) + "\r\n"
    raise ValueError(kind)


KINDS = ["right", "right", "b_wrong", "a_wrong", "a_wrong_b_wrong", "bad_value", "count_differs", "no_part_b",
         "bad_part_b", "lf_only", "empty", "garbage", "far_part_b", "missing_file", "missing_folder"]


def make_contest(root, rng):
    tests_dir = os.path.join(root, "tests")
    outputs_dir = os.path.join(root, "outputs")
    answers = {}
    # Names as they come: numbers by value, spaces, a leading dash, non-ASCII.
    test_names = [str(n) for n in rng.sample(range(1, 40), TESTS - 1)] + ["empty answer"]
    for name in test_names:
        os.makedirs(os.path.join(tests_dir, name))
        if name == "empty answer":
            data = b""
        else:
            values, part_b = answer_of(rng)
            answers[name] = (values, part_b)
            data = answer_bytes(values, part_b)
        with open(os.path.join(tests_dir, name, "tamor.rez"), "wb") as f:
            f.write(data)
    names = ["c%d" % i for i in range(CONTESTANTS - 4)] + ["-lead dash", "with space", "\u0218tefan", "x,\"q\""]
    for name in names:
        os.makedirs(os.path.join(outputs_dir, name))
        for test in test_names:
            kind = rng.choice(KINDS)
            if kind == "missing_folder":
                continue
            os.makedirs(os.path.join(outputs_dir, name, test))
            if kind == "missing_file":
                continue
            values, part_b = answers.get(test, ([1], 1))
            with open(os.path.join(outputs_dir, name, test, "tamoret.out"), "wb") as f:
                f.write(output_of(kind, values, part_b, rng).encode("latin-1"))
    return tests_dir, outputs_dir, test_names, names


def grader_says(grader, tests_dir, outputs_dir, contestant, test, scratch):
    """The last line tamor-grader prints in a folder holding the test's
    answer file and the contestant's output (if any)."""
    folder = os.path.join(scratch, "run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copyfile(os.path.join(tests_dir, test, "tamor.rez"), os.path.join(folder, "tamor.rez"))
    output = os.path.join(outputs_dir, contestant, test, "tamoret.out")
    if os.path.exists(output):
        shutil.copyfile(output, os.path.join(folder, "tamoret.out"))
    run = subprocess.run([grader], cwd=folder, capture_output=True)
    lines = run.stdout.decode("latin-1").split("\r\n")
    last = [line for line in lines if line][-1]
    return run.returncode, last


def read_csv(path):
    """The rows, each name as it was: a text cell that starts with ' has one
    put in front, so that no spreadsheet takes it for a formula."""
    with open(path, newline="", encoding="utf-8") as f:
        return [[cell[1:] if cell.startswith("'") else cell for cell in row] for row in csv.reader(f)]


def report_files(folder):
    """Every file of a report, the contestants' sheets included, by its path
    in it. The mark names the files in the order they were written, which
    for the sheets is the order the threads finished them: its lines are
    compared as a set."""
    files = {}
    for where, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(where, name)
            with open(path, "rb") as f:
                data = f.read()
            if name == ".tamor-report":
                lines = data.split(b"\n")
                data = b"\n".join([lines[0]] + sorted(lines[1:]))
            files[os.path.relpath(path, folder)] = data
    return files


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    judge, grader = sys.argv[1], sys.argv[2]
    rng = random.Random(SEED)
    with tempfile.TemporaryDirectory() as root:
        tests_dir, outputs_dir, test_names, names = make_contest(root, rng)
        report = os.path.join(root, "report")
        run = subprocess.run([judge, "contest", tests_dir, outputs_dir, "--report", report, "--jobs", "1"],
                             capture_output=True)
        check(run.returncode == 1, "exit status %d with an unusable answer file, not 1" % run.returncode)
        check(b"empty answer" in run.stderr, "the unusable answer file is not named: %r" % run.stderr)

        results = read_csv(os.path.join(report, "results.csv"))
        check(results[0] == ["contestant", "test", "score", "verdict"], "results.csv header %r" % results[0])
        rows = {(r[0], r[1]): (int(r[2]), r[3]) for r in results[1:]}
        check(len(rows) == len(results) - 1 == len(names) * len(test_names), "one row per contestant and test")

        scratch = os.path.join(root, "scratch")
        totals = {}
        verdicts_seen = set()
        for contestant in names:
            totals[contestant] = 0
            for test in test_names:
                status, last = grader_says(grader, tests_dir, outputs_dir, contestant, test, scratch)
                match = re.fullmatch(r"(.*) punctaj final=(\d+)", last)
                graded = int(match.group(2)) if status == 0 and match else 0
                totals[contestant] += graded
                score, verdict = rows[(contestant, test)]
                check(score == graded, "%s/%s: results.csv says %d, the grader %r" % (contestant, test, score, last))
                if test == "empty answer":
                    check(verdict == "judge error", "%s/%s: %r, not judge error" % (contestant, test, verdict))
                else:
                    check(match is not None and verdict == match.group(1),
                          "%s/%s: verdict %r, the grader %r" % (contestant, test, verdict, last))
                    if match:
                        verdicts_seen.add((match.group(1), graded))
        expected_verdicts = {("Fisier inexistent", 0), ("Date insuficiente", 0),
                             ("Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a!", 0),
                             ("Lipsa cerinta b!", 6), ("Date incorecte in fisier!", 6), ("Cerinta b gresita!", 6),
                             ("Cerinta b gresita!", 0), ("Cerinta b corecta!", 10), ("Cerinta b corecta!", 4)}
        check(expected_verdicts <= verdicts_seen, "verdicts never reached: %r" % (expected_verdicts - verdicts_seen))

        standings = read_csv(os.path.join(report, "standings.csv"))
        check(standings[0] == ["rank", "contestant", "total"] + sorted(test_names[:-1], key=int) + ["empty answer"],
              "standings.csv header %r" % standings[0])
        previous = None
        for place, row in enumerate(standings[1:]):
            rank, contestant, total = int(row[0]), row[1], int(row[2])
            check(total == totals[contestant], "%s: total %d, the grader's scores add up to %d" %
                  (contestant, total, totals[contestant]))
            check(sum(int(s) for s in row[3:]) == total, "%s: the columns do not add up" % contestant)
            if previous is not None:
                check(total <= previous[1], "standings out of order at %s" % contestant)
                check(rank == (previous[0] if total == previous[1] else place + 1), "%s: rank %d" % (contestant, rank))
            previous = (rank, total)
        check(len(standings) - 1 == len(names), "one standings row per contestant")

        # Any number of jobs: the same bytes.
        first = report_files(report)
        for jobs in ["3", "8"]:
            other = os.path.join(root, "report" + jobs)
            subprocess.run([judge, "contest", tests_dir, outputs_dir, "--report", other, "--jobs", jobs],
                           capture_output=True)
            check(report_files(other) == first, "--jobs %s gives another report" % jobs)

        # A contest without the unusable test: status 0 and, off a terminal,
        # one line that sums it up.
        shutil.rmtree(os.path.join(tests_dir, "empty answer"))
        clean = os.path.join(root, "clean")
        run = subprocess.run([judge, "contest", tests_dir, outputs_dir, "--report", clean], capture_output=True)
        check(run.returncode == 0, "exit status %d with every answer file usable" % run.returncode)
        summary = ("tamor-judge contest: %d contestants, %d tests, " % (len(names), len(test_names) - 1)).encode()
        check(run.stderr.startswith(summary) and run.stderr.count(b"\n") == 1 and
              run.stderr.endswith(b"the report is in '%s'\n" % clean.encode()) and run.stdout == b"",
              "output off a terminal: %r %r" % (run.stdout, run.stderr))

        # The command itself wrong: status 2 and one line why; nothing touched.
        tests_before = sorted(os.walk(tests_dir))
        for args in [[tests_dir, os.path.join(root, "missing")], [tests_dir], [tests_dir, outputs_dir, "--fast"],
                     [tests_dir, outputs_dir, "--report", tests_dir]]:
            run = subprocess.run([judge, "contest"] + args, capture_output=True)
            check(run.returncode == 2, "%r: exit status %d, not 2" % (args, run.returncode))
            check(run.stderr.count(b"\n") in (1, 2) and run.stderr.startswith(b"tamor-judge contest: "),
                  "%r: %r" % (args, run.stderr))
        check(sorted(os.walk(tests_dir)) == tests_before, "a refused --report touched TESTS")

        # Killed at random moments: the report is the old one or the new one, whole.
        old = report_files(clean)
        os.makedirs(os.path.join(outputs_dir, names[0], test_names[0]), exist_ok=True)
        with open(os.path.join(outputs_dir, names[0], test_names[0], "tamoret.out"), "wb") as f:
            f.write(answer_bytes(*answers_of(tests_dir, test_names[0])))
        # The new report is a regrade of the old one: it says what changed since.
        shutil.copytree(clean, os.path.join(root, "fresh"))
        run = subprocess.run([judge, "contest", tests_dir, outputs_dir, "--report", os.path.join(root, "fresh")],
                             capture_output=True)
        new = report_files(os.path.join(root, "fresh"))
        check(new != old, "the changed output changed nothing")
        started = time.monotonic()
        subprocess.run([judge, "contest", tests_dir, outputs_dir, "--report", os.path.join(root, "timing")],
                       capture_output=True)
        whole_run = time.monotonic() - started
        outcomes = {"old": 0, "new": 0}
        for attempt in range(20):
            process = subprocess.Popen([judge, "contest", tests_dir, outputs_dir, "--report", clean],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, whole_run * 1.2))
            process.send_signal(signal.SIGKILL)
            process.wait()
            now = report_files(clean)
            check(now in (old, new), "a killed run left a report that is neither the old nor the new one")
            outcomes["new" if now == new else "old"] += 1
            if now == new:
                shutil.rmtree(clean)
                os.makedirs(clean)
                for name, data in old.items():
                    os.makedirs(os.path.dirname(os.path.join(clean, name)), exist_ok=True)
                    with open(os.path.join(clean, name), "wb") as f:
                        f.write(data)
        print("killed runs: %(old)d left the old report, %(new)d the new one" % outcomes)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("%d contestants x %d tests: every score and total is tamor-grader's" % (len(names), len(test_names)))
    return 0


def answers_of(tests_dir, test):
    with open(os.path.join(tests_dir, test, "tamor.rez"), "rb") as f:
        first, second = f.read().split(b"\r\n")[:2]
    return [int(v) for v in first.split()], int(second)


if __name__ == "__main__":
    sys.exit(main())
