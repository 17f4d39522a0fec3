#!/usr/bin/env bash
# The clerk's road on a real X server (Xvfb) under a real window manager
# (openbox), driven from outside with xdotool as a person drives it. Each
# step waits on what the screen shows, never on a fixed delay, saves a
# screenshot into BUILD/screenshots/ and checks what a person would check.
#
#   1. The mouse road: zhost on the demo database, a date, the course lookup
#      (F2), which comes back when minimised, Enter; a new date and a click
#      on the lookup button, which opens the lookup at once (the missing
#      timetable waits in the status band); an hour, Aceptar, the preview.
#      Once, what a screen reader is told: the AT-SPI tree of the form.
#   2. The keyboard road: the same sheet with keys alone, the preview's keys
#      included (Space on the page prints nothing).
#   3. Scale factor 2 on the 1366x768 screen (a 683x384 screen for the
#      windows, smaller than the form): form, lookup, preview, page setup
#      and the save dialog each open inside the screen; screenshots s2-*.
#      The same windows at 1.25 and 1.5, and at 2 on a 1920x1080 screen.
#   4. zhost for a company that does not exist: the message; zhost in a
#      folder without a database: the message names the file it looked for
#      and how to make it. Each box's text is on standard error too.
# The window says which program and version it is (title, class) and
# carries its icon.
#
#   tests/screens/road.sh BUILD_DIR
#
# Fails (never skips) when the X server, the window manager or the session
# bus cannot start.
set -euo pipefail

