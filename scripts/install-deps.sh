#!/usr/bin/env bash
# Installs, on a Debian machine as root, only the packages the project still lacks.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-websockets-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  redis-server libhiredis-dev wrk
  xvfb xauth fonts-liberation fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam pacotes (${missing[*]}); execute como root para instalá-los." >&2
    exit 1
  fi
  echo "A instalar: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
