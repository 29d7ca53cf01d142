#!/usr/bin/env bash
# Rebuilds resources/pieces/SETTAVORN40.png from the SVG pieces in resources/pieces/svg.
# Needs g++ and the Qt 6 Gui and Svg development files. Extra arguments are passed to the
# generator instead (e.g. --preview resources/pieces/svg /tmp/preview.png 120).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC scripts/make-piece-set.cpp -o "$tmp/make-piece-set" \
  $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
if [ $# -gt 0 ]; then
  "$tmp/make-piece-set" "$@"
else
  "$tmp/make-piece-set" resources/pieces/svg resources/pieces/SETTAVORN40.png 40
fi
