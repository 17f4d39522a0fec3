#!/usr/bin/env bash
# The benchmark of the report road against its floors and the peer:
#   bench/run.sh            sizes 100, 1000, 10000 on SQLite and PostgreSQL
# Environment: ZBENCH_SIZES (e.g. 1000), ZBENCH_REPS (default 5), ZBENCH_NO_PG=1.
# Builds into build-bench/, works in build-bench/bench-work/ and writes the
# results to build-bench/bench-results.md (docs/PERFORMANCE.md quotes them).
# Never part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages and the benchmark's own: as root they are installed,
# otherwise the apt-get line is printed and the run stops.
scripts/deps.sh chromium valgrind time python3

b=build-bench
cmake -S . -B "$b" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$b" -j"$(nproc)" --target zbench
work=$b/bench-work
rm -rf "$work"
mkdir -p "$work"

if [ "${ZBENCH_NO_PG:-}" != 1 ]; then
  pgdir=$(mktemp -d /tmp/zbench-pg.XXXXXX)
  trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
  # A free port on the loopback side, so a running test cluster is left alone.
  export ZAFREL_PG_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  while IFS= read -r line; do export "$line"; done < <(scripts/pg-cluster.sh start "$pgdir")
  export PGPASSWORD=$ZAFREL_TEST_PG_PASSWORD
  export ZBENCH_PG=$ZAFREL_TEST_PG
  export ZBENCH_PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  export ZBENCH_PG_ARGS="-h $pgdir/sock -p $ZAFREL_PG_PORT -U zafrel"
fi

python3 bench/measure.py "$b" "$work" "$b/bench-results.md"
