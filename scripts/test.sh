#!/usr/bin/env bash
# Builds the sanitizer flavour and runs every test (unit, screen and end-to-end).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build/test" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
