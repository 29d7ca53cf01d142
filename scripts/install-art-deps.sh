#!/usr/bin/env bash
# Installs, on a Debian machine as root, the tools that regenerate the pictures, sounds and
# help screenshots under resources/. Builds and tests use only the committed outputs, so
# only someone who changes the artwork needs these.
set -euo pipefail

packages=(
  build-essential pkg-config qt6-base-dev qt6-svg-dev
  imagemagick sox bc librsvg2-bin
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
