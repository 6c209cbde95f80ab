#!/usr/bin/env bash
# Configures the build folder given as the first argument for the sanitizer
# and fuzzing build: clang, AddressSanitizer and UndefinedBehaviorSanitizer
# that stop at the first report, the fuzz targets, -O1 with line tables only,
# no benchmarks, a precompiled test-framework header.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DMIRVO_FUZZ=ON -DMIRVO_BENCH=OFF -DMIRVO_TEST_PCH=ON >/dev/null
