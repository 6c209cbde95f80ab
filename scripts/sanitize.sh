#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# a folder of its own (build-sanitize, or the first argument) and runs all
# tests there. Fails on a failing test and on any sanitizer report, also one
# from a program a test started and whose exit status the test did not look
# at: every report goes into a log folder that must stay empty.
#
# The build uses clang with light optimisation, no benchmarks and a
# precompiled test-framework header, to keep it short; it carries the fuzz
# targets too (scripts/fuzz.sh uses the same folder and settings).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
jobs="$(nproc)"
scripts/sanitize-configure.sh "$build"
cmake --build "$build" -j"$jobs"

logs="$(cd "$build" && pwd)/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure || status=$?

if compgen -G "$logs/*" >/dev/null; then
  echo "sanitizer reports:"
  for f in "$logs"/*; do
    echo "==== $f"
    cat "$f"
  done
  status=1
fi
exit "$status"
