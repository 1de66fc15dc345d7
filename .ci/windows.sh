#!/usr/bin/env bash
# The Windows build: installs the cross compiler and Wine when missing,
# cross-builds tamor-grader.exe into build-win, runs the Windows host tests
# under Wine, then the end-to-end tests against the .exe when the Linux
# build has them (build/tests/e2e/e2e_tests).
set -euo pipefail
cd "$(dirname "$0")/.."

WINE=/usr/lib/wine/wine64
export WINEDEBUG=-all

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
[ -x "$WINE" ] || need+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  start=$SECONDS
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
  echo "installed in $((SECONDS - start)) s"
fi

# One Wine server for the whole step, in a prefix of this build's own: a
# server started per run costs seconds each time, and a run that starts
# while the previous one's server shuts down fails at random. It is ended
# however the step ends.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wine}"
export WINESERVER=/usr/lib/wine/wineserver64
mkdir -p "$WINEPREFIX"
# A server that an earlier run left in this prefix may be shutting down.
if "$WINESERVER" -k 2>/dev/null; then "$WINESERVER" -w; fi
"$WINESERVER" -p
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT

# The first start of Wine creates its prefix; done here so that no test's
# time limit pays for it.
start=$SECONDS
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
echo "wine ready in $((SECONDS - start)) s"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-win -j2

# A judge copies the one .exe: nothing of the compiler's runtime may be a DLL.
for exe in build-win/tamor-grader.exe build-win/judge/tamor-judge.exe build-win/judge/tamor-judge-single.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p')
  echo "$(basename "$exe") imports: $(echo $dlls)"
  if echo "$dlls" | grep -qiv -e '^kernel32\.dll$' -e '^msvcrt\.dll$' -e '^ntdll\.dll$' -e '^advapi32\.dll$' -e '^user32\.dll$'; then
    echo "$(basename "$exe") needs a DLL that Windows does not ship" >&2
    exit 1
  fi
done

ctest --test-dir build-win --output-on-failure -j2

if [ -x build/tests/e2e/e2e_tests ]; then
  TAMOR_GRADER="$PWD/build-win/tamor-grader.exe" TAMOR_RUNNER="$WINE" build/tests/e2e/e2e_tests
else
  echo "no build/tests/e2e/e2e_tests: end-to-end tests of the .exe skipped"
fi

# tamor-judge.exe, and the .exe compiled from the single source, under the
# adapter's protocol tests of the Linux build: the protocols a Windows judge
# speaks (testlib with and without -appes, ejudge), explain and the options.
if [ -x build/judge/tests/judge_protocol_test ]; then
  for exe in tamor-judge tamor-judge-single; do
    echo "== $exe.exe: protocol tests under Wine"
    TAMOR_JUDGE_PROGRAM="$PWD/build-win/judge/$exe.exe" TAMOR_RUNNER="$WINE" build/judge/tests/judge_protocol_test \
      --gtest_filter='Testlib.*:Ejudge.*:Explain.*:Options.*:Judges.*'
  done
else
  echo "no build/judge/tests/judge_protocol_test: protocol tests of tamor-judge.exe skipped"
fi
