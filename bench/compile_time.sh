#!/bin/bash
# The compile time of the judges' ready sources against a minimal testlib.h
# checker (registerTestlibCmd, two readInt, quitf), each with the judge's
# own compiler line, side by side with hyperfine (A B B A): the medians of
# the wall times, and the CPU time (user and system, the compiler's
# processes included), which a machine shared with other work changes less.
# Usage: bench/compile_time.sh JUDGE_PACKAGES TESTLIB_H [RUNS]
set -euo pipefail
packages=$(cd "$1" && pwd)
testlib=$2
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$testlib" "$work/testlib.h"
cat >"$work/testlib_checker.cpp" <<'CPP'
#include "testlib.h"
int main(int argc, char* argv[])
{
    registerTestlibCmd(argc, argv);
    int a = ans.readInt();
    int b = ouf.readInt();
    if (a != b)
        quitf(_wa, "expected %d, found %d", a, b);
    quitf(_ok, "%d", a);
}
CPP
cp "$packages/infoarena/grader_eval.cpp" "$packages/kilonova/checker.cpp" "$work/"
cd "$work"
mold=$(command -v mold >/dev/null && echo -fuse-ld=mold || true)
declare -A lines=(
  [infoarena]="g++ -m32 -DINFOARENA -Wall -O2 -static -std=c++14 SOURCE -o main -lm"
  [nerdarena]="g++ -m64 -DINFOARENA -Wall -O2 -static -std=c++14 SOURCE -o main -lm"
  [kilonova]="g++ $mold -std=c++17 -O2 -s -static -DKNOVA -DONLINE_JUDGE SOURCE -o output"
)
declare -A sources=([infoarena]=grader_eval.cpp [nerdarena]=grader_eval.cpp [kilonova]=checker.cpp)
for judge in infoarena nerdarena kilonova; do
  ours=${lines[$judge]/SOURCE/${sources[$judge]}}
  theirs=${lines[$judge]/SOURCE/testlib_checker.cpp}
  echo "== $judge: $ours"
  hyperfine --runs "$runs" --warmup 1 --export-json "$judge-ab.json" -n ours "$ours" -n testlib "$theirs" >/dev/null
  hyperfine --runs "$runs" --export-json "$judge-ba.json" -n testlib "$theirs" -n ours "$ours" >/dev/null
  /usr/bin/python3 - "$judge-ab.json" "$judge-ba.json" <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
cpu = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        cpu.setdefault(result["command"], []).append(result["user"] + result["system"])
ours, theirs = statistics.median(times["ours"]), statistics.median(times["testlib"])
ours_cpu, theirs_cpu = statistics.mean(cpu["ours"]), statistics.mean(cpu["testlib"])
print(f"wall: ours {ours:.3f} s, testlib {theirs:.3f} s (medians of {len(times['ours'])} runs each): "
      f"{ours / theirs:.2f}; CPU (user + system, means): ours {ours_cpu:.3f} s, testlib {theirs_cpu:.3f} s: "
      f"{ours_cpu / theirs_cpu:.2f}")
PY
done
