#!/usr/bin/env python3
"""Kilonova's two checker calls, on the ready sources of the Kilonova package.

Kilonova (Go) cannot be built here, so this mirrors, line for line, what it
does with a checker, as read at KiloProjects/Kilonova 8f12269:

- eval/language/legacy.go, "cpp17" (sudoapi/grading.go and
  eval/scheduler/langmgr.go match ".cpp" to cpp17):
      CompileCommand: []string{"g++", "-fuse-ld=mold", "-std=c++17", "-O2", "-s",
          "-static", "-DKNOVA", "-DONLINE_JUDGE", magicReplace, "-o", "/box/output"},
  with testlib.h beside the source (eval/checkers/custom.go, HeaderFiles);
- eval/checkers/custom.go initRequest: the box holds /box/program.out,
  /box/correct.in and /box/correct.out; eval/checkers/custom_standard.go:
      "/box/correct.in", "/box/correct.out", "/box/program.out",
      req.RunConfig.OutputPath = "/box/verdict.out"
      req.RunConfig.StderrPath = "/box/verdict.err"
  then eval/tasks/execute.go ParseStandardManagerOutput (parse_standard below);
- eval/checkers/custom_legacy.go: "/box/program.out", "/box/correct.out",
  "/box/correct.in", standard output alone kept (parse_legacy below);
- eval/tasks/execute.go: a missing output file never reaches the checker
  ("No output file found"), and eval/grader/grader.go calls RunChecker only
  when the run left no comment.

The exit status is read nowhere in these paths.

Usage: kilonova_test.py KILONOVA_PACKAGE_FOLDER
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def expect(what, wanted, got):
    if wanted != got:
        FAILURES.append(what)
        print(f"FAIL: {what}: wanted {wanted!r}, got {got!r}")
    else:
        print(f"ok: {what}")


def go_parse_float(text):
    """strconv.ParseFloat(s, 64): decimal or hex floats, inf, nan; no blanks,
    no empty string, no underscores without a base prefix."""
    if text == "" or text != text.strip() or "_" in text:
        return None
    try:
        return float.fromhex(text) if text.lower().lstrip("+-").startswith("0x") else float(text)
    except ValueError:
        return None


def go_trim_space(data):
    # strings.TrimSpace: Unicode white space at both ends; the checker's
    # output is ASCII, where that is \t \n \v \f \r and space (and 0x85, 0xA0
    # in Latin-1 are not: Go reads UTF-8).
    return data.decode("utf-8", "replace").strip(" \t\n\v\f\r")


def parse_standard(stdout, stderr):
    """ParseStandardManagerOutput: (percentage, message)

        floatScore, err := strconv.ParseFloat(strings.TrimSpace(string(stdout)), 64)
        if err != nil || math.IsInf(floatScore, 0) || math.IsNaN(floatScore) {
            return decimal.Zero, "Invalid score"
        }
        output := strings.TrimSpace(string(stderr))
        if output == "" {
            output = "No message"
        }
        return decimal.NewFromFloat(floatScore).Shift(2), output
    """
    score = go_parse_float(go_trim_space(stdout))
    if score is None or math.isinf(score) or math.isnan(score):
        return 0, "Invalid score"
    output = go_trim_space(stderr)
    if output == "":
        output = "No message"
    return round(score * 100, 6), output


def parse_legacy(stdout):
    """legacyCheckerTask: (percentage, message)

        percVal, message, found := strings.Cut(string(val), " ")
        percentage, err := strconv.ParseFloat(percVal, 64)
        if err != nil {
            return "Wrong checker output", decimal.Zero
        }
        if val := strings.TrimSpace(message); val == "" || !found {
            output = "No checker message"
        } else {
            output = val
        }
        return output, decimal.NewFromFloat(percentage)
    """
    if stdout is None:
        return 0, "Invalid checker output"
    text = stdout.decode("utf-8", "replace")
    found = " " in text
    perc_val, _, message = text.partition(" ")
    percentage = go_parse_float(perc_val)
    if percentage is None:
        return 0, "Wrong checker output"
    message = message.strip(" \t\n\v\f\r")
    return percentage, message if message and found else "No checker message"


def compile_checker(source, folder):
    """The source copied to the box as Kilonova does, compiled with its line."""
    shutil.copy(source, os.path.join(folder, "main.cpp"))
    # Kilonova puts testlib.h beside every checker; these sources need none,
    # and an empty one shows that nothing reads it.
    open(os.path.join(folder, "testlib.h"), "w").close()
    linker = ["-fuse-ld=mold"] if shutil.which("mold") else []
    if not linker:
        print("note: mold is not installed: compiled without -fuse-ld=mold")
    command = ["g++", *linker, "-std=c++17", "-O2", "-s", "-static", "-DKNOVA", "-DONLINE_JUDGE", "main.cpp",
               "-o", "output"]
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True)
    expect(f"{os.path.basename(source)} compiles with Kilonova's line, without a word", (0, ""),
           (done.returncode, done.stderr))
    return os.path.join(folder, "output")


ANSWER = b"1 2 3\r\n7\r\n"
# name, answer, output (None: the program wrote none), percentage, message
CASES = [
    ("10 points", ANSWER, b"3 1 2\r\n7\r\n", 100, "Cerinta b corecta! punctaj final=10"),
    ("6 points", ANSWER, b"2 3 1\r\n8\r\n", 60, "Cerinta b gresita! punctaj final=6"),
    ("4 points", ANSWER, b"1 2 4\r\n7\r\n", 40, "Cerinta b corecta! punctaj final=4"),
    ("0 points", ANSWER, b"1 2 4\r\n8\r\n", 0, "Cerinta b gresita! punctaj final=0"),
    ("empty output", ANSWER, b"", 0,
     "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0"),
    # Read in testlib's order this one would earn 10.
    ("answer 1 2 3, output 1 1 3", ANSWER, b"1 1 3\r\n7\r\n", 40, "Cerinta b corecta! punctaj final=4"),
    ("output missing", ANSWER, None, 0, "No output file found"),
]
BROKEN_ANSWERS = [
    ("answer file with a word for a value", b"1 x 3\r\n7\r\n", b"1 2 3\r\n7\r\n"),
    ("answer file with LF line ends", b"1 2 3\n7\n", b"1 2 3\r\n7\r\n"),
]


def run_in_box(checker, legacy, answer, output):
    """One RunChecker: the box's files, the call, the streams kept."""
    with tempfile.TemporaryDirectory() as box:
        paths = {name: os.path.join(box, name) for name in ("correct.in", "correct.out", "program.out")}
        for name, data in (("correct.in", b"the test's input\n"), ("correct.out", answer),
                           ("program.out", output)):
            with open(paths[name], "wb") as f:
                f.write(data)
        order = ("program.out", "correct.out", "correct.in") if legacy else ("correct.in", "correct.out",
                                                                            "program.out")
        with open(os.devnull, "rb") as stdin:
            done = subprocess.run([checker, *(paths[name] for name in order)], stdin=stdin, capture_output=True,
                                  cwd=box)
        return parse_legacy(done.stdout) if legacy else parse_standard(done.stdout, done.stderr)


def main():
    package = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        for name, legacy in (("checker.cpp", False), ("checker_legacy.cpp", True)):
            folder = os.path.join(work, name)
            os.mkdir(folder)
            checker = compile_checker(os.path.join(package, name), folder)
            for case, answer, output, percentage, message in CASES:
                if output is None:
                    got = (0, "No output file found")  # execute.go, before any checker runs
                else:
                    got = run_in_box(checker, legacy, answer, output)
                expect(f"{name}: {case}", (percentage, message), got)
            # No score for a broken answer file: a result Kilonova refuses to
            # read as one, whatever the output.
            refused = (0, "Wrong checker output") if legacy else (0, "Invalid score")
            for case, answer, output in BROKEN_ANSWERS:
                expect(f"{name}: {case}", refused, run_in_box(checker, legacy, answer, output))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
