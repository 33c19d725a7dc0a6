#!/usr/bin/env bash
# Builds kelvane2 and starts its dialogue on the sample transfer in sample/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target kelvane2
cat <<'TEXT'

The sample transfer is sample/1107cel0.ddf ... sample/1107xref.ddf.
At the prompts:
  banner            press any key
  first four digits type  sample/1107  and Enter
  output DEM file   type  1107.dem  and Enter
  closing prompt    press any key
The DEM is written to 1107.dem in this folder.

TEXT
exec ./build/kelvane2
