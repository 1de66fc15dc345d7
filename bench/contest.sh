#!/usr/bin/env bash
# The whole-contest command at scale: builds tamor-judge, writes a contest of
# CONTESTANTS x TESTS outputs of a few lines each (default 1,000 x 50) under
# bench/out/contest/, and times, side by side with hyperfine (a plain loop
# without it), reading every file once with find and cat against
# `tamor-judge contest` over it; then the peak memory of each (/usr/bin/time),
# and the same at a tenth of the contestants, to show how time and memory
# grow with the number of outputs.
#
#   bench/contest.sh [CONTESTANTS [TESTS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/bench/out/contest
contestants=${1:-1000}
tests=${2:-50}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null || true
fi

echo "== building"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j2 --target tamor-judge >/dev/null
judge=$root/build-bench/judge/tamor-judge

# A contest of n contestants: answers of up to 8 values, outputs right,
# half right or wrong in the ways contestants are, a few missing.
write_contest() { # folder contestants tests
    rm -rf "$1"
    python3 - "$1" "$2" "$3" <<'EOF'
import os, random, sys
folder, contestants, tests = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
answers = []
for t in range(1, tests + 1):
    values = rng.sample(range(-1000, 1000), rng.randint(1, 8))
    answers.append((values, rng.randint(-1000, 1000)))
    os.makedirs(f"{folder}/tests/{t}")
    with open(f"{folder}/tests/{t}/tamor.rez", "w", newline="") as f:
        f.write(" ".join(map(str, values)) + "\r\n" + str(answers[-1][1]) + "\r\n")
for c in range(1, contestants + 1):
    for t in range(1, tests + 1):
        kind = rng.random()
        if kind < 0.03:
            continue
        os.makedirs(f"{folder}/outputs/contestant {c}/{t}")
        values, b = answers[t - 1]
        shuffled = rng.sample(values, len(values))
        if kind < 0.5:
            text = " ".join(map(str, shuffled)) + "\r\n" + str(b) + "\r\n"
        elif kind < 0.7:
            text = " ".join(map(str, shuffled)) + "\r\n" + str(b + 1) + "\r\n"
        elif kind < 0.85:
            text = " ".join(map(str, shuffled[:-1] + [5000])) + "\r\n" + str(b) + "\r\n"
        else:
            text = " ".join(map(str, shuffled)) + " 7\r\n\r\n" + str(b) + "\r\n"
        with open(f"{folder}/outputs/contestant {c}/{t}/tamoret.out", "w", newline="") as f:
            f.write(text)
EOF
}

peak_kib() { # command...: the peak resident set size in KiB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

measure() { # label folder contestants
    local folder=$2
    local files
    files=$(find "$folder/tests" "$folder/outputs" -type f | wc -l)
    echo "== $1: $3 contestants x $tests tests, $files files"
    local read_all="find '$folder/tests' '$folder/outputs' -type f -exec cat {} + >/dev/null"
    local contest="'$judge' contest '$folder/tests' '$folder/outputs' --report '$folder/report'"
    if command -v hyperfine >/dev/null; then
        hyperfine --warmup 1 --runs 5 --export-json "$folder/times.json" -n 'find + cat' "$read_all" \
            -n 'tamor-judge contest' "$contest" | sed -n '/Time (mean/p;/Summary/,$p'
        python3 - "$folder/times.json" <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
cat, judge = r["find + cat"], r["tamor-judge contest"]
print("median: find + cat %.3f s, tamor-judge contest %.3f s: %.2f times" %
      (cat["median"], judge["median"], judge["median"] / cat["median"]))
EOF
    else
        for name in "find + cat" "tamor-judge contest"; do
            cmd=$read_all; [ "$name" = "find + cat" ] || cmd=$contest
            bash -c "$cmd" >/dev/null 2>&1 || true
            start=$(date +%s.%N)
            for _ in 1 2 3 4 5; do bash -c "$cmd" >/dev/null 2>&1 || true; done
            echo "$name: $(echo "($(date +%s.%N) - $start) / 5" | bc -l | cut -c1-6) s a run (mean of 5)"
        done
    fi
    echo "peak memory: find + cat $(peak_kib bash -c "$read_all") KiB, tamor-judge contest" \
        "$(peak_kib "$judge" contest "$folder/tests" "$folder/outputs" --report "$folder/report") KiB"
    echo "report: $(du -k "$folder/report/report.html" | cut -f1) KiB report.html," \
        "$(du -k "$folder/report/results.csv" | cut -f1) KiB results.csv"
}

mkdir -p "$out"
small=$((contestants / 10))
write_contest "$out/tenth" "$small" "$tests"
measure "a tenth" "$out/tenth" "$small"
write_contest "$out/full" "$contestants" "$tests"
measure "the contest" "$out/full" "$contestants"
echo "CPUs this process may use: $(nproc)"
