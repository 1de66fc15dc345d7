#!/usr/bin/env bash
# Builds the fuzz target with clang++ and fuzzes for the given seconds (60
# when none is given) in one process. New inputs collect in fuzz/corpus-run/;
# a failing input is written to build-fuzz/artifacts/ and ends the run with
# a non-zero status.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."

# clang++ and its runtimes (libFuzzer and the sanitizers come in libclang-rt).
if ! command -v clang++ >/dev/null || [ ! -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq clang libclang-rt-dev cmake >/dev/null
fi

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAMOR_FUZZ=ON -DTAMOR_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2 --target tamor-fuzz
fuzz/make_seeds.sh build-fuzz/seeds
mkdir -p fuzz/corpus-run build-fuzz/artifacts

# Two files of a few hundred bytes each, with the 9-byte header.
build-fuzz/fuzz/tamor-fuzz -max_total_time="$seconds" -max_len=1024 -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ fuzz/corpus-run build-fuzz/seeds
