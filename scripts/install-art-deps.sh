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
  # Another installer may hold the lock; wait for it instead of failing.
  for _ in $(seq 1 60); do
    if apt-get install -y -qq --no-install-recommends "${missing[@]}"; then exit 0; fi
    sleep 10
    apt-get update -qq || true
  done
  exit 1
fi
