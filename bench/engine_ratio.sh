#!/usr/bin/env bash
# The engine's bench node rate against Stockfish's own single-thread bench, both run in
# turn in each round so that a loaded machine slows both alike.
#   bench/engine_ratio.sh [ROUNDS]
# TABULIM_UCI names another tabulim-uci, STOCKFISH another Stockfish.
set -euo pipefail
rounds=${1:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
engine=${TABULIM_UCI:-"$here/build/tools/uci/tabulim-uci"}
stockfish=${STOCKFISH:-/usr/games/stockfish}
rate() { sed -n 's/^Nodes\/second *: *\([0-9]*\).*/\1/p' | tail -1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
ratios=()
for ((r = 1; r <= rounds; ++r)); do
  ours=$(printf 'bench\nquit\n' | "$engine" 2>&1 | rate)
  theirs=$("$stockfish" bench 2>&1 | rate)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  ratios+=("$ratio")
  echo "round $r: tabulim $ours nps, stockfish $theirs nps, ratio $ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "median ratio $median; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
