#!/usr/bin/env bash
# Measures the game's levels against an outside engine the way the built-in levels
# were measured: each level (UCI_Elo E at the game's move time, or full strength)
# plays 20 games against the same engine limited to UCI_Elo points at 100 ms a move.
# Running it again appends more games to the same results.
#   measure-engine-levels.sh BUILD_DIR OUT_DIR [WORKERS] [JOBS...]
# A job is LEVEL:POINT[,POINT...], LEVEL being a UCI_Elo or "full"; the default jobs
# play every level against its own rating first, then against the next level's.
set -euo pipefail
build=${1:?build dir}
out=${2:?output dir}
workers=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
engine=${ENGINE:-/usr/games/stockfish}
movetime=${MOVETIME:-100}
jobs=("$@")
if [ ${#jobs[@]} -eq 0 ]; then
  jobs=(1350:1350 1650:1650 1950:1950 2250:2250 2550:2550 2850:2850 full:2850
        1350:1650 1650:1950 1950:2250 2250:2550 2550:2850 full:2550)
fi
mkdir -p "$out"
match="$build/tools/match/tabulim-match"
worker() {
  local w=$1 i=0
  for job in "${jobs[@]}"; do
    if [ $((i % workers)) -eq "$w" ]; then
      # One job that fails (an engine that did not start) does not end the others.
      "$match" play --engine "$engine" --opponent "$engine" --engine-elo "${job%%:*}" \
        --engine-movetime "$movetime" --elo "${job#*:}" --games "${GAMES:-20}" --movetime 100 \
        --pgn "$out/engine-levels-$w.pgn" --results "$out/engine-levels-$w.txt" ||
        echo "job $job failed" >&2
    fi
    i=$((i + 1))
  done
}
for w in $(seq 0 $((workers - 1))); do worker "$w" & done
wait
"$match" rate "$out"/engine-levels-*.txt
