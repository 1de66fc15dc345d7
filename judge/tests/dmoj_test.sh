#!/bin/bash
# Submissions graded by DMOJ's own judge with tamor-judge as the problem's
# bridged testlib checker: full score, each part alone, wrong, empty and
# missing outputs, unusable answer files, CR LF answer files with and without
# binary_data. DMOJ's test suite runner checks each case's status, points and
# feedback against the test.yml written below; an answer file the adapter
# refuses must be DMOJ's internal error, never a score.
#
# Usage: dmoj_test.sh DMOJ_CHECKOUT CHECKER
#   DMOJ_CHECKOUT  a judge-server checkout whose extension is built in place
#                  (python3 setup.py build_ext --inplace)
#   CHECKER        tamor-judge.cpp: the source, which DMOJ compiles as it
#                  compiles any checker; anything else: a built tamor-judge,
#                  which DMOJ runs in place of the checker it would compile
# TAMOR_DMOJ_PYTHON names the Python that has DMOJ's dependencies (default:
# /usr/bin/python3 where it exists, else python3).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DMOJ_CHECKOUT CHECKER" >&2
  exit 2
fi
if [ ! -f "$2" ]; then
  echo "$0: no checker at $2" >&2
  exit 1
fi
dmoj=$(cd "$1" && pwd)
checker=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
python=${TAMOR_DMOJ_PYTHON:-}
if [ -z "$python" ]; then
  if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export PYTHONPATH="$dmoj"
if ! "$python" -c 'import yaml, termcolor, setproctitle, watchdog, dmoj.cptbox._cptbox' 2>"$work/import.err"; then
  cat "$work/import.err" >&2
  echo "$python cannot load DMOJ from $dmoj: install its dependencies (Debian: python3-yaml python3-termcolor" \
       "python3-setproctitle python3-watchdog python3-pygments cython3 libseccomp-dev python3-dev) and build" \
       "its extension there (python3 setup.py build_ext --inplace)" >&2
  exit 1
fi
# Debian does not package pylru, of which DMOJ uses one class: an LRU cache
# of compiled checkers. A plain one stands in for it when it is missing.
if ! "$python" -c 'import pylru' 2>/dev/null; then
  mkdir "$work/stub"
  cat >"$work/stub/pylru.py" <<'EOF'
from collections import OrderedDict


class lrucache:
    def __init__(self, size, callback=None):
        self.size = size
        self.callback = callback
        self.table = OrderedDict()

    def values(self):
        return self.table.values()

    def __contains__(self, key):
        return key in self.table

    def __getitem__(self, key):
        self.table.move_to_end(key)
        return self.table[key]

    def __setitem__(self, key, value):
        self.table[key] = value
        self.table.move_to_end(key)
        while len(self.table) > self.size:
            old_key, old_value = self.table.popitem(last=False)
            if self.callback is not None:
                self.callback(old_key, old_value)
EOF
  PYTHONPATH="$PYTHONPATH:$work/stub"
fi

cat >"$work/judge.yml" <<EOF
runtime:
  gcc: $(command -v gcc)
  g++20: $(command -v g++)
EOF

case "$checker" in
  *.cpp) mode=source; checker_file=tamor-judge.cpp; prebuilt=() ;;
  *) mode=prebuilt; checker_file=tamor-judge; prebuilt=(--prebuilt "$checker") ;;
esac

# One problem per folder: init.yml, the answer file, the checker, and under
# tests/ a submission with what DMOJ must report for it. The submission
# writes its input back byte for byte, so each case's input is the
# contestant output graded.
problem() { # name, init.yml's lines after the checker
  mkdir -p "$work/problems/$1/tests/echo"
  cp "$checker" "$work/problems/$1/$checker_file"
  printf 'checker:\n  name: bridged\n  args:\n    files: %s\n    lang: CPP20\n    type: testlib\n%s' "$checker_file" "$2" \
    >"$work/problems/$1/init.yml"
  cat >"$work/problems/$1/tests/echo/echo.c" <<'EOF'
#include <stdio.h>

int main(void) {
    int c;
    while ((c = getchar()) != EOF)
        putchar(c);
    return 0;
}
EOF
}
expect() { # name, test.yml's lines after the submission
  printf 'language: C\ntime: 5\nmemory: 262144\nsource: echo.c\n%s' "$1" >"$work/problems/$problem_name/tests/echo/test.yml"
}

