#!/usr/bin/env bash
# Beside the throwaway cluster of scripts/pg-cluster.sh, what users put
# between zhost and their server, all on Unix sockets in the cluster's folder:
#   - a streaming standby (pg_basebackup -R, hot_standby_feedback on),
#   - pgpool-II in streaming-replication mode with load balancing in front of
#     the primary and the standby (reads go to the standby: its weight is the
#     only one above zero; every statement is logged with the node it ran on),
#   - PgBouncer in transaction pooling in front of the primary (four server
#     connections for each database and user, so that clients share them).
#   scripts/pg-replicas.sh start DIR   (after pg-cluster.sh start DIR) prints
#                                      the environment lines to use
#   scripts/pg-replicas.sh stop DIR    (before pg-cluster.sh stop DIR)
#   scripts/pg-replicas.sh standby DIR NAME   a standby of the test's own in
#                                      DIR/NAME (stopped with stop-standby)
#   scripts/pg-replicas.sh stop-standby DIR NAME
# When any of them cannot start, start prints the reason (the tool's own
# output and its log) on standard error, stops what it started and exits 1.
# ZAFREL_STANDBY_OPTIONS adds server settings to the standby ("-c name=value
# ..."), ZAFREL_PGPOOL_SETTINGS and ZAFREL_PGBOUNCER_SETTINGS lines to the
# poolers' configurations.
# As root every server runs as the postgres user, as the cluster does
# (PgBouncer refuses to run as root).
set -euo pipefail
cmd=$1
dir=$2
fail() {
  echo "pg-replicas.sh: $1" >&2
  [ -n "${2:-}" ] && [ -s "$2" ] && sed 's/^/  /' "$2" >&2
  exit 1
}

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || fail "no está instalado PostgreSQL (/usr/lib/postgresql/*/bin)"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
own() { if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$@"; fi; }

# Waits up to 30 s for `check` to succeed.
wait_for() {
  local i
  for i in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s for `check` to succeed while process PID lives.
wait_while_alive() {
  local pid=$1 i
  shift
  for i in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

port=$(cat "$dir/port" 2>/dev/null) || fail "no hay clúster en $dir (arranque antes scripts/pg-cluster.sh start $dir)"
pw=$(cat "$dir/pwfile")
# libpq's password file, for the standby's replication and the checks here.
pgpass="$dir/pgpass"

# Starts a standby of the primary in DIR/NAME, its socket in DIR/NAME/sock.
start_standby() {
  local name=$1 sb="$dir/$1"
  mkdir -p "$sb/sock"
  own "$sb"
  PGPASSFILE="$pgpass" as_owner "$pgbin/pg_basebackup" -D "$sb/data" -R -X stream -c fast \
    -h "$dir/sock" -p "$port" -U zafrel >"$sb/basebackup.out" 2>&1 \
    || fail "pg_basebackup no pudo copiar el primario para el servidor en espera $name:" "$sb/basebackup.out"
  # The copy's connection to the primary takes the password from the file.
  printf "primary_conninfo = 'host=%s port=%s user=zafrel passfile=%s application_name=%s'\n" \
    "$dir/sock" "$port" "$pgpass" "$name" >>"$sb/data/postgresql.auto.conf"
  as_owner "$pgbin/pg_ctl" -D "$sb/data" -l "$sb/log" -w \
    -o "-k $sb/sock -p $port -c listen_addresses='' -c hot_standby=on -c hot_standby_feedback=on ${ZAFREL_STANDBY_OPTIONS:-}" \
    start >"$sb/pg_ctl.out" 2>&1 \
    || { cat "$sb/pg_ctl.out" >>"$sb/log" 2>/dev/null; fail "el servidor en espera $name no arrancó:" "$sb/log"; }
  wait_for env PGPASSFILE="$pgpass" psql -XAtq -h "$sb/sock" -p "$port" -U zafrel -d postgres \
    -c "SELECT 1 WHERE pg_is_in_recovery() AND EXISTS (SELECT FROM pg_stat_wal_receiver WHERE status = 'streaming')" \
    -v ON_ERROR_STOP=1 \
    || { cat "$sb/log" >&2; fail "el servidor en espera $name no recibe el registro del primario:" "$sb/log"; }
}

stop_standby() {
  local sb="$dir/$1"
  [ -d "$sb/data" ] && as_owner "$pgbin/pg_ctl" -D "$sb/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$sb"
}

start_pgpool() {
  local pp="$dir/pgpool" ppport=$((port + 1))
  command -v pgpool >/dev/null || fail "no está instalado pgpool-II (paquete pgpool2)"
  mkdir -p "$pp"
  cat >"$pp/pgpool.conf" <<EOF
backend_clustering_mode = 'streaming_replication'
listen_addresses = ''
port = $ppport
socket_dir = '$pp'
pcp_listen_addresses = ''
pcp_port = $((port + 2))
pcp_socket_dir = '$pp'
wd_ipc_socket_dir = '$pp'
pid_file_name = '$pp/pgpool.pid'
logdir = '$pp'
use_watchdog = off
backend_hostname0 = '$dir/sock'
backend_port0 = $port
backend_weight0 = 0
backend_flag0 = 'DISALLOW_TO_FAILOVER'
backend_hostname1 = '$dir/standby/sock'
backend_port1 = $port
backend_weight1 = 1
backend_flag1 = 'DISALLOW_TO_FAILOVER'
load_balance_mode = on
statement_level_load_balance = off
enable_pool_hba = off
pool_passwd = 'pool_passwd'
sr_check_period = 0
sr_check_user = 'zafrel'
health_check_period = 0
failover_on_backend_error = off
num_init_children = 32
max_pool = 2
log_destination = 'stderr'
log_per_node_statement = on
log_min_messages = warning
${ZAFREL_PGPOOL_SETTINGS:-}
EOF
  printf 'zafrel:TEXT%s\n' "$pw" >"$pp/pool_passwd"
  : >"$pp/pcp.conf"
  chmod 600 "$pp/pool_passwd"
  own "$pp"
  # In the background with none of this script's output, which whoever
  # reads the environment lines waits to close.
  as_owner bash -c "exec pgpool -n -D -f '$pp/pgpool.conf' -F '$pp/pcp.conf'" >"$pp/log" 2>&1 </dev/null &
  wait_while_alive $! env PGPASSFILE="$pgpass" psql -XAtq -h "$pp" -p "$ppport" -U zafrel -d postgres -c "SELECT 1" \
    || fail "pgpool-II no arrancó:" "$pp/log"
}

stop_pgpool() {
  local pp="$dir/pgpool"
  [ -f "$pp/pgpool.conf" ] || return 0
  as_owner pgpool -f "$pp/pgpool.conf" -m fast stop >/dev/null 2>&1 || true
  wait_for test ! -e "$pp/pgpool.pid" || true
}

start_pgbouncer() {
  local pb="$dir/pgbouncer" pbport=$((port + 3))
  command -v pgbouncer >/dev/null || fail "no está instalado PgBouncer (paquete pgbouncer)"
  mkdir -p "$pb"
  cat >"$pb/pgbouncer.ini" <<EOF
[databases]
* = host=$dir/sock port=$port
[pgbouncer]
listen_addr =
listen_port = $pbport
unix_socket_dir = $pb
auth_type = scram-sha-256
auth_file = $pb/userlist.txt
pool_mode = transaction
default_pool_size = 4
max_client_conn = 400
logfile = $pb/log
pidfile = $pb/pgbouncer.pid
admin_users = zafrel
${ZAFREL_PGBOUNCER_SETTINGS:-}
EOF
  printf '"zafrel" "%s"\n' "$pw" >"$pb/userlist.txt"
  chmod 600 "$pb/userlist.txt"
  own "$pb"
  as_owner bash -c "exec pgbouncer -q '$pb/pgbouncer.ini'" >"$pb/start.out" 2>&1 </dev/null &
  wait_while_alive $! env PGPASSFILE="$pgpass" psql -XAtq -h "$pb" -p "$pbport" -U zafrel -d postgres -c "SELECT 1" \
    || { cat "$pb/start.out" >>"$pb/log" 2>/dev/null; fail "PgBouncer no arrancó:" "$pb/log"; }
}

stop_pgbouncer() {
  local pb="$dir/pgbouncer" pid
  [ -f "$pb/pgbouncer.pid" ] || return 0
  pid=$(cat "$pb/pgbouncer.pid")
  kill "$pid" 2>/dev/null || true
  wait_for test ! -e "/proc/$pid" || true
}

stop_all() {
  stop_pgbouncer
  stop_pgpool
  stop_standby standby
}

write_pgpass() {
  printf '*:*:*:zafrel:%s\n' "$pw" >"$pgpass"
  chmod 600 "$pgpass"
  own "$pgpass"
}

case "$cmd" in
start)
  write_pgpass
  # Whatever fails stops what was started before it.
  trap 'stop_all' ERR
  ( start_standby standby ) || { stop_all; exit 1; }
  ( start_pgpool ) || { stop_all; exit 1; }
  ( start_pgbouncer ) || { stop_all; exit 1; }
  trap - ERR
  echo "ZAFREL_TEST_PG_DIR=$dir"
  echo "ZAFREL_TEST_PG_STANDBY=host=$dir/standby/sock port=$port dbname=postgres user=zafrel"
  echo "ZAFREL_TEST_PGPOOL=host=$dir/pgpool port=$((port + 1)) dbname=postgres user=zafrel"
  echo "ZAFREL_TEST_PGPOOL_LOG=$dir/pgpool/log"
  echo "ZAFREL_TEST_PGBOUNCER=host=$dir/pgbouncer port=$((port + 3)) dbname=postgres user=zafrel"
  ;;
standby)
  name=$3
  write_pgpass
  ( start_standby "$name" ) || { stop_standby "$name"; exit 1; }
  echo "host=$dir/$name/sock port=$port dbname=postgres user=zafrel"
  ;;
stop-standby)
  stop_standby "$3"
  ;;
stop)
  stop_all
  ;;
esac
