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
# The version drawn on the pictures is the project's, as CMakeLists.txt gives it.
version=$(sed -n 's/^project(Tabulim VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' ../CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC "-DTABULIM_VERSION_TEXT=\"$version\"" tools/*.cpp -o "$tmp/make-art" \
  $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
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
