#!/usr/bin/env bash
# fuzz.sh [build-dir] [seconds]: runs every libFuzzer target of a fuzz build (build.sh
# fuzz) from its committed seed corpus for a bounded time, as many at once as there are
# cores, and prints each one's time, runs and runs per second. A crash fails the run and
# leaves its input beside the log; fixed, it goes into the target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-${FUZZ_SECONDS:-20}}
work=$build/fuzz-runs
rm -rf "$work"
mkdir -p "$work"

fuzz_one() {
  local name=$1 dict=tests/fuzz/$1.dict
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$work/$name-")
  [ -f "$dict" ] && args+=(-dict="$dict")
  mkdir -p "$work/$name"
  local start end rc=0
  start=$(date +%s.%N)
  "$build/tests/fuzz/$name" "${args[@]}" "$work/$name" "tests/fuzz/corpus/$name" >"$work/$name.log" 2>&1 || rc=$?
  end=$(date +%s.%N)
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log")
  printf '%-20s %6.1f s  %10s runs  %8s runs/s  corpus %s\n' "$name" "$(awk "BEGIN { print $end - $start }")" \
    "${runs:-?}" "${rate:-?}" "$(find "$work/$name" -type f | wc -l) new"
  if [ "$rc" -ne 0 ]; then
    echo "$name FAILED (exit $rc); the end of $work/$name.log:" >&2
    tail -n 40 "$work/$name.log" >&2
    touch "$work/$name.failed"
  fi
}

mapfile -t targets < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -executable -printf '%f\n' | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }
echo "Fuzzing ${#targets[@]} targets for $seconds s each:"
start=$(date +%s)
at_once=$(nproc)
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait
echo "Fuzzing took $(( $(date +%s) - start )) s."
! compgen -G "$work/*.failed" >/dev/null
