#!/usr/bin/env bash
# Configures and builds one flavour of the project with Ninja.
#   build.sh          -> build/       (everything, optimised with debug info)
#   build.sh asan     -> build-asan/  (Qt-free core and its tests, ASan + UBSan)
#   build.sh tsan     -> build-tsan/  (thread tests, TSan)
#   build.sh fuzz     -> build-fuzz/  (readers of outside input: their tests and fuzz
#                                      targets; the plain objects' tests (label plain);
#                                      clang with ASan + UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-main}
case "$flavour" in
  main)
    # TABULIM_WERROR=ON or OFF in the environment (./test sets ON) turns warnings as errors
    # on or off; unset, the build directory keeps what it had.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TABULIM_WERROR:+-DTABULIM_WERROR="$TABULIM_WERROR"} >/dev/null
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
  fuzz)
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DTABULIM_BENCHMARKS=OFF -DTABULIM_SANITIZE=address,undefined -DTABULIM_FUZZ=ON >/dev/null
    # Only the server, the storage and the protocol code with their tests, the fuzz targets,
    # and the tests labelled plain with the flows they drive (no widgets, no board).
    targets=$(cmake --build build-fuzz --target help |
      sed -n 's/^\(tabulim-server\|server_[a-z_]*tests\|protocol_[a-z_]*tests\|fuzz_[a-z_]*\):.*/\1/p')
    # shellcheck disable=SC2086
    cmake --build build-fuzz --target $targets plain_tests
    ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
