#!/usr/bin/env bash
# The preview's print road against the export, on a CUPS server of its own
# (scripts/cups-server.sh, job files kept so that the spooled document is
# weighed):
#   bench/print.sh       sheets of 1,000 and 10,000 attendees
# Environment (optional): ZBENCH_PRINT_SIZES=1000,10000, ZBENCH_PRINT_ROUNDS=5.
# Builds into build-bench/, works in build-bench/print-work/ and writes
# build-bench/print-results.md (docs/PERFORMANCE.md quotes it). Exits 1 when a
# print ends without an accepted job. Never part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh time python3
b=build-bench
cmake -S . -B "$b" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$b" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target zbench-print zbench-gen zhost RAzOzoru
work=$b/print-work
rm -rf "$work"
mkdir -p "$work"
cupsdir=$(mktemp -d /tmp/zbench-cups.XXXXXX)
trap 'scripts/cups-server.sh stop "$cupsdir"' EXIT
cupsenv=$(ZAFREL_CUPS_KEEP_JOB_FILES=1 scripts/cups-server.sh start "$cupsdir")
while IFS= read -r line; do export "$line"; done <<<"$cupsenv"
unset PRINTER LPDEST
python3 bench/print.py "$b" "$work" "$cupsdir" "$b/print-results.md"
