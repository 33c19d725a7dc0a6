#!/usr/bin/env bash
# Builds kelvane2 and writes the shaded relief of the sample transfer to sample/1107-preview.png,
# the picture the README shows. Run it again whenever the conversion of the sample changes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target kelvane2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build/kelvane2 -q --preview sample/1107-preview.png sample/1107 "$work/1107.dem"
echo "wrote sample/1107-preview.png"
