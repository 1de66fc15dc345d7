#!/usr/bin/env bash
# The shipped form: the install tree of the test build and of a build
# without tests (the same files, the version of the project), the release
# built twice in two folders with byte-identical artifacts, the licence in
# every artifact, lintian on the .deb, the .deb installed into a scratch
# root and the example graded by the installed program, and the manual pages
# linted.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v zip >/dev/null || need+=(zip)
command -v lintian >/dev/null || need+=(lintian)
command -v mandoc >/dev/null || need+=(mandoc)
command -v man >/dev/null || need+=(man-db)
command -v unzip >/dev/null || need+=(unzip)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamor-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

version=$(sed -n 's/^project(tamor_grader VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no VERSION in project() of CMakeLists.txt"
echo "project version $version"

# The install tree: the README's build (tests on) and one without tests
# install the same bytes.
[ -f build/CMakeCache.txt ] || cmake -S . -B build
cmake --build build -j2
cmake --install build --prefix "$scratch/tree" >/dev/null
cmake -S . -B build-notests -DTAMOR_TESTS=OFF >/dev/null
cmake --build build-notests -j2 >/dev/null
cmake --install build-notests --prefix "$scratch/tree-notests" >/dev/null
diff -r "$scratch/tree" "$scratch/tree-notests" || fail "a build without tests installs something else"

tree=$scratch/tree
expected="bin/tamor-grader
bin/tamor-judge
share/doc/tamor-grader/README.md
share/doc/tamor-grader/changelog.gz
share/doc/tamor-grader/copyright
$(cd docs && find . -type f | sed 's|^\./|share/doc/tamor-grader/docs/|')
share/doc/tamor-grader/examples/correct/tamor.rez
share/doc/tamor-grader/examples/correct/tamoret.out
share/man/man1/tamor-grader.1.gz
share/man/man1/tamor-judge.1.gz"
expected=$(LC_ALL=C sort <<<"$expected")
packages=lib/tamor-grader/judge-packages
actual=$(cd "$tree" && find . -type f ! -path "./$packages/*" | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { diff <(echo "$expected") <(echo "$actual") >&2; fail "the install tree is not as expected"; }
if [ -d build/judge-packages ]; then
  [ -n "$(ls -A "$tree/$packages")" ] || fail "the judge packages are not installed"
fi
# The licence: Debian's copyright file names it and holds its text.
grep -qx 'License: Expat' "$tree/share/doc/tamor-grader/copyright" || fail "the copyright file does not name the MIT (Expat) licence"
grep -qF 'Permission is hereby granted, free of charge' "$tree/share/doc/tamor-grader/copyright" ||
  fail "the copyright file does not hold the licence's text"
answer=$("$tree/bin/tamor-judge" --version)
[ "$answer" = "tamor-judge (tamor-grader) $version" ] || fail "tamor-judge --version says: $answer"
echo "install tree: $(echo "$actual" | wc -l) files in place; $answer"

# The manual pages, as installed: mandoc's warnings and groff's (as lintian
# runs it) must be none.
for page in "$tree"/share/man/man1/*.1.gz; do
  mandoc -Tlint -W warning "$page" || fail "mandoc: $page"
  problems=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$problems" ] || { echo "$problems" >&2; fail "man: $page"; }
  zcat "$page" | grep -q "tamor-grader $version" || fail "$page does not name version $version"
done
echo "manual pages: mandoc and man report nothing"

# The release, twice: a second folder, a second time, another umask and
# temporary folder; the same bytes.
./release.sh "$scratch/dist1"
(umask 002 && mkdir "$scratch/tmp2" && TMPDIR="$scratch/tmp2" ./release.sh "$scratch/dist2") >"$scratch/release2.log" 2>&1 ||
  { cat "$scratch/release2.log" >&2; fail "the second release build failed"; }
diff "$scratch/dist1/SHA256SUMS" "$scratch/dist2/SHA256SUMS" || fail "two release builds of one commit differ"
(cd "$scratch/dist1" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match dist/"
echo "reproducible: both release builds give"
cat "$scratch/dist1/SHA256SUMS"

# The licence in every artifact: the source and the Windows .zip as LICENSE,
# the Linux archive as the copyright file (as in the .deb, which lintian
# reads below).
for archive in "$scratch"/dist1/*.tar.gz; do
  case $archive in
    */tamor-grader-"$version".tar.gz) want="tamor-grader-$version/LICENSE" ;;
    *) want="share/doc/tamor-grader/copyright" ;;
  esac
  members=$(tar -tzf "$archive")
  grep -q "$want\$" <<<"$members" || fail "$(basename "$archive") holds no $want"
done
for archive in "$scratch"/dist1/*.zip; do
  members=$(unzip -Z1 "$archive")
  grep -q '/LICENSE$' <<<"$members" || fail "$(basename "$archive") holds no LICENSE"
done
echo "licence: in the source, the Linux and Windows archives and the .deb"

deb=$(echo "$scratch"/dist1/tamor-grader_"$version"_*.deb)
[ -f "$deb" ] || fail "no .deb of version $version"
lintian --fail-on error --display-level '>=info' "$deb" || fail "lintian found errors"
echo "lintian: no errors"

# The .deb into a scratch root: installed, the example graded by the
# installed program, removed without a trace.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" -i "$deb" >/dev/null
output=$(cd "$root/usr/share/doc/tamor-grader/examples/correct" && "$root/usr/bin/tamor-grader")
[ "$output" = $'Cerinta a corecta!6\r\n\r\nCerinta b corecta! punctaj final=10\r' ] || fail "the installed grader printed: $output"
(cd "$root/usr/share/doc/tamor-grader/examples/correct" && "$root/usr/bin/tamor-judge" testlib /dev/null tamoret.out tamor.rez >/dev/null 2>&1) ||
  fail "the installed tamor-judge does not accept the example"
dpkg --root="$root" -P tamor-grader >/dev/null
left=$(cd "$root" && find . ! -path './var*' ! -path .)
[ -z "$left" ] || fail "removing the package left: $left"
echo "deb: installed into a scratch root, the example graded 10, removed cleanly"
