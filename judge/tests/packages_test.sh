#!/bin/bash
# The ready judge packages, unpacked and started the way each judge does,
# on one case worth 6 of 10 points; the packages of judges that compile
# the checker themselves are compiled as those judges do.
# Usage: packages_test.sh TAMOR_JUDGE PACKAGE_SOURCES TAMOR_JUDGE_CMS LICENSE SINGLE_SOURCE
set -euo pipefail
judge=$1
sources=$2
judge_cms=$3
licence=$4
single_source=$5
tests=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=expect.sh
. "$(dirname "$0")/expect.sh"

cmake -DJUDGE="$judge" -DJUDGE_CMS="$judge_cms" -DSINGLE_SOURCE="$single_source" -DSOURCE="$sources" \
  -DLICENSE="$licence" -DOUT="$work/packages" -P "$sources/make_packages.cmake"
printf '1 2 3\r\n7\r\n' >"$work/answer"
printf '3 1 2\r\n8\r\n' >"$work/output"
echo "the judge's input" >"$work/input"

# DOMjudge: the zip unpacked, the binary without its executable bit as the
# problem import leaves it, build run once, then run per test case with
# relative paths from the judging folder and only PATH in the environment.
mkdir "$work/domjudge" "$work/domjudge/pass"
(cd "$work/domjudge" && cmake -E tar xf ../packages/domjudge/tamor-compare.zip && chmod a-x tamor-judge && ./build)

# Every package travels alone, so each carries the licence: the zip as
# unpacked above, the folders as they are uploaded.
for package in domjudge packages/kattis/tamor packages/cms packages/testlib packages/ejudge packages/dmoj packages/polygon \
  packages/kilonova packages/infoarena packages/nerdarena; do
  expect "$package carries the licence" same \
    "$(cmp -s "$licence" "$work/$package/LICENSE" && echo same || echo "missing or different")"
done
cd "$work/domjudge/pass"
cp "$work/answer" testdata.out; cp "$work/input" testdata.in; cp "$work/output" program.out
mkdir feedback
status=0; env -i PATH="$PATH" ../run testdata.in testdata.out feedback/ <program.out || status=$?
expect "domjudge pass-fail status" 43 "$status"
expect "domjudge pass-fail has no score.txt" no "$([ -e feedback/score.txt ] && echo yes || echo no)"
rm -rf feedback; mkdir feedback
status=0; env -i PATH="$PATH" ../run testdata.in testdata.out feedback/ score <program.out || status=$?
expect "domjudge scoring status" 42 "$status"
expect "domjudge score.txt" 6 "$(cat feedback/score.txt)"

# Kattis (problemtools): the folder copied with its modes, build, then run.
cp -rp "$work/packages/kattis/tamor" "$work/kattis"
(cd "$work/kattis" && ./build)
mkdir "$work/kattis-feedback"
status=0; "$work/kattis/run" "$work/input" "$work/answer" "$work/kattis-feedback/" <"$work/output" || status=$?
expect "kattis status" 42 "$status"
expect "kattis score.txt" 6 "$(cat "$work/kattis-feedback/score.txt")"

# CMS: the checker alone in the sandbox folder, relative paths.
mkdir "$work/cms"
cp "$work/packages/cms/checker" "$work/answer" "$work/output" "$work/input" "$work/cms/"
expect "cms score" 0.6 "$(cd "$work/cms" && ./checker input answer output 2>/dev/null)"

# testlib and ejudge: the checker script beside the binary.
status=0; "$work/packages/testlib/checker" "$work/input" "$work/output" "$work/answer" 2>"$work/testlib.err" || status=$?
expect "testlib status" 7 "$status"
expect "testlib points line" "points 6" "$(head -n 1 "$work/testlib.err")"
status=0
score=$(EJUDGE_SCORING_CHECKER=1 EJUDGE_MAX_SCORE=100 "$work/packages/ejudge/checker" "$work/input" "$work/output" \
  "$work/answer" 2>/dev/null) || status=$?
expect "ejudge status" 5 "$status"
expect "ejudge score" 60 "$score"

