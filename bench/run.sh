#!/usr/bin/env bash
# Benchmarks of the release tamor-grader against its yardsticks, from a fresh
# clone: installs what is missing, builds the program (on musl, the release
# build, and on glibc), tamor-judge and the yardsticks, writes the cases to
# bench/out/, times whole processes side by side with hyperfine, and prints
# a table and a one-line summary against the targets.
#
# Ratios compare programs timed in the same hyperfine run, so a machine
# shared with other work slows both sides alike; absolute times are not
# comparable between runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/bench/out
bin=$out/bin
cases=$out/cases
results=$out/results
MIB50=$((50 * 1024 * 1024))

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v cc >/dev/null || need+=(gcc)
command -v musl-gcc >/dev/null || need+=(musl-tools)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v strace >/dev/null || need+=(strace)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null
fi

echo "== building"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF -DTAMOR_LIBC=musl >/dev/null
cmake --build "$root/build-bench" -j2 --target tamor-grader tamor-judge >/dev/null
cmake -S "$root" -B "$root/build-bench-glibc" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF -DTAMOR_LIBC=glibc >/dev/null
cmake --build "$root/build-bench-glibc" -j2 --target tamor-grader >/dev/null
mkdir -p "$bin" "$results"
grader=$root/build-bench/tamor-grader
grader_glibc=$root/build-bench-glibc/tamor-grader
judge=$root/build-bench/judge/tamor-judge
# The floor twice: on glibc, as the grader was built before, and on musl.
cc -O2 -static -Wall -Wextra -Werror -o "$bin/floor" "$root/bench/floor.c"
musl-gcc -O2 -static -Wall -Wextra -Werror -o "$bin/floor-musl" "$root/bench/floor.c"
g++ -O2 -Wall -Wextra -Werror -o "$bin/iostream-checker" "$root/bench/iostream_checker.cpp"

echo "== writing the cases"
rm -rf "$cases"
mkdir -p "$cases"/{small,full100,bigblank,longtail}
for c in small bigblank longtail; do printf '1 2 3\r\n6\r\n' >"$cases/$c/tamor.rez"; done
printf '3 2 1\r\n6\r\n' >"$cases/small/tamoret.out"
{ seq -s ' ' 1 100 | tr '\n' '\r'; printf '\n5050\r\n'; } >"$cases/full100/tamor.rez"
{ seq -s ' ' 100 -1 1 | tr '\n' '\r'; printf '\n5050\r\n'; } >"$cases/full100/tamoret.out"
# yes prints CR LF lines here: 50 MiB of empty lines before the answer.
{ printf '3 2 1\r\n'; head -c "$MIB50" < <(yes $'\r'); printf '6\r\n'; } >"$cases/bigblank/tamoret.out"
{ printf '3 2 1\r\n6\r\n'; head -c "$MIB50" < <(yes 'zq 77 $$ x-1 garbage ### 0x1F'); } >"$cases/longtail/tamoret.out"

# Every case is fully right: a program that grades it otherwise is not timed.
for c in small full100 bigblank longtail; do
    for p in "$grader" "$grader_glibc"; do
        got=$(cd "$cases/$c" && "$p" | tail -n 1 | tr -d '\r')
        [ "$got" = "Cerinta b corecta! punctaj final=10" ] || { echo "$p on $c: $got" >&2; exit 1; }
    done
done
for c in small full100; do
    for p in floor floor-musl iostream-checker; do
        got=$(cd "$cases/$c" && "$bin/$p" | tail -n 1 | tr -d '\r')
        [ "$got" = "Cerinta b corecta! punctaj final=10" ] || { echo "$p on $c: $got" >&2; exit 1; }
    done
done
# tamor-judge as a testlib checker: input, contestant's output, answer; 0 for 10.
judge_args=(testlib tamor.rez tamoret.out tamor.rez)
(cd "$cases/small" && "$judge" "${judge_args[@]}" 2>/dev/null) || { echo "tamor-judge on small: status $?" >&2; exit 1; }

