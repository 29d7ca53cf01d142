#!/usr/bin/env bash
# Load benchmark of tabulim-server on loopback (run by hand, not by ctest): fills the
# waiting list with PLAYERS players, measures list requests with wrk for SECONDS, then
# holds PAIRS relayed pairs and bounces messages through them for SECONDS.
# Usage: bench/server_load.sh [build-dir]   (PLAYERS, PAIRS, SECONDS, STORE from the environment)
set -euo pipefail
build=${1:-build}
players=${PLAYERS:-10000}
pairs=${PAIRS:-1000}
seconds=${SECONDS_EACH:-5}
store=${STORE:-memory}
log=$(mktemp)
redis_pid=
cleanup() {
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

if [ "$store" = redis ]; then
  redis_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no >/dev/null &
  redis_pid=$!
  sleep 0.5
  store=redis://127.0.0.1:$redis_port
fi

# The server's log goes to a file: a line per request is part of what is measured.
"$build/server/tabulim-server" --listen 127.0.0.1:0 --relay-listen 127.0.0.1:0 --relay-probe 0 \
  --store "$store" 2>"$log" &
server_pid=$!
for _ in $(seq 50); do grep -q ' mode ' "$log" && break; sleep 0.1; done
http_port=$(sed -n 's/.*http listening on [^ ]*:\([0-9]*\)$/\1/p' "$log")
relay_port=$(sed -n 's/.*relay listening on [^ ]*:\([0-9]*\)$/\1/p' "$log")
echo "store: $store"

"$build/bench/bench_server_load" --http "$http_port" --relay "$relay_port" --pid "$server_pid" \
  --players "$players" --pairs 0 --seconds 0 | head -2

echo "--- list requests (wrk, 2 threads, 32 connections, ${seconds} s, with $players waiting players)"
PLAYERS=$players wrk -t2 -c32 -d"${seconds}s" --latency -s "$(dirname "$0")/server_list.lua" \
  "http://127.0.0.1:$http_port" | grep -E 'Latency|50%|90%|99%|Requests/sec|requests in|Non-2xx'

echo "--- relay"
"$build/bench/bench_server_load" --http "$http_port" --relay "$relay_port" --pid "$server_pid" \
  --players 0 --pairs "$pairs" --seconds "$seconds" | tail -3
