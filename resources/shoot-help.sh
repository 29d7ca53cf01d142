#!/usr/bin/env bash
# Screenshot of the help page as a Qt text browser shows it: shoot-help.sh OUT.png [W H]
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC tools/help/shoot_help.cpp -o "$tmp/shoot-help" $(pkg-config --cflags --libs Qt6Widgets)
"$tmp/shoot-help" help/tabul.html "$@"
