#!/usr/bin/env bash
# A private CUPS server with the queues the print tests need:
#   scripts/cups-server.sh start DIR   prints the environment lines to use
#   scripts/cups-server.sh stop DIR
# Everything lives in DIR: the configuration, the spool, the logs, the
# server's Unix socket (it listens on no TCP port) and what the printers
# received. The machine's own CUPS and its queues are never touched, and two
# servers in two folders never meet.
#
# The queues print over socket:// to a small listener on loopback, on a port
# the system picks (scripts/cups/listener.py), which keeps what each job
# brings, byte for byte, in DIR/recibido/NNNN.pdf:
#   Oficina    the default; takes the PDF as it comes (no filter); A4
#   Carta      default paper Letter, A4 and Legal too; CUPS's pdftopdf filter
#   SinA4      Letter and Legal only; pdftopdf
#   Detenida   stopped ("En mantenimiento"), accepting jobs
#   Rechaza    rejecting jobs ("Sin papel en la bandeja")
#   Atascada   accepts a job, then stops: its device never answers
# Job files are not kept once a job is over (PreserveJobFiles No), so
# DIR/spool holds documents only of jobs still waiting; with
# ZAFREL_CUPS_KEEP_JOB_FILES=1 (the benchmark, which weighs them) they stay.
#
# As root the filters and backends run as lp (CUPS's way), so DIR is opened to
# the lp group; as an ordinary user everything runs as that user. When the
# server cannot start, start prints the reason and its log on standard error
# and exits 1.
set -euo pipefail
cmd=$1
dir=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "cups-server.sh: $1" >&2
  [ -n "${2:-}" ] && [ -s "$2" ] && sed 's/^/  /' "$2" >&2
  exit 1
}

case "$cmd" in
start)
  # cupsd and lpadmin live in /usr/sbin, which an ordinary user's PATH may lack.
  PATH=$PATH:/usr/sbin
  command -v cupsd >/dev/null || fail "no está instalado cupsd (paquete cups-daemon)"
  mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,recibido,cliente}
  dir=$(cd "$dir" && pwd)
  if [ "$(id -u)" -eq 0 ]; then
    user=lp group=lp system=root
    chgrp lp "$dir"
    chmod 0750 "$dir"
  else
    user=$(id -un) group=$(id -gn) system=$(id -gn)
    chmod 0700 "$dir"
  fi
  cat >"$dir/etc/cupsd.conf" <<CONF
LogLevel info
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
ErrorPolicy stop-printer
PreserveJobFiles $([ "${ZAFREL_CUPS_KEEP_JOB_FILES:-}" = 1 ] && echo Yes || echo No)
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice No
User $user
Group $group
SystemGroup $system
CONF

  # Nothing inherits the caller's output: start's is read to its end.
  python3 "$here/cups/listener.py" "$dir/recibido" "$dir/puertos" </dev/null >"$dir/log/listener" 2>&1 &
  echo $! >"$dir/listener.pid"
  cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd" 2>&1 &
  echo $! >"$dir/cupsd.pid"

  export CUPS_SERVER=$dir/cups.sock CUPS_SERVERROOT=$dir/cliente
  for _ in $(seq 100); do
    [ -s "$dir/puertos" ] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -s "$dir/puertos" ] || fail "el receptor de las impresoras no arrancó:" "$dir/log/listener"
  lpstat -r >/dev/null 2>&1 || { cat "$dir/log/cupsd" >>"$dir/log/error_log" 2>/dev/null
    fail "el servidor CUPS de las pruebas no arrancó:" "$dir/log/error_log"; }
  read -r port dead <"$dir/puertos"
  device="socket://127.0.0.1:$port/?snmp=false"
  queue() {  # NAME PPD DEVICE: a queue that is enabled and accepts jobs
    lpadmin -p "$1" -E -v "$3" -P "$here/cups/$2" 2>&1 | grep -v 'drivers are deprecated' >&2 || true
    lpstat -v "$1" >/dev/null 2>&1 || fail "no se pudo crear la cola $1:" "$dir/log/error_log"
  }
  queue Oficina pdf-a4.ppd "$device"
  queue Carta pdf-carta.ppd "$device"
  queue SinA4 pdf-sin-a4.ppd "$device"
  queue Detenida pdf-a4.ppd "$device"
  cupsdisable -r "En mantenimiento" Detenida
  queue Rechaza pdf-a4.ppd "$device"
  cupsreject -r "Sin papel en la bandeja" Rechaza
  queue Atascada pdf-a4.ppd "socket://127.0.0.1:$dead/?contimeout=1&snmp=false"
  lpadmin -d Oficina
  echo "CUPS_SERVER=$dir/cups.sock"
  echo "CUPS_SERVERROOT=$dir/cliente"
  echo "ZAFREL_TEST_CUPS_DIR=$dir"
  ;;
stop)
  for p in cupsd listener; do
    if [ -s "$dir/$p.pid" ]; then
      pid=$(cat "$dir/$p.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$dir"
  ;;
esac
