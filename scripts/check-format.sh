#!/usr/bin/env bash
# Checks that the project's C++ files are formatted as .clang-format says, with Debian's
# clang-format (apt-get install clang-format). Prints the files that differ and exits 1.
#   check-format.sh          check every tracked .cpp and .h file
#   check-format.sh --fix    format them in place
#   check-format.sh FILE...  check only these files
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: apt-get install clang-format" >&2; exit 2; }
fix=false
if [ "${1:-}" = "--fix" ]; then
  fix=true
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if $fix; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
# One run over every file: a process per file takes minutes on a busy machine.
if out=$(clang-format --dry-run --Werror --style=file "${files[@]}" 2>&1); then
  exit 0
fi
listed=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/not formatted: \1/p' | sort -u)
# Anything else (a file it could not read) is shown as clang-format said it.
printf '%s\n' "${listed:-$out}"
exit 1
