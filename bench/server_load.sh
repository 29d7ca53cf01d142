#!/usr/bin/env bash
# Load benchmark of tabulim-server on loopback (run by hand, not by ctest): fills the
# waiting list with PLAYERS players, measures list requests with wrk for SECONDS, then
# holds PAIRS relayed pairs and bounces messages through them for SECONDS.
# With STORE=pool: 2 HTTP and 2 relay processes on one Redis; ARRIVALS (2000) players
# arrive at random HTTP instances at RATE (200) a second and must all be paired; then
# the relay is measured with Redis running and with Redis stalled (SIGSTOP).
# METRICS=on (the default) serves /metrics on a listener of each process's own and scrapes
# every one each second while the pool is measured; without a pool, list requests are
# measured on two servers side by side, one with metrics and one without, in turns.
# Usage: bench/server_load.sh [build-dir]
#   (PLAYERS, PAIRS, SECONDS_EACH, STORE, ARRIVALS, RATE, METRICS from the environment)
set -euo pipefail
build=${1:-build}
players=${PLAYERS:-10000}
pairs=${PAIRS:-1000}
seconds=${SECONDS_EACH:-5}
store=${STORE:-memory}
metrics=${METRICS:-on}
logdir=$(mktemp -d)
pids=()
redis_pid=
cleanup() {
  [ -n "$redis_pid" ] && kill -CONT "$redis_pid" 2>/dev/null || true
  for pid in "${pids[@]}" $redis_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$logdir"
}
trap cleanup EXIT

if [ "$store" = redis ] || [ "$store" = pool ]; then
  redis_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no >/dev/null &
  redis_pid=$!
  for _ in $(seq 50); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done
fi

# Starts a server with the arguments; its log goes to a file (a line per request is part
# of what is measured). Sets $port_http, $port_relay and $port_metrics (empty when not run).
metrics_ports=()
start() {
  local log=$logdir/server${#pids[@]}.log
  "$build/server/tabulim-server" --listen 127.0.0.1:0 --relay-listen 127.0.0.1:0 --relay-probe 0 "$@" 2>"$log" &
  pids+=($!)
  for _ in $(seq 50); do grep -q ' mode ' "$log" && break; sleep 0.1; done
  port_http=$(sed -n 's/.*http listening on [^ ]*:\([0-9]*\)$/\1/p' "$log")
  port_relay=$(sed -n 's/.*relay listening on [^ ]*:\([0-9]*\)$/\1/p' "$log")
  port_metrics=$(sed -n 's/.*metrics listening on [^ ]*:\([0-9]*\)$/\1/p' "$log")
  [ -n "$port_metrics" ] && metrics_ports+=("$port_metrics")
  return 0
}
metrics_args=()
[ "$metrics" = on ] && metrics_args=(--metrics-listen 127.0.0.1:0)

# Scrapes every process's /metrics once a second, as a busy Prometheus would, until killed.
scrape() {
  while true; do
    for port in "${metrics_ports[@]}"; do curl -s -o /dev/null "http://127.0.0.1:$port/metrics" || true; done
    sleep 1
  done
}

# Bounces messages through PAIRS pairs on one relay.
relay_bench() {
  "$build/bench/bench_server_load" --http "$1" --relay "$2" --pid "$3" \
    --players 0 --pairs "$pairs" --seconds "$seconds" | tail -3
}

if [ "$store" = pool ]; then
  echo "store: one Redis; 2 HTTP instances (--no-relay) and 2 relays (--relay-only)"
  http_ports=()
  relay_ports=()
  relay_pids=()
  for _ in 1 2; do
    start --no-relay --store "redis://127.0.0.1:$redis_port" "${metrics_args[@]}"
    http_ports+=("$port_http")
    start --relay-only --store "redis://127.0.0.1:$redis_port" "${metrics_args[@]}"
    relay_ports+=("$port_relay")
    relay_pids+=("${pids[-1]}")
  done
  for _ in $(seq 50); do [ "$(redis-cli -p "$redis_port" scard tabulim:relays)" = 2 ] && break; sleep 0.1; done
  echo "--- ${ARRIVALS:-2000} players arriving at random instances, ${RATE:-200} a second; metrics $metrics"
  scraper=
  if [ "$metrics" = on ]; then
    scrape &
    scraper=$!
  fi
  "$build/bench/bench_server_load" --arrivals "${ARRIVALS:-2000}" --rate "${RATE:-200}" \
    --http "${http_ports[0]}" --http "${http_ports[1]}" || echo "(not every player was paired in time)"
  [ -n "$scraper" ] && kill "$scraper"
  if [ "$metrics" = on ]; then
    for port in "${metrics_ports[@]}"; do
      curl -s "http://127.0.0.1:$port/metrics" | grep -E '^tabulim_(relay_pairs_total|redis_errors_total|request_duration_seconds_count) ' |
        sed "s/^/  instance :$port /"
    done
  fi
  for pid in "${relay_pids[@]}"; do kill "$pid"; done
  sleep 1
  start --relay-only --store "redis://127.0.0.1:$redis_port"
  echo "--- relay, Redis running"
  relay_bench "${http_ports[0]}" "$port_relay" "${pids[-1]}"
  start --relay-only --store "redis://127.0.0.1:$redis_port"
  echo "--- relay, Redis stalled (SIGSTOP) for the whole run"
  kill -STOP "$redis_pid"
  relay_bench "${http_ports[0]}" "$port_relay" "${pids[-1]}"
  kill -CONT "$redis_pid"
  exit 0
fi

[ "$store" = redis ] && store=redis://127.0.0.1:$redis_port
start --store "$store" "${metrics_args[@]}"
http_port=$port_http
relay_port=$port_relay
server_pid=${pids[-1]}
echo "store: $store"

"$build/bench/bench_server_load" --http "$http_port" --relay "$relay_port" --pid "$server_pid" \
  --players "$players" --pairs 0 --seconds 0 | head -2

list_bench() {
  PLAYERS=$players wrk -t2 -c32 -d"${seconds}s" --latency -s "$(dirname "$0")/server_list.lua" \
    "http://127.0.0.1:$1" | grep -E 'Latency|50%|90%|99%|Requests/sec|requests in|Non-2xx'
}
if [ "$metrics" = on ] && [ "$store" = memory ]; then
  # A twin without metrics, filled alike; the two are measured in turns, so that the
  # machine's other load falls on both.
  start --store memory
  plain_port=$port_http
  "$build/bench/bench_server_load" --http "$plain_port" --relay "$port_relay" --pid "${pids[-1]}" \
    --players "$players" --pairs 0 --seconds 0 >/dev/null
  scrape &
  scraper=$!
  # Off, on, on, off: a load that drifts during the run falls on both alike.
  for which in off on on off; do
    if [ "$which" = off ]; then
      echo "--- list requests, metrics off (wrk, 2 threads, 32 connections, ${seconds} s, $players waiting)"
      list_bench "$plain_port"
    else
      echo "--- list requests, metrics on and scraped each second"
      list_bench "$http_port"
    fi
  done
  kill "$scraper"
else
  echo "--- list requests (wrk, 2 threads, 32 connections, ${seconds} s, with $players waiting players)"
  list_bench "$http_port"
fi

echo "--- relay"
relay_bench "$http_port" "$relay_port" "$server_pid"
