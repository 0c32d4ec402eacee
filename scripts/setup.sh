#!/usr/bin/env bash
# Installs what the build needs on a Debian machine (only what is missing), then
# configures and builds one flavour of the program.
#   scripts/setup.sh release   -> build/release (optimised, for use)
#   scripts/setup.sh test      -> build/test (AddressSanitizer + UBSan, with tests)
set -euo pipefail
flavour=${1:-release}
top=$(cd "$(dirname "$0")/.." && pwd)

# arj, lhasa, unar and p7zip-full run the archiver definitions we ship (and their tests);
# libbenchmark-dev (Google Benchmark) builds the benchmarks under bench/ (-DPOREAD_BENCH=ON);
# libdeflate-dev inflates packet members in one piece, several times faster than zlib.
# libspeechd-dev gives the speech-dispatcher client library the speech output loads;
# speech-dispatcher (with its dummy output module) is the server the speech tests talk to.
packages=(cmake make g++ pkg-config libncurses-dev libzip-dev zlib1g-dev libdeflate-dev libgtest-dev
          tmux zip unzip arj lhasa unar p7zip-full libbenchmark-dev libspeechd-dev speech-dispatcher)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "$flavour" in
  release)
    cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOREAD_TESTS=OFF >/dev/null
    cmake --build "$top/build/release" -j "$jobs" -- --no-print-directory
    ;;
  test)
    cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DPOREAD_SANITIZE=ON >/dev/null
    cmake --build "$top/build/test" -j "$jobs" -- --no-print-directory
    ;;
  *)
    echo "usage: $0 release|test" >&2
    exit 2
    ;;
esac