# DMOJ: init.yml read as DMOJ reads it (yaml.safe_load), the arguments made
# as its bridged checker makes them (dmoj/checkers/bridged.py), the source
# alone in a folder compiled with DMOJ's command line for CPP20
# (dmoj/executors/c_like_executor.py), warnings included.
dmoj=$work/packages/dmoj
dmoj_call() { # input output answer: the checker's arguments, one a line
  /usr/bin/python3 - "$dmoj/init.yml" "$@" <<'PY'
import shlex, sys, yaml
with open(sys.argv[1]) as f:
    doc = yaml.safe_load(f)
checker = doc["checker"]
args = checker["args"]
# lang is a parameter of the bridged checker without a default
# (dmoj/checkers/bridged.py, check()).
print("binary_data=%r name=%s type=%s files=%s lang=%s" % (doc.get("binary_data"), checker["name"], args["type"],
                                                           args["files"], args.get("lang")))
paths = dict(zip(("input_file", "output_file", "answer_file"), sys.argv[2:]))
# The testlib type's own order unless the problem sets another
# (dmoj/contrib/default.py, get_checker_args_format_string).
form = args.get("args_format_string", "{input_file} {output_file} {answer_file}")
for arg in shlex.split(form.format(**{k: shlex.quote(v) for k, v in paths.items()})):
    print(arg)
PY
}
expect "dmoj init.yml keys" "binary_data=True name=bridged type=testlib files=tamor-judge.cpp lang=CPP20" \
  "$(dmoj_call i o a | head -n 1)"
mkdir "$work/dmoj-compile"
cp "$dmoj/tamor-judge.cpp" "$work/dmoj-compile/"
(cd "$work/dmoj-compile" && g++ -Wall tamor-judge.cpp -DONLINE_JUDGE -O2 -lm -march=native -std=c++20 -fmax-errors=5 \
  -s -o _aux_file) 2>"$work/dmoj-compile.err" || true
expect "dmoj compiles the source without a word" "" "$(cat "$work/dmoj-compile.err")"
printf '3 2 1\r\n7\r\n' >"$work/right-output"
mapfile -t call < <(dmoj_call "$work/input" "$work/output" "$work/answer" | tail -n +2)
status=0; "$work/dmoj-compile/_aux_file" "${call[@]}" 2>"$work/dmoj.err" >"$work/dmoj.out" || status=$?
expect "dmoj partial status" 7 "$status"
# DMOJ takes the points from a line of standard error that holds them alone.
expect "dmoj points line" "points 6" "$(grep -E '^points [0-9]+$' "$work/dmoj.err")"
mapfile -t call < <(dmoj_call "$work/input" "$work/right-output" "$work/answer" | tail -n +2)
status=0; "$work/dmoj-compile/_aux_file" "${call[@]}" 2>/dev/null >/dev/null || status=$?
expect "dmoj accepted status" 0 "$status"
printf '\r\n' >"$work/empty-answer"
mapfile -t call < <(dmoj_call "$work/input" "$work/output" "$work/empty-answer" | tail -n +2)
status=0; "$work/dmoj-compile/_aux_file" "${call[@]}" 2>/dev/null >"$work/dmoj.out" || status=$?
expect "dmoj unusable answer file: a failed checker" 3 "$status"
# DMOJ gives standard output as the reason of a failed checker.
expect "dmoj failed checker's reason" yes "$(grep -q 'answer file' "$work/dmoj.out" && echo yes || echo no)"

# Polygon and Codeforces: the same source beside its note, called as
# testlib calls a checker, with a result file in testlib's XML (-appes).
expect "polygon source is the single source" same \
  "$(cmp -s "$work/packages/polygon/tamor-judge.cpp" "$single_source" && echo same || echo differs)"
expect "polygon note" yes "$([ -s "$work/packages/polygon/README" ] && echo yes || echo no)"
status=0; "$work/dmoj-compile/_aux_file" "$work/input" "$work/output" "$work/answer" "$work/result.xml" -appes \
  2>/dev/null >/dev/null || status=$?
expect "polygon partial status" 7 "$status"
expect "polygon result file" 'outcome = "points" points = "6"' \
  "$(grep -o 'outcome = "points" points = "[0-9]*"' "$work/result.xml")"