# Standard output is a pipe in the timings and a file in the counts, as a
# judge has it: /dev/null would be a character device, flushed at every line.
echo "== timing (hyperfine, side by side)"
# time_case CASE CSV RUNS NAME COMMAND [NAME COMMAND...]: no shell, run in
# the case's folder. The programs run in the order A B C, then C B A again
# under the names "C 2", "B 2", "A 2", so that a load that rises or falls
# during the run weighs on every side alike; the summary takes each pair
# together.
time_case() {
    local case_name=$1 csv=$2 runs=$3
    shift 3
    local args=() mirrored=()
    while [ $# -gt 0 ]; do
        args+=(-n "$1" "$2")
        mirrored=(-n "$1 2" "$2" "${mirrored[@]}")
        shift 2
    done
    (cd "$cases/$case_name" && hyperfine -N --output=pipe --style none --warmup 20 --runs "$runs" \
        --export-csv "$results/$csv.csv" "${args[@]}" "${mirrored[@]}" >/dev/null 2>&1)
}
for c in small full100; do
    time_case "$c" "$c" 500 "floor musl" "$bin/floor-musl" floor "$bin/floor" tamor-grader "$grader" \
        "tamor-grader glibc" "$grader_glibc" iostream "$bin/iostream-checker"
done
dd128="dd if=tamoret.out of=/dev/null bs=128 status=none"
time_case bigblank bigblank 10 "floor musl" "$bin/floor-musl" "dd bs=128" "$dd128" tamor-grader "$grader"
# tamor-judge's whole run (the answer file's check, the grading, the
# verdict) against both floors and against tamor-grader built as it is, on
# glibc, run directly on the same files; and on 50 MiB of contestant output.
time_case small judge 300 "floor musl" "$bin/floor-musl" floor "$bin/floor" tamor-grader "$grader" \
    "tamor-grader glibc" "$grader_glibc" tamor-judge "$judge ${judge_args[*]}"
time_case bigblank judge-bigblank 10 "tamor-grader glibc" "$grader_glibc" tamor-judge "$judge ${judge_args[*]}"
# small against longtail in one run: the same command in one folder, whose
# contestant's file is switched (untimed) before each run.
mkdir -p "$cases/versus"
ln -f "$cases/small/tamor.rez" "$cases/versus/tamor.rez"
ln -f "$cases/small/tamoret.out" "$cases/versus/small.out"
ln -f "$cases/longtail/tamoret.out" "$cases/versus/longtail.out"
(cd "$cases/versus" && hyperfine -N --output=pipe --style none --warmup 50 --runs 1000 --export-csv "$results/longtail.csv" \
    --prepare "ln -f small.out tamoret.out" -n "tamor-grader small" "$grader" \
    --prepare "ln -f longtail.out tamoret.out" -n "tamor-grader longtail" "$grader" \
    --prepare "ln -f longtail.out tamoret.out" -n "tamor-grader longtail 2" "$grader" \
    --prepare "ln -f small.out tamoret.out" -n "tamor-grader small 2" "$grader" >/dev/null 2>&1)

# syscalls DIR NAME PROGRAM...: system calls of one run, as strace -c
# counts them; each call's count goes to $results/NAME.calls.
syscalls() {
    local dir=$1 name=$2
    shift 2
    (cd "$dir" && strace -f -c -o "$results/strace.txt" "$@" >"$results/stdout.txt" 2>/dev/null)
    awk '$4 ~ /^[0-9]+$/ && $NF != "total" { print $NF, $4 }' "$results/strace.txt" | LC_ALL=C sort >"$results/$name.calls"
    awk '$NF == "total" { print $4 }' "$results/strace.txt"
}
# beyond NAME BASE: the calls NAME makes more of than BASE, "call n" each.
beyond() {
    LC_ALL=C join -a 1 -e 0 -o 0,1.2,2.2 "$results/$1.calls" "$results/$2.calls" |
        awk '$2 > $3 { printf "%s%s %d", sep, $1, $2 - $3; sep = ", " }'
}
calls_small=$(syscalls "$cases/small" small "$grader")
calls_small_glibc=$(syscalls "$cases/small" small-glibc "$grader_glibc")
calls_floor=$(syscalls "$cases/small" floor "$bin/floor")
calls_floor_musl=$(syscalls "$cases/small" floor-musl "$bin/floor-musl")
calls_longtail=$(syscalls "$cases/longtail" longtail "$grader")
calls_bigblank=$(syscalls "$cases/bigblank" bigblank "$grader")
calls_judge=$(syscalls "$cases/small" judge "$judge" "${judge_args[@]}")
# What tamor-judge writes besides its standard streams on 50 MiB: nothing.
# (strace slows each of its 409 600 reads: the time limit is lifted for it.)
judge_writes=$(cd "$cases/bigblank" && TAMOR_JUDGE_TIME_LIMIT=3600 strace -f -qq -e trace=openat,open,creat,mkdir,link,rename,write -o /dev/stdout \
    "$judge" "${judge_args[@]}" 2>/dev/null >/dev/null |
    awk '/O_CREAT|O_WRONLY|O_RDWR|creat\(|mkdir\(|link\(|rename\(/ { files++ }
         /write\([3-9],|write\([1-9][0-9]+,/ { bytes += $NF }
         END { printf "%d files opened for writing, %d bytes written", files, bytes }')
beyond_floor_musl=$(beyond small floor-musl)
# The grader's own calls beyond the floor's: the SIGPIPE setting, the SIGINT
# handler's query, setting and withdrawal (musl unblocks its own signals once
# when a first handler is set), the three standard-handle checks, one fstat
# per file and for standard output, and the close of the contestant's file.
own_calls="close 1, fcntl 3, fstat 3, rt_sigaction 4, rt_sigprocmask 1"

# peak_rss DIR PROGRAM: kilobytes.
peak_rss() {
    (cd "$1" && /usr/bin/time -v "$2" 2>&1 >"$results/stdout.txt") | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
rss_small=$(peak_rss "$cases/small" "$grader")
rss_bigblank=$(peak_rss "$cases/bigblank" "$grader")
rss_small_glibc=$(peak_rss "$cases/small" "$grader_glibc")
rss_floor=$(peak_rss "$cases/small" "$bin/floor")
rss_floor_musl=$(peak_rss "$cases/small" "$bin/floor-musl")
rss_iostream=$(peak_rss "$cases/small" "$bin/iostream-checker")

size_of() { stat -c %s "$1"; }

# figure CSV NAME COLUMN: that column of the program's line, in milliseconds
# (columns: 2 mean, 3 sd, 4 median, 5 user, 6 system, 7 min).
figure() { awk -F, -v n="$2" -v c="$3" 'NR > 1 && $1 == n { printf "%.3f", $c * 1000 }' "$results/$1.csv"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v x="$1" -v limit="$2" 'BEGIN { print (x <= limit ? "ok" : "MISSED") }'; }
# against CSV NAME BASE COLUMN: NAME's figure over BASE's.
against() { ratio "$(figure "$1" "$2" "$4")" "$(figure "$1" "$3" "$4")"; }
# against_abba CSV B A COLUMN: B and "B 2" over A and "A 2".
against_abba() {
    ratio "$(awk -v x="$(figure "$1" "$2" "$4")" -v y="$(figure "$1" "$2 2" "$4")" 'BEGIN { print x + y }')" \
        "$(awk -v x="$(figure "$1" "$3" "$4")" -v y="$(figure "$1" "$3 2" "$4")" 'BEGIN { print x + y }')"
}

echo
printf '%-9s %-23s %10s %9s %18s %9s %9s %7s %7s\n' case program "median ms" "min ms" "mean ± sd ms" "user ms" "sys ms" "x(med)" "x(min)"
for csv in small full100 bigblank longtail judge judge-bigblank; do
    case $csv in
    small | full100 | bigblank | judge) base="floor musl" ;;
    judge-bigblank) base="tamor-grader glibc" ;;
    longtail) base="tamor-grader small" ;;
    esac
    for name in $(awk -F, 'NR > 1 { gsub(/ /, "_", $1); print $1 }' "$results/$csv.csv"); do
        name=${name//_/ }
        printf '%-9s %-23s %10s %9s %10s ± %-6s %9s %9s %6sx %6sx\n' "$csv" "$name" \
            "$(figure "$csv" "$name" 4)" "$(figure "$csv" "$name" 7)" "$(figure "$csv" "$name" 2)" "$(figure "$csv" "$name" 3)" \
            "$(figure "$csv" "$name" 5)" "$(figure "$csv" "$name" 6)" \
            "$(against "$csv" "$name" "$base" 4)" "$(against "$csv" "$name" "$base" 7)"
    done
done
echo "(x: against the first program of its case, by median and by minimum; one hyperfine run per case;"
echo " the summary takes each program's two lines together)"
echo
echo "system calls of one run (strace -c): tamor-grader small $calls_small, longtail $calls_longtail, bigblank $calls_bigblank;" \
    "tamor-grader glibc small $calls_small_glibc; floor musl small $calls_floor_musl, floor small $calls_floor; tamor-judge small $calls_judge"
echo "tamor-judge on bigblank: $judge_writes outside its standard streams"
echo "tamor-grader small beyond the musl floor: $beyond_floor_musl"
echo "peak RSS (/usr/bin/time -v): tamor-grader small ${rss_small} kB, bigblank ${rss_bigblank} kB; tamor-grader glibc small ${rss_small_glibc} kB;" \
    "floor musl ${rss_floor_musl} kB, floor ${rss_floor} kB; iostream checker ${rss_iostream} kB"
echo "binary size (static unless said): tamor-grader $(size_of "$grader") bytes, tamor-grader glibc $(size_of "$grader_glibc") bytes," \
    "tamor-judge (glibc) $(size_of "$judge") bytes; floor musl $(size_of "$bin/floor-musl") bytes, floor $(size_of "$bin/floor") bytes;" \
    "iostream checker $(size_of "$bin/iostream-checker") bytes (dynamic)"

# Targets are judged on medians of many runs, which other work on the
# machine moves least; minimums follow in brackets.
small_musl=$(against_abba small tamor-grader "floor musl" 4)
small_floor=$(against_abba small tamor-grader floor 4)
small_glibc=$(against_abba small tamor-grader "tamor-grader glibc" 4)
small_ios=$(against_abba small tamor-grader iostream 4)
big_musl=$(against_abba bigblank tamor-grader "floor musl" 4)
big_dd=$(against_abba bigblank tamor-grader "dd bs=128" 4)
tail_small=$(against_abba longtail "tamor-grader longtail" "tamor-grader small" 4)
tail_calls=$([ "$calls_longtail" = "$calls_small" ] && echo ok || echo MISSED)
own_only=$([ "$beyond_floor_musl" = "$own_calls" ] && echo ok || echo "MISSED: the grader's own are $own_calls")
judge_musl=$(against_abba judge tamor-judge "floor musl" 4)
judge_small=$(against_abba judge tamor-judge "tamor-grader glibc" 4)
judge_big=$(against_abba judge-bigblank tamor-judge "tamor-grader glibc" 4)
echo
echo "summary: small ${small_musl}x floor musl [$(against_abba small tamor-grader "floor musl" 7)x] (<= 1.10: $(verdict "$small_musl" 1.10))," \
    "${small_floor}x floor [$(against_abba small tamor-grader floor 7)x] (<= 1.30: $(verdict "$small_floor" 1.30))," \
    "${small_glibc}x tamor-grader glibc [$(against_abba small tamor-grader "tamor-grader glibc" 7)x] (<= 0.20: $(verdict "$small_glibc" 0.20))," \
    "${small_ios}x iostream [$(against_abba small tamor-grader iostream 7)x] (< 1: $(verdict "$small_ios" 0.99));" \
    "system calls of small beyond floor musl: $beyond_floor_musl (the grader's own only: $own_only);" \
    "bigblank ${big_musl}x floor musl [$(against_abba bigblank tamor-grader "floor musl" 7)x] (<= 1.08: $(verdict "$big_musl" 1.08))," \
    "${big_dd}x dd bs=128 [$(against_abba bigblank tamor-grader "dd bs=128" 7)x] (<= 1.15: $(verdict "$big_dd" 1.15));" \
    "longtail $calls_longtail vs $calls_small system calls (equal: $tail_calls)," \
    "${tail_small}x the time of small [$(against_abba longtail "tamor-grader longtail" "tamor-grader small" 7)x] (within noise, <= 1.10: $(verdict "$tail_small" 1.10));" \
    "tamor-judge (on glibc) ${judge_musl}x floor musl [$(against_abba judge tamor-judge "floor musl" 7)x]," \
    "$(against_abba judge tamor-judge floor 4)x floor," \
    "${judge_small}x tamor-grader glibc (<= 1.05: $(verdict "$judge_small" 1.05))," \
    "bigblank ${judge_big}x tamor-grader glibc (<= 1.05: $(verdict "$judge_big" 1.05)), $judge_writes outside its standard streams"
