#!/usr/bin/env bash
# Builds the fuzz targets (clang, with the sanitizers, in build-sanitize or
# the folder given as the second argument) and runs every target for
# SECONDS seconds, one after the other, from its seed corpus and its
# regression inputs (fuzz/corpus/<target>, fuzz/regress/<target>). New
# coverage goes to build-folder/fuzz-corpus/<target>, not into the
# repository. Fails when a target finds a fault; the input that found it is
# kept in fuzz/regress/<target>/ (add it to the repository once fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/fuzz.sh SECONDS [BUILD_FOLDER]}"
build="${2:-build-sanitize}"
scripts/sanitize-configure.sh "$build"
targets=()
for src in fuzz/*_target.cpp; do
  name="$(basename "$src" _target.cpp)"
  targets+=("$name")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for name in "${targets[@]}"; do
  work="$(cd "$build" && pwd)/fuzz-corpus/$name"
  # Absolute: a target may work in a folder of its own.
  regress="$PWD/fuzz/regress/$name"
  mkdir -p "$work" "$regress"
  echo "== fuzz_$name for ${seconds}s"
  # Standard output and error of the code under test are closed; libFuzzer
  # and the sanitizers still report.
  if ! "$build/fuzz_$name" -max_total_time="$seconds" -close_fd_mask=3 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$regress/" \
      "$work" "fuzz/corpus/$name" "$regress" 2>"$build/fuzz-$name.log"; then
    tail -n 60 "$build/fuzz-$name.log"
    echo "fuzz_$name found a fault; the input is in $regress/"
    status=1
  else
    # The last line of progress gives the executions per second.
    grep -E "^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|new_units_added)|^Done" "$build/fuzz-$name.log" || true
  fi
done
exit "$status"