# Cases worth 10 points each against one CR LF answer file.
problem_name=tamor
problem tamor "$(printf '%s\n' 'binary_data: true' 'test_cases:' \
  '- {in: full.in, out: tamor.rez, points: 10}' '- {in: a.in, out: tamor.rez, points: 10}' \
  '- {in: b.in, out: tamor.rez, points: 10}' '- {in: wrong.in, out: tamor.rez, points: 10}' \
  '- {in: empty.in, out: tamor.rez, points: 10}' '- {in: lf.in, out: tamor.rez, points: 10}')
"
cd "$work/problems/tamor"
printf '1 2 3\r\n6\r\n' >tamor.rez
printf '3 2 1\r\n6\r\n' >full.in
printf '1 2 3\r\n7\r\n' >a.in
printf '3 1 9\r\n6\r\n' >b.in
printf '1 9 3\r\n7\r\n' >wrong.in
: >empty.in
printf '3 2 1\n6\n' >lf.in
expect "$(printf '%s\n' 'cases: [AC, AC, AC, WA, WA, WA]' 'score_cases: [10, 6, 4, 0, 0, 0]' \
  'feedback_cases:' \
  '- "Cerinta b corecta! punctaj final=10\n"' \
  '- "Cerinta b gresita! punctaj final=6\n"' \
  '- "Cerinta b corecta! punctaj final=4\n"' \
  '- "Cerinta b gresita! punctaj final=0\n"' \
  '- "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"' \
  '- "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"')
"

# DMOJ always writes the output to a file; a checker called with a path that
# does not exist (through args_format_string) shows what a missing output is.
problem_name=tamor_missing
problem tamor_missing "$(printf '%s\n' '    args_format_string: "{input_file} {output_file}.absent {answer_file}"' \
  'binary_data: true' 'test_cases:' '- {in: full.in, out: tamor.rez, points: 10}')
"
cd "$work/problems/tamor_missing"
printf '1 2 3\r\n6\r\n' >tamor.rez
printf '1 2 3\r\n6\r\n' >full.in
expect "$(printf '%s\n' 'expect: WA' 'score: 0' 'feedback: "Fisier inexistent punctaj final=0\n"')
"

# Without binary_data DMOJ turns the answer file's CR LF into LF, which
# leaves no line end in it: the checker fails, DMOJ reports an internal
# error with the reason.
problem_name=tamor_crlf_normalised
problem tamor_crlf_normalised "$(printf '%s\n' 'test_cases:' '- {in: full.in, out: tamor.rez, points: 10}')
"
cd "$work/problems/tamor_crlf_normalised"
printf '1 2 3\r\n6\r\n' >tamor.rez
printf '1 2 3\r\n6\r\n' >full.in
expect "$(printf '%s\n' 'expect: IE' \
  "feedback: \"is unusable:\\nThe answer file's first line ends at the end of the file, at line 3, column 1, offset 8: it holds no CR\"")
"

# An answer file whose part (b) is no integer.
problem_name=tamor_unusable
problem tamor_unusable "$(printf '%s\n' 'binary_data: true' 'test_cases:' '- {in: full.in, out: tamor.rez, points: 10}')
"
cd "$work/problems/tamor_unusable"
printf '1 2 3\r\nsix\r\n' >tamor.rez
printf '1 2 3\r\n6\r\n' >full.in
expect "$(printf '%s\n' 'expect: IE' 'feedback: "is unusable:"')
"

cd "$work"
echo "DMOJ $(git -C "$dmoj" rev-parse --short HEAD 2>/dev/null || echo "at $dmoj"), checker: $mode $checker"
status=0
"$python" "$here/dmoj_driver.py" "${prebuilt[@]}" --config "$work/judge.yml" -e C,CPP20 --no-ansi \
  "$work/problems" >"$work/log" 2>&1 || status=$?
cat "$work/log"

# DMOJ's runner passes a case it skips (a language it could not load): every
# problem must have been graded and passed, and both unusable answer files
# must have been DMOJ's report of a failed checker, with the adapter's reason.
passes=0 failures=0
check() { # what, condition
  if eval "$2"; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
check "DMOJ's runner passed every case" '[ "$status" -eq 0 ] && grep -q "^All cases passed" log'
check "no case skipped" '! grep -q Skipped log'
check "4 problems graded" '[ "$(grep -c "passed with flying colours" log)" -eq 4 ]'
check "7 case results" '[ "$(grep -c "^DMOJ case " log)" -eq 7 ]'
check "2 failed checks, each with the adapter's reason" \
  '[ "$(grep -c "^DMOJ internal error: .InternalError: checker failed assertion with message tamor-judge: judge error: the answer file " log)" -eq 2 ]'
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
