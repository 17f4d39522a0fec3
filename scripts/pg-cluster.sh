#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on a local socket, for the tests.
#   scripts/pg-cluster.sh start DIR   prints the environment lines to use
#   scripts/pg-cluster.sh stop DIR
# As root the server runs as the postgres user. Password authentication is on:
# the test role's password lives only in DIR/pwfile and in the environment.
# When the cluster cannot be made or started, start prints the reason (the
# tool's own output and the server's log) on standard error and exits 1.
# ZAFREL_PG_OPTIONS adds server settings ("-c name=value ...").
set -euo pipefail
cmd=$1
dir=$2
fail() {
  echo "pg-cluster.sh: $1" >&2
  [ -n "${2:-}" ] && [ -s "$2" ] && sed 's/^/  /' "$2" >&2
  exit 1
}

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "pg-cluster.sh: no está instalado PostgreSQL (/usr/lib/postgresql/*/bin)" >&2; exit 1; }
port=${ZAFREL_PG_PORT:-54329}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s\n' "$pw" > "$dir/pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir/pwfile"
  chmod 600 "$dir/pwfile"
  as_owner "$pgbin/initdb" -D "$dir/data" -U zafrel --pwfile="$dir/pwfile" -A scram-sha-256 -E UTF8 \
    --locale=C.UTF-8 >"$dir/initdb.out" 2>&1 || fail "initdb no pudo crear el clúster en $dir/data:" "$dir/initdb.out"
  mkdir -p "$dir/sock"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir/sock"
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-k $dir/sock -p $port -c listen_addresses='' ${ZAFREL_PG_OPTIONS:-}" start >"$dir/pg_ctl.out" 2>&1 \
    || { cat "$dir/pg_ctl.out" >>"$dir/log" 2>/dev/null; fail "el servidor PostgreSQL no arrancó (puerto $port):" "$dir/log"; }
  echo "$port" >"$dir/port"
  echo "ZAFREL_TEST_PG=host=$dir/sock port=$port dbname=postgres user=zafrel"
  echo "ZAFREL_TEST_PG_PASSWORD=$pw"
  echo "ZAFREL_TEST_PG_CTL=$pgbin/pg_ctl -D $dir/data"
  ;;
stop)
  [ -d "$dir/data" ] && as_owner "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
esac
