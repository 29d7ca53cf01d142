#!/usr/bin/env bash
# The engine's bench node rate against Stockfish's own single-thread bench, both run in
# turn in each round so that a loaded machine slows both alike. Two ratios: of the
# rates each bench prints (wall clock), and of nodes per second of processor time, which
# a machine shared with other work disturbs less.
#   bench/engine_ratio.sh [ROUNDS]
# TABULIM_UCI names another tabulim-uci, STOCKFISH another Stockfish.
set -euo pipefail
rounds=${1:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
engine=${TABULIM_UCI:-"$here/build/tools/uci/tabulim-uci"}
stockfish=${STOCKFISH:-/usr/games/stockfish}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
TIMEFORMAT='%U %S'
# Runs a bench; prints its nodes, its printed rate and its processor seconds.
measure() {
  local cpu
  cpu=$({ time "$@" >"$out" 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
  echo "$(sed -n 's/^Nodes searched *: *\([0-9]*\).*/\1/p' "$out" | tail -1)" \
    "$(sed -n 's/^Nodes\/second *: *\([0-9]*\).*/\1/p' "$out" | tail -1)" "$cpu"
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
walls=()
cpus=()
for ((r = 1; r <= rounds; ++r)); do
  read -r ourNodes ourRate ourCpu < <(printf 'bench\nquit\n' | measure "$engine")
  read -r theirNodes theirRate theirCpu < <(measure "$stockfish" bench)
  wall=$(awk -v a="$ourRate" -v b="$theirRate" 'BEGIN { printf "%.2f", a / b }')
  cpu=$(awk -v n="$ourNodes" -v t="$ourCpu" -v m="$theirNodes" -v u="$theirCpu" \
    'BEGIN { printf "%.2f", (n / t) / (m / u) }')
  walls+=("$wall")
  cpus+=("$cpu")
  echo "round $r: tabulim $ourRate nps, stockfish $theirRate nps, ratio $wall;" \
    "per processor second $(awk -v n="$ourNodes" -v t="$ourCpu" 'BEGIN { printf "%d", n / t }') and" \
    "$(awk -v n="$theirNodes" -v t="$theirCpu" 'BEGIN { printf "%d", n / t }'), ratio $cpu"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median ratio $(median "${walls[@]}"), per processor second $(median "${cpus[@]}");" \
  "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
