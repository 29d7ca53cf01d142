#!/usr/bin/env bash
# Installs, on a Debian machine as root, only the packages the project still lacks.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-websockets-dev libgl-dev
  qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  redis-server libhiredis-dev wrk
  polyglot stockfish pgn-extract
  xvfb xauth fonts-liberation fonts-dejavu-core fonts-dejavu-extra
  openbox pulseaudio pulseaudio-utils x11-utils
)
# The fuzz build (clang with libFuzzer) and the check of the Debian packages.
packages+=(clang libclang-rt-14-dev lintian file)
# The server's status page is checked in headless Chromium; perf profiles the server's load bench.
packages+=(chromium chromium-driver linux-perf)
# The house format, checked by ./test.
packages+=(clang-format)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
