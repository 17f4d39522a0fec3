#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# under the tree's .clang-format, and names each such file.
#   scripts/check-format.sh        check only
#   scripts/check-format.sh --fix  rewrite the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "check-format: $f no sigue .clang-format (scripts/check-format.sh --fix)" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "check-format: ${#files[@]} archivos con el formato de .clang-format"
exit "$bad"