build=$(cd "${1:?usage: road.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=$build/screenshots
work=$(mktemp -d /tmp/zafrel-screens.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "screenshot road: $*" >&2; exit 1; }
note() { echo "screenshot road: $*"; }

for tool in Xvfb openbox xdotool xprop xwininfo import convert compare dbus-daemon; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
# The system's own Python, whose packages hold the AT-SPI bindings.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (scripts/deps.sh installs python3-pyatspi)"
[ -x "$build/zhost" ] || fail "no $build/zhost"
# The road is the window road: no offscreen platform, a display of its own.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY QT_SCALE_FACTOR
# No session bus but the road's own (below, for the screen reader's view):
# libdbus would otherwise try to start one through the new X server.
export DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$out"
rm -f "$out"/*.png

# Runs "$@" until it succeeds, every tenth of a second, for at most $timeout
# seconds; fails with $what otherwise.
wait_for() {
  local what=$1 timeout=$2
  shift 2
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "waited ${timeout}s for: $what"
    sleep 0.1
  done
}
alive() { kill -0 "$1" 2>/dev/null; }

# --- X servers and the window manager ----------------------------------------
# start_x WIDTH HEIGHT: a new X server of that size with openbox on it, made
# the DISPLAY; the one before is ended.
xvfb=
openbox=
start_x() {
  stop_x
  screen_w=$1 screen_h=$2
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  display_known() { alive "$xvfb" || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"; [ -s "$work/display" ]; }
  wait_for "Xvfb to report its display" 20 display_known
  export DISPLAY=:$(tr -d '\n' <"$work/display")
  note "X server on $DISPLAY, ${screen_w}x${screen_h}"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox=$!
  pids+=("$openbox")
  wm_running() {
    alive "$openbox" || fail "openbox did not start: $(tail -3 "$work/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  }
  wait_for "openbox to manage the screen" 20 wm_running
}
stop_x() {
  [ -n "$openbox" ] && { kill "$openbox" 2>/dev/null || true; wait "$openbox" 2>/dev/null || true; }
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  openbox= xvfb=
}

"$build/zhost" initdb --db "$work/demo.sqlite" --demo >/dev/null 2>&1

# --- what the screen shows ---------------------------------------------------
shot() { import -window root "$work/now.png"; }
save() { cp "$work/now.png" "$out/$1.png"; note "saved screenshots/$1.png"; }
# Until two screenshots a tenth of a second apart are the same: the windows
# have drawn what the last step changed. A focused field's text cursor
# blinks, and under load one screenshot takes longer than its half period,
# so two shots may differ by the cursor alone: a difference no wider than a
# cursor (a few pixels at any scale the road uses) counts as settled.
settled() {
  shot
  cp "$work/now.png" "$work/before.png"
  sleep 0.1
  shot
  [ "$(compare -metric AE "$work/before.png" "$work/now.png" null: 2>&1 || true)" = "0" ] && return 0
  local box
  box=$(convert "$work/before.png" "$work/now.png" -compose difference -composite -threshold 0 \
    -trim -format '%w %h' info: 2>/dev/null) || return 1
  [ "${box%% *}" -le 4 ]
}
settle() { wait_for "the screen to settle" 20 settled; }

# The first visible window whose name matches.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }
active_named() { xdotool getactivewindow getwindowname 2>/dev/null | grep -q -- "$1"; }
# Client area of a window: x y width height, on the screen.
client_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}
# The window manager's frame around it: left right top bottom.
frame_of() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
pixel() { convert "$work/now.png" -format "%[pixel:p{$1,$2}]" info:; }
# Dark pixels (text) in a part of the screen: WxH+X+Y.
ink() { convert "$work/now.png" -crop "$1" +repage -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:; }
crop() { convert "$work/now.png" -crop "$1" +repage "$2"; }

inside_screen() {  # window id: the window, frame included, lies on the screen
  local x y w h l r t b
  read -r x y w h < <(client_of "$1")
  read -r l r t b < <(frame_of "$1")
  [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le "$screen_w" ] &&
    [ $((y + h + b)) -le "$screen_h" ] ||
    fail "window $(xdotool getwindowname "$1") at ${x},${y} ${w}x${h} (frame $l $r $t $b) runs off the ${screen_w}x${screen_h} screen${scale:+ at scale $scale}"
}

form_title='GESTIÓN Y ADMÓN. DE REC. HUMANOS'
zhost=
start_zhost() {
  "$build/zhost" --db "$work/demo.sqlite" --empresa 1 2>"$work/zhost.err" &
  zhost=$!
  pids+=("$zhost")
  wait_for "the host window" 30 window_shown "$form_title"
  host=$(window_named "$form_title")
  xdotool windowactivate --sync "$host"
}
finished() { ! alive "$zhost"; }
end_zhost() {  # closes the host window; zhost must end with 0
  xdotool windowactivate --sync "$host" key alt+F4
  wait_for "zhost to end with its window" 30 finished
  local rc=0
  wait "$zhost" || rc=$?
  [ $rc -eq 0 ] || fail "zhost ended with $rc: $(cat "$work/zhost.err")"
}
preview_drawn() {  # the middle of the preview's client area is no longer black
  local px py pw ph
  read -r px py pw ph < <(client_of "$(window_named 'Vista previa')")
  shot
  [ "$(pixel $((px + pw / 2)) $((py + ph / 2)))" != "srgb(0,0,0)" ]
}
no_message_box() { window_gone '^Formación y Desarrollo$' || fail "a message box is in the way: $*"; }

# === 1. the mouse road ========================================================
start_x 1366 768
# A session bus of the road's own, with the accessibility bus started on it
# before zhost, so that its widgets are published over AT-SPI.
dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" --print-address=3 --print-pid=4 \
  3>"$work/bus.address" 4>"$work/bus.pid" >/dev/null 2>"$work/dbus.log" ||
  fail "the session bus did not start: $(cat "$work/dbus.log")"
bus_pid=$(tr -d '\n' <"$work/bus.pid")
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS=$(tr -d '\n' <"$work/bus.address")
"$python" "$here/atspi-tree.py" --start 2>>"$work/dbus.log" ||
  fail "the accessibility bus did not start: $(tail -3 "$work/dbus.log")"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_zhost
# The title ends with the program's name and version; Qt may set the class
# and the icon just after the window is mapped.
version=$("$build/zhost" --version | head -1)
title=$(xdotool getwindowname "$host")
case "$title" in "$form_title"*" — $version") ;; *) fail "the window is titled «$title», without «— $version»" ;; esac
has_class() { xprop -id "$host" WM_CLASS | grep -q '"zhost"'; }
has_icon() { xprop -id "$host" _NET_WM_ICON | grep -q 'Icon ('; }
wait_for "the window's class zhost (now $(xprop -id "$host" WM_CLASS))" 20 has_class
wait_for "the window's icon" 20 has_icon
read -r hx hy hw hh < <(client_of "$host")
# Places on the form, from its layout: the course group box starts at 32,98.
date_x=$((hx + 32 + 20 + 40)); date_y=$((hy + 98 + 31 + 11))       # EdtFecSesi, 85x22
field_x=$((hx + 32 + 333)); field_y=$((hy + 98 + 72))              # EdtNomCurs, 292x22
lookup_x=$((hx + 32 + 626 + 14)); lookup_y=$((hy + 98 + 68 + 14))  # ZPFieldCodCurs, 28x28
hour_x=$((hx + 32 + 20 + 72)); hour_y=$((hy + 98 + 116 + 11))       # cmbHorInic
accept_x=$((hx + 230 + 81 + 60)); accept_y=$((hy + 61 + 298 + 6 + 15))
status_area="700x16+$((hx + 7 + 4))+$((hy + 406 + 2))"              # PnlStatus
settle
save 01-form
inside_screen "$host"

# What a screen reader is told: each control by its own name, none by the
# group box's title.
"$python" "$here/atspi-tree.py" zhost >"$work/tree.txt" || fail "zhost is not on the accessibility bus"
cp "$work/tree.txt" "$out/accessibility-tree.txt"
for named in 'text	Fecha Sesión' 'text	Parámetro' 'text	Secuencial' 'text	Sesión' 'text	Curso' \
  'text	Nombre del curso' 'text	Observaciones' 'push button	Calendario (F4 en la fecha)' \
  'push button	Buscar el curso y la sesión (F2)' 'push button	Aceptar' 'combo box	Hora Inicial' \
  'combo box	Hora Final' 'label	Empresa'; do
  grep -q "^ *$named\$" "$work/tree.txt" || fail "the screen reader hears no «$named» (tree in screenshots/accessibility-tree.txt)"
done
[ "$(grep -c 'Datos del Curso' "$work/tree.txt")" = 1 ] ||
  fail "controls are announced by the group box's title: $(grep 'Datos del Curso' "$work/tree.txt" | tr '\n' ';')"
note "the screen reader names every control"

# The first keys go to the date field.
xdotool type --delay 40 '16/12/2026'
xdotool key F2
wait_for "the course lookup" 20 window_shown 'Lista de Cursos'
lookup=$(window_named 'Lista de Cursos')
settle
save 02-lookup
inside_screen "$lookup"

# Minimised by the window manager, the lookup comes back: the window behind
# it takes no keys while it is open.
xdotool windowminimize "$lookup"
restored() { xprop -id "$lookup" WM_STATE | grep -q 'window state: Normal' && window_shown 'Lista de Cursos'; }
wait_for "the minimised lookup to come back" 20 restored
xdotool windowactivate --sync "$lookup"

# Enter accepts the first row: SEGURIDAD Y SALUD EN EL TRABAJO, session 11.
xdotool key Return
wait_for "the lookup to close" 20 window_gone 'Lista de Cursos'
settle
save 03-course
text_area="284x14+$((field_x + 4))+$((field_y + 4))"
[ "$(ink "$text_area")" -gt 40 ] || fail "the course name field shows no text"
crop "$text_area" "$work/shown.png"
# What the field shows must be what it shows scrolled to its first
# character: a click in it, then Home.
xdotool mousemove $((field_x + 150)) $((field_y + 11)) click 1 key Home
settle
crop "$text_area" "$work/start.png"
differ=$(compare -metric AE -fuzz 10% "$work/shown.png" "$work/start.png" null: 2>&1 || true)
[ "$differ" = "0" ] || fail "the course name field did not show the start of the name ($differ pixels differ)"

# A new date, a day session 11 does not meet, then a click on the lookup
# button: the lookup opens at once, no box in the way.
xdotool mousemove "$date_x" "$date_y" click 1 key ctrl+a
xdotool type --delay 40 '17/12/2026'
xdotool mousemove "$lookup_x" "$lookup_y" click 1
wait_for "the lookup after a new date" 20 window_shown 'Lista de Cursos'
no_message_box "the lookup's click after a new date"
settle
save 04-lookup-after-new-date
xdotool key Escape
wait_for "the lookup to close" 20 window_gone 'Lista de Cursos'
# Leaving the date says in the status band that the day has no timetable.
xdotool windowactivate --sync "$host" key Tab
band_says() { shot; [ "$(ink "$status_area")" -gt 40 ]; }
wait_for "the status band to speak" 20 band_says
no_message_box "the date's exit"
settle
save 05-status-band
xdotool mousemove "$date_x" "$date_y" click 1 key ctrl+a
xdotool type --delay 40 '16/12/2026'
xdotool key Tab

# The second start hour of the session's timetable.
xdotool mousemove "$hour_x" "$hour_y" click 1
settle
xdotool key Down Return
settle
save 06-hours

xdotool mousemove "$accept_x" "$accept_y" click 1
wait_for "the preview" 60 window_shown 'Vista previa'
preview=$(window_named 'Vista previa')
xdotool getwindowname "$preview" | grep -q 'sesión 11, 16/12/2026' ||
  fail "the preview's caption names no session: $(xdotool getwindowname "$preview")"
read -r px py pw ph < <(client_of "$preview")
wait_for "the preview to draw its page" 30 preview_drawn
settle
save 07-preview
inside_screen "$preview"
# The page's whole width in view: on the first row from the top where a
# white run (the paper's top margin) spans more than 500 pixels, the run is
# bounded on both sides by the same colour, the preview's background, inside
# the window; a page cut on one side would end at the window or the scroll
# bar instead.
read -r row left right outside_left outside_right < <(
  convert "$work/now.png" -crop "${pw}x$((ph / 3))+${px}+${py}" +repage -depth 8 txt:- | awk -f "$here/page-in-view.awk")
[ -n "${row:-}" ] || fail "no page found in the preview"
[ "$outside_left" != edge ] && [ "$outside_left" = "$outside_right" ] ||
  fail "the page's width runs out of the preview (paper ${left}..${right} of ${pw}, beside it #$outside_left and #$outside_right)"

xdotool key Escape
wait_for "the preview to close" 20 window_gone 'Vista previa'
end_zhost
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
kill "$bus_pid" 2>/dev/null || true
export DBUS_SESSION_BUS_ADDRESS=disabled:

# === 2. the keyboard road =====================================================
start_zhost
xdotool type --delay 40 '09/12/2026'
xdotool key F2
wait_for "the course lookup" 20 window_shown 'Lista de Cursos'
# From Aceptar, Tab reaches the column list (after Cancelar, Ayuda and the
# query by example): the session's column, two down. Two more Tabs reach
# «Busqueda por Valor»: the value 41 and Enter search, the next Enter
# accepts the row found.
xdotool key Tab Tab Tab Tab Down Down Tab Tab
xdotool type --delay 40 '41'
xdotool key Return
settle
save k01-lookup-value-search
window_shown 'Lista de Cursos' || fail "Enter in «Busqueda por Valor» closed the lookup"
xdotool key Return
wait_for "the lookup to close" 20 window_gone 'Lista de Cursos'
no_message_box "the keyboard's lookup"
xdotool windowactivate --sync "$host"
# Tab from the date through the course fields, the observations and the
# session code to the start hour.
xdotool key Tab Tab Tab Tab Tab Tab Tab
settle
save k02-tabbed-to-hours
xdotool key alt+a
wait_for "the preview" 60 window_shown 'Vista previa'
preview=$(window_named 'Vista previa')
xdotool getwindowname "$preview" | grep -q 'sesión 41, 09/12/2026' ||
  fail "the keyboard road's preview is not session 41's: $(xdotool getwindowname "$preview")"
wait_for "the preview to draw its page" 30 preview_drawn
settle
save k03-preview
# Space on the page, where the keys start, prints nothing.
xdotool key space
settle
window_gone 'Imprimir' || fail "Space in the preview opened the print dialog"
xdotool key ctrl+f
xdotool type --delay 40 'Fabio'
xdotool key Return ctrl+plus
settle
save k04-preview-find-zoom
xdotool key ctrl+s
wait_for "the save dialog" 20 active_named 'Guardar reporte'
settle
save k05-save-dialog
xdotool key Escape
wait_for "the save dialog to close" 20 window_gone 'Guardar reporte'
xdotool key Escape
wait_for "the preview to close" 20 window_gone 'Vista previa'
end_zhost

# === 3. scale factors ==========================================================
# windows_at SCALE PREFIX: form, lookup, preview, page setup and save dialog
# each inside the screen; screenshots named PREFIX-* when PREFIX is given.
windows_at() {
  scale=$1
  local prefix=$2 w
  export QT_SCALE_FACTOR=$scale
  start_zhost
  snap() { settle; [ -z "$prefix" ] || save "$prefix-$1"; inside_screen "$2"; }
  snap 01-form "$host"
  xdotool type --delay 40 '16/12/2026'
  xdotool key F2
  wait_for "the course lookup at scale $scale" 20 window_shown 'Lista de Cursos'
  snap 02-lookup "$(window_named 'Lista de Cursos')"
  xdotool key Return
  wait_for "the lookup to close" 20 window_gone 'Lista de Cursos'
  xdotool windowactivate --sync "$host" key alt+a
  wait_for "the preview at scale $scale" 60 window_shown 'Vista previa'
  wait_for "the preview to draw its page" 30 preview_drawn
  snap 03-preview "$(window_named 'Vista previa')"
  # From the page, Tab reaches Imprimir, then Página.
  xdotool key Tab Tab space
  wait_for "the page setup at scale $scale" 20 active_named 'Configuración de página'
  w=$(xdotool getactivewindow)
  snap 04-page-setup "$w"
  xdotool key Escape
  wait_for "the page setup to close" 20 window_gone 'Configuración de página'
  xdotool key ctrl+s
  wait_for "the save dialog at scale $scale" 20 active_named 'Guardar reporte'
  snap 05-save-dialog "$(xdotool getactivewindow)"
  xdotool key Escape
  wait_for "the save dialog to close" 20 window_gone 'Guardar reporte'
  xdotool key Escape
  wait_for "the preview to close" 20 window_gone 'Vista previa'
  end_zhost
  unset QT_SCALE_FACTOR scale
  note "every window inside the ${screen_w}x${screen_h} screen at scale $1"
}
windows_at 2 s2
windows_at 1.25 ''
windows_at 1.5 ''
start_x 1920 1080
windows_at 2 ''

# === 4. a company the database does not have ==================================
start_x 1366 768
"$build/zhost" --db "$work/demo.sqlite" --empresa 9 2>"$work/zhost9.err" &
zhost=$!
pids+=($zhost)
wait_for "the message about company 9" 30 window_shown 'Formación y Desarrollo'
box=$(window_named 'Formación y Desarrollo')
settle
save 08-missing-company
inside_screen "$box"
grep -q 'La empresa 9 no existe en la base de datos.' "$work/zhost9.err" ||
  fail "zhost did not name the missing company: $(cat "$work/zhost9.err")"
window_gone "$form_title" || fail "zhost opened its window for a company that does not exist"
xdotool windowactivate --sync "$box" key Return
wait_for "zhost to end after the message" 30 finished
rc=0; wait "$zhost" || rc=$?
[ $rc -eq 1 ] || fail "zhost for a missing company ended with $rc, not 1"

# No database named, and none in the folder it starts in (as a desktop
# launcher starts it, in the home folder).
empty=$work/sin-base
mkdir -p "$empty"
(cd "$empty" && exec "$build/zhost") 2>"$work/zhost-nodb.err" &
zhost=$!
pids+=($zhost)
wait_for "the message about the demo database" 30 window_shown 'Formación y Desarrollo'
box=$(window_named 'Formación y Desarrollo')
settle
save 09-no-database
inside_screen "$box"
grep -qF "No existe la base de datos de demostración «$empty/demo.sqlite». Créela con «zhost initdb --db $empty/demo.sqlite --demo»" \
  "$work/zhost-nodb.err" || fail "zhost did not name the missing database on standard error: $(cat "$work/zhost-nodb.err")"
xdotool windowactivate --sync "$box" key Return
wait_for "zhost to end after the message" 30 finished
rc=0; wait "$zhost" || rc=$?
[ $rc -eq 1 ] || fail "zhost without a database ended with $rc, not 1"
[ ! -e "$empty/demo.sqlite" ] || fail "zhost made a database nobody asked for"

note "passed"