# Kilonova: both sources compiled and called as Kilonova does, their
# results read by its parsers, mirrored (kilonova_test.py).
status=0; /usr/bin/python3 "$tests/kilonova_test.py" "$work/packages/kilonova" >"$work/kilonova.log" || status=$?
expect "kilonova package (kilonova_test.py)" 0 "$status"
[ "$status" -eq 0 ] || cat "$work/kilonova.log"

# infoarena (-m32 for .cpp, -m64 for .cpp-64) and NerdArena (-m64): the
# evaluator compiled alone with the judge's line (eval/utilities.php at
# infoarena 57d0901, Config.php.sample at NerdArena 12f1f67), warnings
# included, then run with no arguments where the test's files are.
# infoarena's -m64 line is NerdArena's, on the same source.
evaluator_folder() { # folder answer [output]: a test's folder as the judge lays it out
  mkdir -p "$1"
  echo "the test's input" >"$1/tamor.in"
  cp "$2" "$1/tamor.ok"
  if [ $# -gt 2 ]; then cp "$3" "$1/tamor.out"; fi
}
for build in infoarena:-m32 nerdarena:-m64; do
  judge=${build%%:*}
  bits=${build#*:}
  mkdir "$work/$judge$bits"
  cp "$work/packages/$judge/grader_eval.cpp" "$work/$judge$bits/main.cpp"
  (cd "$work/$judge$bits" && g++ "$bits" -DINFOARENA -Wall -O2 -static -std=c++14 main.cpp -o main -lm) \
    2>"$work/$judge$bits.err" || true
  expect "$judge compiles its evaluator with $bits without a word" "" "$(cat "$work/$judge$bits.err")"
  evaluator_folder "$work/$judge$bits/test" "$work/answer" "$work/output"
  status=0; (cd "$work/$judge$bits/test" && env -i PATH=/usr/bin ../main </dev/null >../out 2>../err) || status=$?
  expect "$judge$bits status" 0 "$status"
  expect "$judge$bits points" 6 "$(cat "$work/$judge$bits/out")"
  expect "$judge$bits message" "Cerinta b gresita! punctaj final=6" "$(cat "$work/$judge$bits/err")"
  evaluator_folder "$work/$judge$bits/missing" "$work/answer"
  status=0; (cd "$work/$judge$bits/missing" && ../main </dev/null >../out 2>../err) || status=$?
  expect "$judge$bits missing output" "0 0 Fisier inexistent punctaj final=0" \
    "$status $(cat "$work/$judge$bits/out") $(cat "$work/$judge$bits/err")"
  evaluator_folder "$work/$judge$bits/broken" "$work/empty-answer" "$work/output"
  status=0; (cd "$work/$judge$bits/broken" && ../main </dev/null >../out 2>/dev/null) || status=$?
  expect "$judge$bits unusable answer file: no score, a non-zero status" "1 " "$status $(cat "$work/$judge$bits/out")"
done
# The points of a full test, set on the source's first lines.
mkdir "$work/points"
sed '0,/^#define TAMOR_JUDGE_TEST_POINTS 10$/s//#define TAMOR_JUDGE_TEST_POINTS 5/' \
  "$work/packages/infoarena/grader_eval.cpp" >"$work/points/main.cpp"
(cd "$work/points" && g++ -m64 -DINFOARENA -Wall -O2 -std=c++14 main.cpp -o main -lm)
evaluator_folder "$work/points/test" "$work/answer" "$work/output"
expect "5 points a test: 6 of 10 is 3" 3 "$(cd "$work/points/test" && ../main 2>/dev/null)"
sed '0,/^#define TAMOR_JUDGE_TEST_POINTS 10$/s//#define TAMOR_JUDGE_TEST_POINTS 12/' \
  "$work/packages/infoarena/grader_eval.cpp" >"$work/points/main.cpp"
(cd "$work/points" && g++ -std=c++14 -fsyntax-only main.cpp) >"$work/points.err" 2>&1 || true
expect "12 points a test does not compile: 6 of 10 would be 7.2" yes \
  "$(grep -q 'must be a multiple of 5' "$work/points.err" && echo yes || echo no)"

[ "$failures" -eq 0 ]
