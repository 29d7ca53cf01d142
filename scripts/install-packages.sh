#!/usr/bin/env bash
# install-packages.sh PACKAGE...: installs, on a Debian machine as root, those of the
# given packages that are still missing. Shared by the project's install scripts.
set -euo pipefail

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Faltam pacotes (${missing[*]}); execute como root para instalá-los." >&2
  exit 1
fi
echo "Instalando: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# Another installer may hold the lock for a while; wait for it instead of failing.
for _ in $(seq 1 30); do
  if apt-get install -y -qq --no-install-recommends "${missing[@]}"; then exit 0; fi
  sleep 10
done
exit 1
