#!/usr/bin/env bash
# Builds the Debian package the way Debian does (dpkg-buildpackage -us -uc
# -b, debhelper with CMake) from a copy of the source tree in OUTDIR
# (build-deb by default), so that nothing is written beside the tree; then
# checks the .deb with lintian (any error or warning fails), runs
# test_debian on it, and the package's own test (debian/tests) through
# autopkgtest when that is installed. DEB_BUILD_OPTIONS=nocheck leaves the test suite out of
# the package build, for a caller that has just run it. Needs
# `scripts/install-deps.sh --deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$(realpath -m "${1:-build-deb}")
version=$(dpkg-parsechangelog -S Version)
src="$out/mirvo-${version%-*}"
# OUTDIR is emptied first, so it must be new, empty, or one this script
# made (it leaves a mark there): never the tree, a folder that holds it,
# or a folder of the user's.
if [[ "$top/" == "${out%/}/"* ]]; then
  echo "$0: $out holds the source tree; choose another folder" >&2
  exit 1
fi
if [[ -d "$out" && -n "$(ls -A "$out")" && ! -e "$out/.mirvo-deb-build" ]]; then
  echo "$0: $out is not empty and was not made by this script; choose another folder" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$src"
touch "$out/.mirvo-deb-build"

# The tree's own files: those git knows and the new ones it does not
# ignore, or, outside a git checkout, all but build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar -c --null --ignore-failed-read -T - -f - 2>/dev/null | tar -x -C "$src"
else
  tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' -f - . | tar -x -C "$src"
fi

# ccache, when there is one, keeps a rebuild short; the flags are still
# those of dpkg-buildflags.
if [[ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "building the package in $out (log: $out/build.log)"
if ! (cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "the package build failed; the whole log is $out/build.log" >&2
  exit 1
fi
grep -E "tests passed|tests failed" "$out/build.log" || echo "(the test suite was not run: ${DEB_BUILD_OPTIONS:-})"
deb=$(ls "$out"/mirvo_"$version"_*.deb)
ls -l "$out"/*.deb

# No error and no warning; the info tags are listed.
lintian --display-info --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target test_debian
MIRVO_DEB="$deb" "$top/build/test_debian"

# autopkgtest's null virtualisation installs the package on this machine
# (so it needs root) and runs debian/tests against it; the package is
# removed again unless it was installed before. test_debian has run the
# same script against the unpacked package in any case.
if ! command -v autopkgtest >/dev/null; then
  echo "autopkgtest is not installed (scripts/install-deps.sh --deb installs it): debian/tests ran only against the unpacked package"
elif ((EUID != 0)); then
  echo "autopkgtest not run: its null virtualisation installs the package, which needs root; debian/tests ran against the unpacked package"
else
  installed_before=$(dpkg-query -W -f='${Status}' mirvo 2>/dev/null | grep -c "install ok installed" || true)
  status=0
  autopkgtest --output-dir "$out/autopkgtest" "$deb" "$src/" -- null >"$out/autopkgtest.log" 2>&1 || status=$?
  if ((installed_before == 0)); then dpkg --purge mirvo >/dev/null 2>&1 || true; fi
  if ((status != 0)); then
    tail -n 40 "$out/autopkgtest.log"
    echo "autopkgtest failed (status $status); the whole log is $out/autopkgtest.log" >&2
    exit 1
  fi
  grep -E "^installed-programs +" "$out/autopkgtest.log"
fi
