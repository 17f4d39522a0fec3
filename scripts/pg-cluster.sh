#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on a local socket, for the tests.
#   scripts/pg-cluster.sh start DIR   prints the environment lines to use
#   scripts/pg-cluster.sh stop DIR
# As root the server runs as the postgres user. Password authentication is on:
# the test role's password lives only in DIR/pwfile and in the environment.
set -euo pipefail
cmd=$1
dir=$2
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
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
  as_owner "$pgbin/initdb" -D "$dir/data" -U zafrel --pwfile="$dir/pwfile" -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  mkdir -p "$dir/sock"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir/sock"
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o "-k $dir/sock -p $port -c listen_addresses=''" start >/dev/null
  echo "ZAFREL_TEST_PG=host=$dir/sock port=$port dbname=postgres user=zafrel"
  echo "ZAFREL_TEST_PG_PASSWORD=$pw"
  echo "ZAFREL_TEST_PG_CTL=$pgbin/pg_ctl -D $dir/data"
  ;;
stop)
  [ -d "$dir/data" ] && as_owner "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
esac
