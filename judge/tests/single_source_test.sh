#!/bin/bash
# The single source's generator on small trees of its own: each header once,
# ahead of its first user, the project's includes gone, the host files under
# #ifdef _WIN32, the definitions at the top; and the trees it must refuse.
# Usage: single_source_test.sh GENERATOR
set -euo pipefail
generator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=expect.sh
. "$(dirname "$0")/expect.sh"

# generate TREE SOURCES POSIX WIN32: runs the generator on a tree, as the
# build's manifest names it; its status, output in TREE/out.cpp.
generate() {
  cat >"$1/manifest.cmake" <<EOF
set(OUTPUT "$1/out.cpp")
set(DEPFILE "$1/out.d")
set(ROOT "$1")
set(BUILD_ROOT "$1/build")
set(SOURCES "$2")
set(POSIX "$3")
set(WIN32 "$4")
set(INCLUDE_DIRS "$1;$1/build")
set(DEFINITIONS "ANSWER=42;ONLY_NAMED")
EOF
  cmake -DMANIFEST="$1/manifest.cmake" -P "$generator" >"$1/log" 2>&1
}

# A tree that uses every rule: a header included by a header and again by
# a later file, one met first through a host file, one made by the build.
t=$work/tree
mkdir -p "$t/lib" "$t/host" "$t/build"
cat >"$t/lib/value.h" <<'EOF'
#pragma once
constexpr int base_value() { return ANSWER; }
EOF
cat >"$t/lib/twice.h" <<'EOF'
#pragma once
#include "lib/value.h"
inline int twice() { return 2 * base_value(); }
EOF
cat >"$t/lib/twice.cpp" <<'EOF'
#include "lib/twice.h"
int twice_plus_one() { return twice() + 1; }
EOF
cat >"$t/host/os.h" <<'EOF'
#pragma once
int os_number();
EOF
cat >"$t/host/posix.cpp" <<'EOF'
#include "host/os.h"
int os_number() { return 1; }
EOF
cat >"$t/host/win32.cpp" <<'EOF'
#include "host/os.h"
int os_number() { return 2; }
EOF
cat >"$t/build/made.h" <<'EOF'
#pragma once
#define MADE 7
EOF
cat >"$t/main.cpp" <<'EOF'
#include <cstdio>
#include "lib/twice.h"
#include "host/os.h"
#include "made.h"
#ifdef ONLY_NAMED
int named() { return MADE; }
#endif
int main() { std::printf("%d %d %d\n", twice(), os_number(), named()); }
EOF
status=0
generate "$t" "$t/lib/twice.cpp;$t/main.cpp" "$t/host/posix.cpp" "$t/host/win32.cpp" || status=$?
expect "a tree of every rule is joined" 0 "$status"
out=$t/out.cpp
expect "no project include is left" 0 "$(grep -c '#include "' "$out" || true)"
expect "no #pragma once is left" 0 "$(grep -c '#pragma once' "$out" || true)"
for file in lib/value.h lib/twice.h lib/twice.cpp host/os.h host/posix.cpp host/win32.cpp main.cpp "made.h (made by the build)"; do
  expect "$file begins once" 1 "$(grep -cxF "// ==== $file ====" "$out")"
done
# Each header ahead of what uses it; the header the hosts share ahead of
# the #ifdef, so that both branches have it.
line_of() { grep -nxF "$1" "$out" | head -n 1 | cut -d: -f1; }
expect "value.h before twice.h's use of it" yes \
  "$([ "$(line_of '// ==== lib/value.h ====')" -lt "$(line_of 'inline int twice() { return 2 * base_value(); }')" ] && echo yes || echo no)"
expect "os.h before the hosts' #ifdef" yes \
  "$([ "$(line_of '// ==== host/os.h ====')" -lt "$(line_of '#ifdef _WIN32')" ] && echo yes || echo no)"
expect "the hosts as one #ifdef _WIN32 / #else" "#ifdef _WIN32|// ==== host/win32.cpp ====|#else|// ==== host/posix.cpp ====" \
  "$(grep -xE '#ifdef _WIN32|#else|// ==== host/(win32|posix)\.cpp ====' "$out" | paste -sd '|')"
expect "the definitions first" "#define ANSWER 42|#define ONLY_NAMED" \
  "$(grep -E '^#define (ANSWER|ONLY_NAMED)' "$out" | paste -sd '|')"
expect "the depfile names every file read" 8 "$(tr ' ' '\n' <"$t/out.d" | grep -c '\.\(h\|cpp\)$')"
# The joined file compiles alone and keeps the tree's behaviour: this host's
# file, the definitions, the generated header.
if g++ -std=c++17 -Wall -Wextra -Werror -o "$t/joined" "$out" 2>"$t/compile.log"; then
  expect "the joined program runs as the tree would" "84 1 7" "$("$t/joined")"
else
  cat "$t/compile.log"
  expect "the joined file compiles alone" yes no
fi

# A header first included under a condition cannot also serve another file.
c=$work/conditional
mkdir -p "$c/build"
printf '#pragma once\nint f();\n' >"$c/f.h"
printf '#ifdef WANT_F\n#include "f.h"\n#endif\nint a;\n' >"$c/a.cpp"
printf '#include "f.h"\nint f() { return 1; }\n' >"$c/b.cpp"
printf 'int os;\n' >"$c/posix.cpp"
printf 'int os;\n' >"$c/win32.cpp"
status=0
generate "$c" "$c/a.cpp;$c/b.cpp" "$c/posix.cpp" "$c/win32.cpp" || status=$?
expect "a header kept under a condition and used again is refused" 1 "$status"
expect "the refusal names the header" yes "$(grep -q 'includes "f.h", which the single source holds under a condition' "$c/log" && echo yes || echo no)"

# An include that names nothing in the tree.
m=$work/missing
mkdir -p "$m/build"
printf '#include "nowhere.h"\n' >"$m/a.cpp"
printf 'int os;\n' >"$m/posix.cpp"
printf 'int os;\n' >"$m/win32.cpp"
status=0
generate "$m" "$m/a.cpp" "$m/posix.cpp" "$m/win32.cpp" || status=$?
expect "an include found nowhere is refused" 1 "$status"

[ "$failures" -eq 0 ]
