#!/usr/bin/env bash
# The whole-contest command at scale: builds tamor-judge, writes a contest of
# CONTESTANTS x TESTS outputs of a few lines each (default 10,000 x 100, a
# million outputs) under bench/out/contest/, and times, side by side with
# hyperfine, reading every file once with find and cat against `tamor-judge
# contest` over it (each run a regrade: the report of the run before is in
# place and read back); then the peak memory of each (/usr/bin/time -v), the
# same at a tenth of the contestants, to show that the memory does not grow
# with the outputs, and the standings page in headless Chromium
# (bench/page_load.py): load time, renderer memory, scrolling, for the
# contest and for one of 10 x 10. The contests are removed at the end.
#
#   bench/contest.sh [CONTESTANTS [TESTS]]
#
# OUT=DIR writes the contests there instead (a tmpfs such as /dev/shm makes
# writing and removing two million files quick where the disk is slow);
# RUNS=N times each command N times after one warm-up (default 3);
# TENTH=0 leaves out the contest of a tenth.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${OUT:-$root/bench/out/contest}
contestants=${1:-10000}
tests=${2:-100}
runs=${RUNS:-3}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/python3 ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
command -v chromium >/dev/null || need+=(chromium)
command -v chromedriver >/dev/null || need+=(chromium-driver)
/usr/bin/python3 -c 'import selenium' 2>/dev/null || need+=(python3-selenium)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null
fi

# Each output takes a folder and a file (two 4 KiB blocks on most file
# systems), and each report about 1 KiB an output; two reports live side by
# side while one replaces the other.
need_kib=$((contestants * tests * 11))
mkdir -p "$out"
out=$(cd "$out" && pwd)/contest-bench
mkdir -p "$out"
free_kib=$(df -Pk "$out" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "bench/contest.sh: $((need_kib / 1048576)) GiB wanted under $out, $((free_kib / 1048576)) GiB free" >&2
    exit 1
fi
trap 'rm -rf "$out"' EXIT

echo "== building"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j2 --target tamor-judge >/dev/null
judge=$root/build-bench/judge/tamor-judge

# A contest of n contestants: answers of up to 8 values, outputs right,
# half right or wrong in the ways contestants are, a few missing. Written
# with plain system calls, contestants split between two processes.
write_contest() { # folder contestants tests
    rm -rf "$1"
    /usr/bin/python3 - "$1" "$2" "$3" <<'EOF_PY'
import os, random, sys
from multiprocessing import Pool
folder, contestants, tests = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
answers = []
for t in range(1, tests + 1):
    values = rng.sample(range(-1000, 1000), rng.randint(1, 8))
    answers.append((values, rng.randint(-1000, 1000)))
    os.makedirs(f"{folder}/tests/{t}")
    with open(f"{folder}/tests/{t}/tamor.rez", "w", newline="") as f:
        f.write(" ".join(map(str, values)) + "\r\n" + str(answers[-1][1]) + "\r\n")

def contestant(c):
    rng = random.Random(c)
    base = f"{folder}/outputs/contestant {c}"
    os.makedirs(base)
    for t in range(1, tests + 1):
        kind = rng.random()
        if kind < 0.03:
            continue
        os.mkdir(f"{base}/{t}")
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
        fd = os.open(f"{base}/{t}/tamoret.out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.write(fd, text.encode())
        os.close(fd)

with Pool(2) as pool:
    pool.map(contestant, range(1, contestants + 1), chunksize=50)
EOF_PY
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
    hyperfine --warmup 1 --runs "$runs" -i --export-json "$folder/times.json" -n 'find + cat' "$read_all" \
        -n 'tamor-judge contest' "$contest" | sed -n '/Time (mean/p;/Summary/,$p'
    /usr/bin/python3 - "$folder/times.json" <<'EOF_PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
cat, judge = r["find + cat"], r["tamor-judge contest"]
print("median: find + cat %.3f s, tamor-judge contest %.3f s: %.2f times" %
      (cat["median"], judge["median"], judge["median"] / cat["median"]))
EOF_PY
    echo "peak memory: find + cat $(peak_kib bash -c "$read_all") KiB, tamor-judge contest (a regrade)" \
        "$(peak_kib "$judge" contest "$folder/tests" "$folder/outputs" --report "$folder/report") KiB"
    echo "report: $(du -k "$folder/report/report.html" | cut -f1) KiB report.html," \
        "$(du -sk "$folder/report/contestants" | cut -f1) KiB of sheets," \
        "$(du -k "$folder/report/results.csv" | cut -f1) KiB results.csv"
}

small=$((contestants / 10))
if [ "${TENTH:-1}" != 0 ]; then
    write_contest "$out/tenth" "$small" "$tests"
    measure "a tenth" "$out/tenth" "$small"
    rm -rf "$out/tenth"
fi
start=$(date +%s)
write_contest "$out/full" "$contestants" "$tests"
echo "(the contest written in $(($(date +%s) - start)) s)"
measure "the contest" "$out/full" "$contestants"

echo "== the standings page in headless Chromium, 1920 x 1080"
write_contest "$out/small" 10 10
"$judge" contest "$out/small/tests" "$out/small/outputs" --report "$out/small/report" || true
echo "10 x 10: $(/usr/bin/python3 "$root/bench/page_load.py" "$out/small/report/report.html")"
echo "$contestants x $tests: $(/usr/bin/python3 "$root/bench/page_load.py" "$out/full/report/report.html")"
echo "CPUs this process may use: $(nproc)"
