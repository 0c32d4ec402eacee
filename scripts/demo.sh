#!/usr/bin/env bash
# Builds the reader, makes the demo packet and starts the reader on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" release
demo="$top/demo"
mkdir -p "$demo"
if [ -x "$top/build/release/poread-mkdemo" ]; then
  "$top/build/release/poread-mkdemo" "$demo"
fi
cd "$demo"
exec "$top/build/release/poread" "-C$demo/POREAD.CFG" "$@"
