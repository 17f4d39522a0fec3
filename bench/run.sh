#!/usr/bin/env bash
# The benchmark of the report road against its lean floor and the peer:
#   bench/run.sh      sizes 100, 1,000, 10,000 and 50,000 on SQLite and PostgreSQL
# Environment (all optional):
#   ZBENCH_SIZES=1000          sizes on SQLite; ZBENCH_PG_SIZES the same on PostgreSQL
#   ZBENCH_ROUNDS=5            rounds up to 1,000 attendees (fewer above)
#   ZBENCH_NO_PG=1             SQLite only
#   ZBENCH_NO_PROFILE=1        no callgrind, strace or perf
#   ZBENCH_CONCURRENT=20 ZBENCH_CONCURRENT_N=1000   reports side by side, and their size
#   ZBENCH_WRITER_N=10000      size of the writer-beside-a-report runs
#   ZBENCH_PROFILE_N=1000 ZBENCH_PERF_N=10000       sizes of the profiles
#   ZBENCH_DAY_SESSIONS=1,10,100 ZBENCH_DAY_N=500   a day's batch: sessions, and attendees of each
#   ZBENCH_PG_PORT=54414       port of the benchmark's own PostgreSQL cluster
#   CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: one a core)
# Builds into build-bench/, works in build-bench/bench-work/ and writes the
# tables to build-bench/bench-results.md (docs/PERFORMANCE.md quotes them).
# Exits 1 when any run ended without its output. Never part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages and the benchmark's own: as root they are installed,
# otherwise the apt-get line is printed and the run stops.
scripts/deps.sh chromium valgrind time python3 strace linux-perf

b=build-bench
cmake -S . -B "$b" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$b" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target zbench
work=$b/bench-work
rm -rf "$work"
mkdir -p "$work"

if [ "${ZBENCH_NO_PG:-}" != 1 ]; then
  pgdir=$(mktemp -d /tmp/zbench-pg.XXXXXX)
  trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
  # Autovacuum off: the backends' CPU time is measured through the
  # postmaster, and each database is analysed once after it is filled.
  export ZAFREL_PG_PORT=${ZBENCH_PG_PORT:-54414}
  pgenv=$(ZAFREL_PG_OPTIONS="-c autovacuum=off" scripts/pg-cluster.sh start "$pgdir")
  while IFS= read -r line; do export "$line"; done <<<"$pgenv"
  export PGPASSWORD=$ZAFREL_TEST_PG_PASSWORD
  export ZBENCH_PG=$ZAFREL_TEST_PG
  export ZBENCH_PG_DATA=$pgdir/data
  export ZBENCH_PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  export ZBENCH_PG_ARGS="-h $pgdir/sock -p $ZAFREL_PG_PORT -U zafrel"
fi

python3 bench/measure.py "$b" "$work" "$b/bench-results.md"
