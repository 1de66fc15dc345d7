#!/usr/bin/env bash
# Builds the release artifacts of the commit checked out into dist/ (or the
# folder given): the Debian package, the static Linux programs (.tar.gz), the
# Windows program (.zip), the source (.tar.gz) and SHA256SUMS over them.
#
# The build starts from the commit alone (git archive into a fresh folder),
# so nothing untracked or left in a build folder gets in. Every date is the
# commit's (SOURCE_DATE_EPOCH) and every archive is sorted with fixed owners
# and modes: two runs on the same commit give the same bytes, in any folder,
# at any time.
#
# Needs git, cmake, g++, the mingw-w64 cross compiler
# (g++-mingw-w64-x86-64-posix), dpkg, tar, gzip and zip.
set -euo pipefail
cd "$(dirname "$0")"

dist=$(realpath -m "${1:-dist}")

missing=()
for tool in git cmake g++ x86_64-w64-mingw32-g++-posix dpkg tar gzip zip; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "release.sh: missing ${missing[*]} (Debian: g++-mingw-w64-x86-64-posix for the cross compiler)" >&2
  exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the tracked files differ from the commit; commit or stash first" >&2
  git status --short --untracked-files=no >&2
  exit 1
fi

commit=$(git rev-parse HEAD)
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export TZ=UTC LC_ALL=C
# cpack gives the members of the .deb the modes the umask leaves.
umask 022

work=$(mktemp -d "${TMPDIR:-/tmp}/tamor-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
git archive --format=tar --prefix=src/ "$commit" | tar -x -C "$work"

echo "== Linux: .deb and .tar.gz"
cmake -S "$work/src" -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$work/linux" -j2
(cd "$work/linux" && cpack)

echo "== Windows: .zip"
cmake -S "$work/src" -B "$work/windows" -DCMAKE_BUILD_TYPE=Release -DTAMOR_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64.cmake"
cmake --build "$work/windows" -j2
(cd "$work/windows" && cpack)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/linux/CPackConfig.cmake")
rm -rf "$dist"
mkdir -p "$dist"
git archive --format=tar --prefix="tamor-grader-$version/" "$commit" | gzip -9n >"$dist/tamor-grader-$version.tar.gz"
cp "$work"/linux/tamor-grader_*.deb "$work"/linux/tamor-grader-*.tar.gz "$work"/windows/tamor-grader-*.zip "$dist/"
(cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)

echo "== $dist (commit $commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
cat "$dist/SHA256SUMS"
