#!/usr/bin/env bash
# Redraws every picture under resources/images from tools/*.cpp and the SVG sources in
# resources/svg, at 1x and 2x. With --preview DIR it writes composites of the windows with
# their controls sketched in, for judging the artwork. Run by hand; builds use the committed
# PNG files. Needs g++, Qt 6 Gui and Svg development files and the DejaVu and Liberation
# fonts (scripts/install-art-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC tools/*.cpp -o "$tmp/make-art" $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
if [ "${1:-}" = "--preview" ]; then
  "$tmp/make-art" . --preview "${2:?usage: make-images.sh --preview DIR}"
  exit
fi
rm -rf images
"$tmp/make-art" .

# The resource file lists every picture, so the game links them all (CMake AUTORCC).
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/">'
  find images -type f \( -name '*.png' -o -name '*.svg' \) | LC_ALL=C sort | sed 's|.*|    <file>&</file>|'
  echo '  </qresource>'
  echo '</RCC>'
} > resources.qrc
