#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (60 seconds unless
# FUZZ_SECONDS says otherwise). Run by hand; CI does not run it.
#   scripts/fuzz.sh              every target
#   scripts/fuzz.sh fuzz_mail_fdx one target
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DPOREAD_FUZZ=ON -DPOREAD_SANITIZE=ON -DPOREAD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target poread_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x \
    -printf '%f\n' | sort)
fi

fixtures="$top/../shared/fixtures"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  # Real files from other programs make good seeds where they exist.
  if [ -d "$fixtures/qwk/pcboard" ]; then
    cp -n "$fixtures"/qwk/pcboard/* "$corpus/" 2>/dev/null || true
  fi
  echo "== $t (${seconds}s)"
  "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus"
done
