#!/usr/bin/env bash
# tabulim-uci under a short clock, behind xboard and polyglot (xboard's UCI adapter),
# against Stockfish held to a rating. Counts the games lost on time and reports the
# time tabulim-uci spends outside its search per move (from reading "go" to writing
# "bestmove", less the search).
#   bench/uci_clock_match.sh GAMES SECONDS INCREMENT [OUT_DIR]
# e.g. bench/uci_clock_match.sh 20 1 0.01; needs xboard, polyglot, stockfish and an X
# display in DISPLAY (an Xvfb will do). TABULIM_UCI names another tabulim-uci to play.
# xboard plays a sound by starting a program for every move, on the clock of the side to
# move; it is silenced so that the clocks measure the engines. Run it at a raised priority
# (e.g. nice -n -15) on a shared machine: both clocks are wall clocks.
set -euo pipefail
games=${1:-20}
seconds=${2:-1}
increment=${3:-0.01}
out=${4:-$(mktemp -d /tmp/uci-clock-XXXXXX)}
here=$(cd "$(dirname "$0")/.." && pwd)
engine=${TABULIM_UCI:-"$here/build/tools/uci/tabulim-uci"}
stockfish=${STOCKFISH:-/usr/games/stockfish}
export PATH="$PATH:/usr/games"
# The match's own tools, never needed by the game or its tests.
if ! command -v xboard >/dev/null || ! command -v polyglot >/dev/null || ! [ -x "$stockfish" ]; then
  apt-get install -y --no-install-recommends xboard polyglot stockfish >/dev/null
fi
mkdir -p "$out"
rm -f "$out/timing.log" "$out/games.pgn"
# Seconds as the minutes:seconds xboard reads.
tc=$(printf '%d:%02d' $((seconds / 60)) $((seconds % 60)))
TABULIM_UCI_TIMING="$out/timing.log" xboard -matchMode T -matchGames "$games" \
  -tc "$tc" -inc "$increment" -autoCallFlag true -testClaims false -ponderNextMove false \
  -animateMoving false -animateDragging false -flashCount 0 -showCoords false -popupExitMessage false \
  -soundMove "" \
  -fcp "$engine" -fd "$(dirname "$engine")" -fUCI -firstOptions "Depth=8" \
  -scp "$stockfish" -sd /tmp -sUCI -secondOptions "UCI_LimitStrength=true,UCI_Elo=1600" \
  -saveGameFile "$out/games.pgn" -debugMode false >"$out/xboard.log" 2>&1 || true
echo "games: $out/games.pgn"
python3 - "$out" <<'PY'
import re, sys, statistics
out = sys.argv[1]
text = open(out + "/games.pgn", encoding="utf-8", errors="replace").read()
games = re.split(r"\n(?=\[Event )", text.strip())
lost = {"Tabulim": 0, "other": 0}
results = {}
for g in games:
    white = re.search(r'\[White "([^"]*)"\]', g)
    result = re.search(r'\[Result "([^"]*)"\]', g)
    if not white or not result:
        continue
    results[result.group(1)] = results.get(result.group(1), 0) + 1
    m = re.search(r"\{([^}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", g)
    why = m.group(1) if m else ""
    if "on time" in why or "time forfeit" in why.lower():
        loser_white = result.group(1) == "0-1"
        tab_white = "tabulim" in white.group(1).lower()
        lost["Tabulim" if loser_white == tab_white else "other"] += 1
print("games", sum(results.values()), "results", results)
print("lost on time: tabulim-uci", lost["Tabulim"], "other", lost["other"])
try:
    rows = [line.split() for line in open(out + "/timing.log")]
except FileNotFoundError:
    rows = []
over = sorted(float(r[0]) for r in rows if len(r) == 2)
if over:
    p99 = over[min(len(over) - 1, int(round(0.99 * (len(over) - 1))))]
    print("moves %d  overhead ms: median %.3f  p99 %.3f  max %.3f" % (len(over), statistics.median(over), p99, over[-1]))
PY
