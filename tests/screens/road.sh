#!/usr/bin/env bash
# The clerk's road on a real X server (Xvfb) under a real window manager
# (openbox), driven from outside with xdotool as a person drives it: start
# zhost on the demo database, type a date, open the course lookup (F2),
# accept with Enter, pick an hour, press Aceptar, look at the preview; then
# start zhost for a company that does not exist. Each step waits on what the
# screen shows, never on a fixed delay, saves a screenshot into
# BUILD/screenshots/ and checks what a person would check: the dialog is
# open, the course name shows from its start, the preview and its page are
# inside the screen, the missing company is named.
#
#   tests/screens/road.sh BUILD_DIR
#
# Fails (never skips) when the X server or the window manager cannot start.
set -euo pipefail

build=$(cd "${1:?usage: road.sh BUILD_DIR}" && pwd)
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

for tool in Xvfb openbox xdotool xprop xwininfo import convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$build/zhost" ] || fail "no $build/zhost"
# The road is the window road: no offscreen platform, a display of its own.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY
# No session bus either: libdbus would try to start one through the new X
# server, and leave a buffer behind at exit (LeakSanitizer, under --sanitize).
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

# --- the X server and the window manager ------------------------------------
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
xvfb=$!
display_known() { alive "$xvfb" || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"; [ -s "$work/display" ]; }
wait_for "Xvfb to report its display" 20 display_known
export DISPLAY=:$(tr -d '\n' <"$work/display")
note "X server on $DISPLAY"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
openbox=$!
wm_running() {
  alive "$openbox" || fail "openbox did not start: $(tail -3 "$work/openbox.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_for "openbox to manage the screen" 20 wm_running

"$build/zhost" initdb --db "$work/demo.sqlite" --demo >/dev/null 2>&1

# --- what the screen shows ---------------------------------------------------
shot() { import -window root "$work/now.png"; }
save() { cp "$work/now.png" "$out/$1.png"; note "saved screenshots/$1.png"; }
# Until two screenshots a tenth of a second apart are the same: the windows
# have drawn what the last step changed.
settled() {
  shot
  cp "$work/now.png" "$work/before.png"
  sleep 0.1
  shot
  [ "$(compare -metric AE "$work/before.png" "$work/now.png" null: 2>&1 || true)" = "0" ]
}
settle() { wait_for "the screen to settle" 20 settled; }

# The first visible window whose name matches.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }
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
  [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le 1366 ] && [ $((y + h + b)) -le 768 ] ||
    fail "window $(xdotool getwindowname "$1") at ${x},${y} ${w}x${h} (frame $l $r $t $b) runs off the 1366x768 screen"
}

# --- the road -----------------------------------------------------------------
"$build/zhost" --db "$work/demo.sqlite" --empresa 1 2>"$work/zhost.err" &
zhost=$!
pids+=($zhost)
form_title='GESTIÓN Y ADMÓN. DE REC. HUMANOS'
wait_for "the host window" 30 window_shown "$form_title"
host=$(window_named "$form_title")
xdotool windowactivate --sync "$host"
read -r hx hy hw hh < <(client_of "$host")
# Places on the form, from its layout: the course group box starts at 32,98.
field_x=$((hx + 32 + 333)); field_y=$((hy + 98 + 72))          # EdtNomCurs, 292x22
hour_x=$((hx + 32 + 20 + 72)); hour_y=$((hy + 98 + 116 + 11))   # cmbHorInic
accept_x=$((hx + 230 + 81 + 60)); accept_y=$((hy + 61 + 298 + 6 + 15))
settle
save 01-form
inside_screen "$host"

# The first keys go to the date field.
xdotool type --delay 40 '16/12/2026'
xdotool key F2
wait_for "the course lookup" 20 window_shown 'Lista de Cursos'
lookup=$(window_named 'Lista de Cursos')
settle
save 02-lookup
inside_screen "$lookup"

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

# The second start hour of the session's timetable.
xdotool mousemove "$hour_x" "$hour_y" click 1
settle
xdotool key Down Return
settle
save 04-hours

xdotool mousemove "$accept_x" "$accept_y" click 1
wait_for "the preview" 60 window_shown 'Vista previa'
preview=$(window_named 'Vista previa')
read -r px py pw ph < <(client_of "$preview")
page_drawn() { shot; [ "$(pixel $((px + pw / 2)) $((py + ph / 2)))" != "srgb(0,0,0)" ]; }
wait_for "the preview to draw its page" 30 page_drawn
settle
save 05-preview
inside_screen "$preview"
# The page's whole width in view: on the first row from the top where a
# white run (the paper's top margin) spans more than 500 pixels, the run is
# bounded on both sides by the same colour, the preview's background, inside
# the window; a page cut on one side would end at the window or the scroll
# bar instead.
here=$(cd "$(dirname "$0")" && pwd)
read -r row left right outside_left outside_right < <(
  convert "$work/now.png" -crop "${pw}x$((ph / 3))+${px}+${py}" +repage -depth 8 txt:- | awk -f "$here/page-in-view.awk")
[ -n "${row:-}" ] || fail "no page found in the preview"
[ "$outside_left" != edge ] && [ "$outside_left" = "$outside_right" ] ||
  fail "the page's width runs out of the preview (paper ${left}..${right} of ${pw}, beside it #$outside_left and #$outside_right)"

xdotool key Escape
wait_for "the preview to close" 20 window_gone 'Vista previa'
xdotool windowactivate --sync "$host" key alt+F4
finished() { ! alive "$zhost"; }
wait_for "zhost to end with its window" 30 finished
rc=0; wait "$zhost" || rc=$?
[ $rc -eq 0 ] || fail "zhost ended with $rc: $(cat "$work/zhost.err")"

# --- a company the database does not have ------------------------------------
"$build/zhost" --db "$work/demo.sqlite" --empresa 9 2>"$work/zhost9.err" &
zhost=$!
pids+=($zhost)
wait_for "the message about company 9" 30 window_shown 'Formación y Desarrollo'
box=$(window_named 'Formación y Desarrollo')
settle
save 06-missing-company
inside_screen "$box"
grep -q 'La empresa 9 no existe en la base de datos.' "$work/zhost9.err" ||
  fail "zhost did not name the missing company: $(cat "$work/zhost9.err")"
window_gone "$form_title" || fail "zhost opened its window for a company that does not exist"
xdotool windowactivate --sync "$box" key Return
wait_for "zhost to end after the message" 30 finished
rc=0; wait "$zhost" || rc=$?
[ $rc -eq 1 ] || fail "zhost for a missing company ended with $rc, not 1"

note "passed"
