#!/usr/bin/env bash
# Configures and builds one flavour of the project with Ninja.
#   build.sh          -> build/       (everything, optimised with debug info)
#   build.sh asan     -> build-asan/  (Qt-free core and its tests, ASan + UBSan)
#   build.sh tsan     -> build-tsan/  (thread tests, TSan)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-main}
case "$flavour" in
  main)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build
    ;;
  asan)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABULIM_WITH_QT=OFF \
      -DTABULIM_BENCHMARKS=OFF -DTABULIM_SANITIZE=address,undefined >/dev/null
    cmake --build build-asan
    ;;
  tsan)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABULIM_BENCHMARKS=OFF \
      -DTABULIM_SANITIZE=thread >/dev/null
    # Only what the thread tests need.
    targets=$(cmake --build build-tsan --target help | sed -n 's/^\(thread_[a-z_]*tests\):.*/\1/p')
    if [ -n "$targets" ]; then
      # shellcheck disable=SC2086
      cmake --build build-tsan --target $targets
    fi
    ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
