#!/bin/bash
# The ready judge packages, unpacked and started the way each judge does,
# on one case worth 6 of 10 points.
# Usage: packages_test.sh TAMOR_JUDGE PACKAGE_SOURCES TAMOR_JUDGE_CMS LICENSE
set -euo pipefail
judge=$1
sources=$2
judge_cms=$3
licence=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # what, wanted, got
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: wanted [$2], got [$3]"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

cmake -DJUDGE="$judge" -DJUDGE_CMS="$judge_cms" -DSOURCE="$sources" -DLICENSE="$licence" -DOUT="$work/packages" \
  -P "$sources/make_packages.cmake"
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
for package in domjudge packages/kattis/tamor packages/cms packages/testlib packages/ejudge; do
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

[ "$failures" -eq 0 ]
