#!/usr/bin/env bash
# Builds and runs every test: unit, widget (offscreen) and PostgreSQL tests on
# a throwaway cluster, with the preset plain (build/). `./test.sh --sanitize`
# builds and runs the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with the preset sanitize (build-sanitize/).
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL cap the compile jobs and
# the tests run at once (default: one a core), for a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")"

preset=plain
if [ "${1:-}" = "--sanitize" ]; then
  preset=sanitize
  # Leaks count too, in the tests and in every zhost they run (the damaged
  # databases of the fault tests among them); only the libraries' own losses
  # named in tests/faults/lsan.supp are suppressed.
  # A leak's stack is taken in full (fast_unwind_on_malloc=0), through the
  # libraries built without frame pointers, so that a suppression can name
  # the library function a loss comes from.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0
  export LSAN_OPTIONS=suppressions=$PWD/tests/faults/lsan.supp:print_suppressions=0
  # An undefined behaviour aborts, as an ASan error and a leak do: its own
  # exit status, 1, would pass for a program's shown message.
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
fi

scripts/deps.sh
scripts/build.sh "$preset"

# The PostgreSQL tests need their server and the print tests their CUPS
# server (both private to this run, in folders of their own): when one does
# not start, the suite fails with the script's reason instead of running
# without it, and no test may skip for want of it.
# Beside the PostgreSQL server a streaming standby, pgpool-II in front of
# both and PgBouncer in transaction pooling (scripts/pg-replicas.sh), under
# the same rule.
pgdir=$(mktemp -d /tmp/zafrel-pg.XXXXXX)
cupsdir=$(mktemp -d /tmp/zafrel-cups.XXXXXX)
trap 'scripts/pg-replicas.sh stop "$pgdir"; scripts/pg-cluster.sh stop "$pgdir"; scripts/cups-server.sh stop "$cupsdir"' EXIT
if ! pgenv=$(scripts/pg-cluster.sh start "$pgdir"); then
  echo "test.sh: sin el servidor PostgreSQL de las pruebas no se ejecuta la suite." >&2
  exit 1
fi
if ! replicaenv=$(scripts/pg-replicas.sh start "$pgdir"); then
  echo "test.sh: sin el servidor en espera, pgpool-II y PgBouncer de las pruebas no se ejecuta la suite." >&2
  exit 1
fi
pgenv+=$'\n'$replicaenv
while IFS= read -r line; do export "$line"; done <<<"$pgenv"
export ZAFREL_TEST_PG_REQUIRED=1
if ! cupsenv=$(scripts/cups-server.sh start "$cupsdir"); then
  echo "test.sh: sin el servidor CUPS de las pruebas no se ejecuta la suite." >&2
  exit 1
fi
while IFS= read -r line; do export "$line"; done <<<"$cupsenv"
export ZAFREL_TEST_CUPS_REQUIRED=1
# The default printer is the private server's, whatever the caller's
# environment names.
unset PRINTER LPDEST

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
jobs=-j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
if [ "$preset" = plain ]; then
  ctest --preset plain "$jobs"
else
  # LeakSanitizer's own tracer dies of a signal at the exit of
  # plugin_exports_tests (the module opened with RTLD_NODELETE), so those
  # cases run without the leak check, under ASan and UBSan all the same.
  ctest --preset sanitize "$jobs" -E '^ModuleExports\.'
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --preset sanitize "$jobs" -R '^ModuleExports\.'
fi

# Every job the tests made is over or cancelled: no document waits in the
# private spool.
left=$(find "$cupsdir/spool" -maxdepth 1 -name 'd*' -printf '%f ' 2>/dev/null)
if [ -n "$left" ]; then
  echo "test.sh: quedaron trabajos sin terminar en el servidor CUPS de las pruebas: $left" >&2
  exit 1
fi
