#!/usr/bin/env bash
# The cost of tamor-judge against tamor-grader built the same way and run
# directly on the same files, timed side by side with hyperfine: a small
# case and a 50 MiB contestant output (50 MiB of empty lines before the part
# (b) answer, all of which the grading reads). The adapter's run includes
# its check of the answer file against itself. Also counts what a run of
# the adapter writes besides its standard streams: it must be nothing.
#
# Ratios compare medians of one hyperfine run; absolute times of another
# run or machine differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/bench/out
cases=$out/judge-cases
results=$out/results
MIB50=$((50 * 1024 * 1024))

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v strace >/dev/null || need+=(strace)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null
fi

echo "== building"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j2 --target tamor-grader tamor-judge >/dev/null
grader=$root/build-bench/tamor-grader
judge=$root/build-bench/judge/tamor-judge
mkdir -p "$results"

echo "== writing the cases"
rm -rf "$cases"
mkdir -p "$cases"/{small,bigblank}
for c in small bigblank; do
    printf '1 2 3\r\n6\r\n' >"$cases/$c/tamor.rez"
    echo "the judge's input" >"$cases/$c/input"
done
printf '3 2 1\r\n6\r\n' >"$cases/small/tamoret.out"
{ printf '3 2 1\r\n'; head -c "$MIB50" < <(yes $'\r'); printf '6\r\n'; } >"$cases/bigblank/tamoret.out"
for c in small bigblank; do
    got=$(cd "$cases/$c" && "$judge" cms input tamor.rez tamoret.out 2>/dev/null)
    [ "$got" = "1.0" ] || { echo "tamor-judge on $c: $got" >&2; exit 1; }
done

echo "== timing (hyperfine, side by side)"
for c in small bigblank; do
    runs=2000
    [ "$c" = bigblank ] && runs=30
    (cd "$cases/$c" && hyperfine -N --output=pipe --style none --warmup 5 --runs "$runs" \
        --export-json "$results/judge-$c.json" \
        -n tamor-grader "$grader" \
        -n tamor-judge "$judge cms input tamor.rez tamoret.out" \
        -n tamor-grader-again "$grader" >/dev/null 2>&1)
done

echo "== what a run writes (strace)"
written=$(cd "$cases/bigblank" && strace -f -qq -e trace=openat,write,creat,mkdir,link,rename -o /dev/stdout \
    "$judge" cms input tamor.rez tamoret.out 2>/dev/null >/dev/null |
    awk '/O_CREAT|O_WRONLY|O_RDWR|creat\(|mkdir|link\(|rename/ { files++ }
         /write\([3-9]|write\([1-9][0-9]/ { n = $NF; bytes += n }
         END { printf "%d files opened for writing, %d bytes written outside the standard streams", files, bytes }')
echo "$written"

python3 - "$results" <<'PY'
import json, sys
results = sys.argv[1]
targets = {"small": 1.3, "bigblank": 1.1}
for case, target in targets.items():
    data = {r["command"]: r for r in json.load(open(f"{results}/judge-{case}.json"))["results"]}
    grader = (data["tamor-grader"]["median"] + data["tamor-grader-again"]["median"]) / 2
    judge = data["tamor-judge"]["median"]
    ratio = judge / grader
    print(f"{case:9} tamor-judge {judge * 1000:8.3f} ms  tamor-grader {grader * 1000:8.3f} ms  "
          f"ratio {ratio:.2f} (target at most {target})  {'met' if ratio <= target else 'MISSED'}")
PY
